// The lookup window on a small real catalogue, fitted the way the frame fits it (rows of the
// pane font, panes RowQty and a fraction rows high), shown offscreen and active, with a
// recording frame behind it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <set>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <memory>

#include "catalogue/modLwInTl.h"
#include "shared/UpdateValues.h"
#include "lookup/LookupParent.h"
#include "lookup/LookupValues.h"
#include "lookup/frmPartsLookup.h"
#include "platform/Settings.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"
#include "support/FixtureCatalogue.h"
#include "support/ScriptedPrompt.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace lwtest {

using lw::test::M;
using lw::test::P;

class RecordingFrame : public lw::LookupParent {
public:
    void ShowTip(const QString& text) override { tips.push_back(text); }
    void FrameKeyHook(int KeyCode, int Shift, bool OwnCode) override {
        (OwnCode ? ownCodes : keys).push_back({KeyCode, Shift});
    }
    QWidget* FrameWindow() override { return &window; }
    QString LastTip() const { return tips.empty() ? QString("<none>") : tips.back(); }

    std::vector<QString> tips;
    std::vector<std::pair<int, int>> keys;
    std::vector<std::pair<int, int>> ownCodes;
    QWidget window;
};

// Texts drawn on one row of a picture box (row r lies at r line heights), left to right.
inline QStringList RowTexts(const lw::PictureBox* box, int row) {
    QStringList out;
    for (const auto& t : box->PrintedOnLine(row * box->TextHeight("X"))) out << t.text;
    return out;
}

inline const lw::PrintedText* Find(const lw::PictureBox* box, const QString& text) {
    for (const auto& t : box->Printed())
        if (t.text == text) return &t;
    return nullptr;
}

// Number of distinct lines drawn.
inline int LineCount(const lw::PictureBox* box) {
    std::set<long> ys;
    for (const auto& t : box->Printed()) ys.insert(std::lround(t.y));
    return static_cast<int>(ys.size());
}

// The catalogue most tests use. Record 1 of each file is a filler ("0FIRST", "00000"): the
// searches use record 1 as their lower bound.
inline bool WriteStandardCatalogue(const std::string& dir) {
    std::vector<lw::ModelInput> models;
    models.push_back(M("0FIRST"));
    for (int i = 1; i <= 11; ++i)
        models.push_back(M(QString("AB%1").arg(i, 3, 10, QChar('0')).toStdString())
                             .Brand("Whirlpool").Type("Washer").Fiche(QString("F-%1").arg(i).toStdString())
                             .Parts({"P01"}));
    std::vector<std::string> p38;
    for (int i = 1; i <= 38; ++i) p38.push_back(QString("P%1").arg(i, 2, 10, QChar('0')).toStdString());
    models.push_back(M("WTW5000").Brand("Whirlpool").Type("Washer").Fiche("F-38").Parts(p38));
    models.push_back(M("NOPARTS").Brand("GE").Type("Dryer").Fiche("F-0"));
    models.push_back(M("KDT100").Brand("GE").Type("Dryer").Fiche("K-1")
                         .Parts({"WP100", "WP200", "WP300", "WP500"}));
    models.push_back(M("LOW9").Brand("GE").Type("Dryer").Fiche("L-9")
                         .Parts({"P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08", "P09", "WP400"}));

    std::vector<lw::PartInput> parts;
    parts.push_back(P("00000").Desc("FILLER"));
    for (int i = 1; i <= 38; ++i)
        parts.push_back(P(QString("P%1").arg(i, 2, 10, QChar('0')).toStdString())
                            .Desc(QString("PART %1").arg(i).toStdString()).Brand("Whirlpool")
                            .Cost(10 + i).List(20 + i));
    parts.push_back(P("WP100").Desc("PUMP").Brand("Whirlpool").Cost(21.5).List(39.95)
                        .Note("Supersedes to WP101").Subs({"WP300"}));
    parts.push_back(P("WP101").Desc("PUMP NEW").Brand("Whirlpool").Cost(22).List(41));
    parts.push_back(P("WP200").Desc("BELT").Cost(3).List(6.5).Note("See GE:WB12X10"));
    parts.push_back(P("WB12X10").Desc("BELT GE").Brand("GE").Cost(4).List(7));
    parts.push_back(P("WB12X11").Desc("BELT GE 2").Brand("GE").Cost(4).List(7));
    parts.push_back(P("WP300").Desc("KNOB").Brand("Frigidaire").Cost(0).List(0.04));
    parts.push_back(P("WP400").Desc("VALVE").Brand("Whirlpool").Cost(5).List(9)
                        .Subs({"S1", "S2", "S3", "S4"}));
    parts.push_back(P("WP500").Desc("TIMER").Brand("GE").Cost(50).List(80).Third(65));
    for (const char* s : {"S1", "S2", "S3", "S4"})
        parts.push_back(P(s).Desc(std::string("SUB ") + s).Brand("GE").Cost(1).List(2));
    return lw::test::WriteFixture(dir, models, parts, {"Whirlpool", "GE", "Frigidaire"},
                                  {"Washer", "Dryer"});
}

class LookupTest : public ::testing::Test {
protected:
    static constexpr int Rows = 10;

    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const char* key : {"HideList", "HideCost", "DstrbtrPriceSource"})
            lw::DeleteSetting("Lookwise", "Main", key);
        QApplication::clipboard()->clear();
        lw::LookupValuesOf() = lw::LookupValues{};
        lw::ResetUpdateValues();
        auto& v = lw::LookupValuesOf();
        v.OprtvAppPath = QString::fromStdString(dir.Path());
        v.BrandsPath = QString::fromStdString(dir.File("Brands"));
        v.TypesPath = QString::fromStdString(dir.File("Types"));
    }
    void TearDown() override {
        for (const auto& box : unexpectedPrompts->shown)
            ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
        w.reset();
        lw::CloseCatalogue();
    }

    // Writes the standard catalogue unless the test wrote its own, loads and fits the window.
    void Open(bool writeStandard = true) {
        if (writeStandard) {
            ASSERT_TRUE(WriteStandardCatalogue(dir.Path()));
        }
        lw::test::UseCatalogue(dir.Path());
        w = std::make_unique<lw::frmPartsLookup>();
        w->Hooks.EndProgram = [this] { ++programEnded; };
        w->Hooks.DoReverseLookup = [this](const QString& n, const QString& d) {
            reverse.push_back({n, d});
        };
        ASSERT_TRUE(w->Form_Load());
        Fit();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->txtModel->setFocus();
        QApplication::processEvents();
    }

    // What the frame's fitting does to the panes, for Rows rows of the pane font.
    void Fit() {
        w->ParentForm = &frame;
        w->RowQty = Rows;
        w->LnHght = static_cast<int>(w->pctModels->TextHeight("HEY"));
        const double paneH = w->LnHght / 2.5 + static_cast<double>(w->LnHght) * Rows;
        lw::SetTwipsHeight(w->pctModels, paneH);
        lw::SetTwipsHeight(w->pctParts, paneH);
        lw::SetTwipsWidth(w->pctShowModel, lw::TwipsWidth(w->pctModels));
        lw::SetTwipsWidth(w->pctShowPart, lw::TwipsWidth(w->pctParts));
        w->SetTabPositions();
        w->Form_Activate();
    }

    void Type(QWidget* box, const QString& text) { QTest::keyClicks(box, text); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, key, mods);
    }
    // A click on row r of a picture box, a few pixels into the row.
    void ClickRow(lw::PictureBox* box, int row, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const int y = lw::TwipsToPx(static_cast<double>(row) * w->LnHght) + 3;
        QTest::mouseClick(box, b, mods, QPoint(40, y));
    }
    int LinePx(double twips) const { return lw::TwipsToPx(twips); }

    // Any box a test did not expect is recorded rather than left waiting for a click.
    PromptScript unexpectedPrompts;
    lw::test::FixtureDir dir;
    RecordingFrame frame;
    std::unique_ptr<lw::frmPartsLookup> w;
    int programEnded = 0;
    std::vector<std::pair<QString, QString>> reverse;
};

}  // namespace lwtest
