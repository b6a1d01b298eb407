// The reverse lookup through the real frame and lookup window on real catalogues: how it is
// started, what the results window lists and says while and after it scans, stopping it, and
// using its results.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/modLwInTl.h"
#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "frame/ProgramHooks.h"
#include "lookup/frmPartsLookup.h"
#include "platform/SystemFolders.h"
#include "reverse/ReverseLookup.h"
#include "reverse/frmReverseLookup.h"
#include "shared/ErrorReporter.h"
#include "shared/ModSharedItems.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"
#include "shared/frmOptions.h"
#include "support/FixtureCatalogue.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using lw::test::M;
using lw::test::P;

const QString Complete = " matches found, search complete";
const QString InventoryCheck =
    "The InventoryCheck function is only available when you operate Lookwise from within "
    "Tasklane.";

// A result line as the window shows it, from its four columns.
QString Line(const QString& model, const QString& brand, const QString& type, const QString& fiche) {
    return model.leftJustified(21, ' ', true) + ' ' + brand.leftJustified(9, ' ', true) + ' ' +
           type.leftJustified(9, ' ', true) + fiche.leftJustified(10, ' ', true);
}

// Models (record numbers): 1 A100, 2 A200, 3 B300, 4 C400, 5 D500, 6 E600, 7 F700, 8 the end
// record, which links WP100 too. Parts: 1 a filler (prefix searches never list record 1),
// 2 WP100, 3 WP1000, 4 WP200, 5 WP300, 6 end.
bool WriteStandard(const std::string& dir) {
    lw::CatalogueInput in;
    in.Brands = {"GE", "Whirlpool"};
    in.Types = {"Washer", "Dryer"};
    in.Models = {M("A100").Brand("GE").Type("Washer").Fiche("F-1").Parts({"WP100"}),
                 M("A200").Brand("Whirlpool").Type("Dryer").Fiche("F-2").Parts({"WP200"}),
                 M("B300").Brand("Whirlpool").Type("Washer").Fiche("F-3")
                     .Parts({"WP200", "WP100", "WP100"}),
                 M("C400").Brand("GE").Type("Dryer").Fiche("F-4"),
                 M("D500").Brand("GE").Type("Dryer").Fiche("F-5").Parts({"WP300"}),
                 M("E600").Brand("GE").Type("Washer").Fiche("F-6").Parts({"WP200", "WP100"}),
                 M("F700").Brand("GE").Type("Washer").Fiche("F-7").Parts({"WP1000"})};
    in.Parts = {P("00000").Desc("FILLER"), P("WP100").Desc("PUMP"), P("WP1000").Desc("PUMP XL"), P("WP200").Desc("BELT"),
                P("WP300").Desc("KNOB")};
    lw::BuiltCatalogue built;
    if (!lw::BuildCatalogue(in, built).empty()) return false;
    std::int32_t wp100 = 0;
    for (std::size_t i = 0; i < built.Parts.size(); ++i)
        if (std::memcmp(built.Parts[i].PrtNmbr, "WP100           ", 16) == 0)
            wp100 = static_cast<std::int32_t>(i) + 1;
    if (wp100 == 0) return false;
    built.Models.back().PrtRcrdNmbr[0] = wp100;
    return lw::WriteBuiltCatalogue(dir, built).empty();
}

const std::vector<QString> WP100Lines = {
    Line("A100", "GE", "Washer", "F-1"), Line("B300", "Whirlpool", "Washer", "F-3"),
    Line("B300", "Whirlpool", "Washer", "F-3"), Line("E600", "GE", "Washer", "F-6"),
    QString(21, QChar(0xFF)) + QString(30, ' ')};
const std::vector<int> WP100Records = {1, 3, 3, 6, 8};

// 20,000 models M00001..M20000 (record i is model i): every tenth uses WP100, models 7, 1007,
// 2007, ... use WP300, all others WP200.
bool WriteLarge(const std::string& dir) {
    std::vector<lw::ModelInput> models;
    for (int i = 1; i <= 20000; ++i) {
        const char* part = i % 10 == 0 ? "WP100" : i % 1000 == 7 ? "WP300" : "WP200";
        models.push_back(M(QString("M%1").arg(i, 5, 10, QChar('0')).toStdString())
                             .Brand("GE").Type("Washer").Fiche("F").Parts({part}));
    }
    return lw::test::WriteFixture(dir, models,
                                  {P("00000").Desc("FILLER"), P("WP100").Desc("PUMP"), P("WP200").Desc("BELT"),
                                   P("WP300").Desc("KNOB")},
                                  {"GE"}, {"Washer"});
}

class ReverseLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        lw::ReverseLookupValuesOf() = lw::ReverseLookupValues{};
    }
    void TearDown() override { lw::ReverseLookupValuesOf() = lw::ReverseLookupValues{}; }

    // Writes the catalogue into the program folder, starts the frame and wires the reverse
    // lookup the way the frame does.
    void Open(const std::function<bool(const std::string&)>& write = WriteStandard) {
        ASSERT_TRUE(write(sandbox.ProgramDir()));
        frame = std::make_unique<lw::MDILookwise>();
        ASSERT_TRUE(frame->Form_Load());
        lookup = frame->PartsLookup();
        lw::WireReverseLookup(*lookup, [this](QWidget* f) { return frame->AddChild(f); });
        lookup->Hooks.PrintPartsForModel = [this](std::int32_t rec) { printed.push_back(rec); };
        QApplication::processEvents();
        script->shown.clear();
    }

    lw::frmReverseLookup* Results() { return lw::ReverseLookupWindow(*lookup); }
    QMdiSubWindow* ResultsSub() {
        return Results() ? qobject_cast<QMdiSubWindow*>(Results()->parentWidget()) : nullptr;
    }
    std::vector<QString> Lines() {
        std::vector<QString> out;
        for (int i = 0; i < Results()->lstModels->count(); ++i)
            out.push_back(Results()->lstModels->item(i)->text());
        return out;
    }
    std::vector<int> Records() {
        std::vector<int> out;
        for (int i = 0; i < Results()->lstModels->count(); ++i)
            out.push_back(Results()->lstModels->item(i)->data(Qt::UserRole).toInt());
        return out;
    }
    QString CountLabel() { return Results()->lblInform[1]->text(); }

    // Lists the parts that begin with typed in the lookup window's parts pane.
    void ListParts(const QString& typed) {
        lookup->txtPart->setFocus();
        lookup->txtPart->clear();
        QTest::keyClicks(lookup->txtPart, typed);
    }
    void RightClickPartRow(int row, Qt::KeyboardModifiers mods) {
        const int y = lw::TwipsToPx(static_cast<double>(row) * lookup->LnHght) + 3;
        QTest::mouseClick(lookup->pctParts, Qt::RightButton, mods, QPoint(40, y));
    }
    // Ctrl+right-click on the first part listed for typed.
    void ReverseLookupOf(const QString& typed) {
        ListParts(typed);
        RightClickPartRow(0, Qt::ControlModifier);
    }
    // Alt-R in the lookup window, answering the input box with answer.
    void AltR(const QString& answer) {
        script->inputs.push_back(answer);
        lookup->txtModel->setFocus();
        QTest::keyClick(lookup->txtModel, Qt::Key_R, Qt::AltModifier);
    }
    void Wait() {
        lw::WaitForReverseLookup(*lookup);
        QApplication::processEvents();  // lets the list lay out its lines
    }
    void DeleteClosedWindows() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int RowPx(lw::frmReverseLookup* r, int row) {
        return r->lstModels->visualItemRect(r->lstModels->item(row)).center().y();
    }

    lwtest::ProgramSandbox sandbox;
    lwtest::PromptScript script;
    std::unique_ptr<lw::MDILookwise> frame;
    lw::frmPartsLookup* lookup = nullptr;
    std::vector<std::int32_t> printed;
};

TEST_F(ReverseLookupTest, CtrlRightClickListsEveryLinkToThePartEndRecordIncluded) {
    Open();
    ReverseLookupOf("WP100");
    ASSERT_NE(Results(), nullptr);
    Wait();
    lw::frmReverseLookup* r = Results();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(ResultsSub()->windowTitle(), "Reverse Lookup");
    EXPECT_EQ(r->lblInform[0]->text(),
              "Searching through 8 Models, will list any that reference a WP100 PUMP");
    // B300 links it twice; the end record links it; WP1000 (F700) is another part.
    EXPECT_EQ(Lines(), WP100Lines);
    EXPECT_EQ(Records(), WP100Records);
    EXPECT_EQ(CountLabel(), "5" + Complete);
    EXPECT_EQ(r->cmdCancel->text(), "Exit");
    EXPECT_TRUE(r->lblInform[2]->isVisible());
    EXPECT_EQ(r->lblInform[2]->text(), "Click on any item to show/print its own full listing of parts");
    EXPECT_EQ(r->ProgressBar->value(), 100);
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(ReverseLookupTest, RightClickWithoutModifiersOnlyExplainsTheInventoryCheck) {
    Open();
    ListParts("WP100");
    RightClickPartRow(0, Qt::NoModifier);
    EXPECT_EQ(Results(), nullptr);
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_FALSE(script->shown[0].isInput);
    EXPECT_EQ(script->shown[0].text,
              InventoryCheck +
                  "\r\n\r\n(Hint: If you wanted to invoke a ReverseLookup, do a Ctrl/Right-Click "
                  "instead.)");
    EXPECT_EQ(lw::ButtonsOf(script->shown[0].style), lw::vbOKOnly);

    // Shift or Alt held works as Ctrl does; an empty row does nothing.
    for (Qt::KeyboardModifiers mods : {Qt::ShiftModifier, Qt::AltModifier}) {
        RightClickPartRow(0, mods);
        ASSERT_NE(Results(), nullptr);
        Wait();
        EXPECT_EQ(Records(), WP100Records);
    }
    RightClickPartRow(5, Qt::ControlModifier);
    EXPECT_EQ(script->shown.size(), 1u);
}

TEST_F(ReverseLookupTest, TypedPartNumberIsPaddedToSixteenNotCorrected) {
    Open();
    const struct {
        QString typed;
        int matches;
    } cases[] = {
        {"WP100", 5},
        {"WP100           EXTRA", 5},  // cut to 16: what follows the padding is dropped
        {"wp100", 0},                  // letter case counts
        {" WP100", 0},                 // padded on the left: another number
        {"WP10", 0},                   // a beginning is not the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        if (Results()) {
            Results()->CloseWindow();
            DeleteClosedWindows();
        }
        script->shown.clear();
        AltR(c.typed);
        ASSERT_EQ(script->shown.size(), 1u);
        EXPECT_TRUE(script->shown[0].isInput);
        EXPECT_EQ(script->shown[0].title, "REVERSE PARTS LOOKUP");
        EXPECT_EQ(script->shown[0].text,
                  "Please enter the part number on which you wish to search.  The system will "
                  "find and display all models that use that part.\n\n(HINT: A better way to "
                  "initiate this search, you when already have part numbers displayed, is to "
                  "simply right-click on a displayed item.)");
        ASSERT_NE(Results(), nullptr);
        Wait();
        EXPECT_EQ(Results()->lstModels->count(), c.matches);
        EXPECT_EQ(CountLabel(), QString::number(c.matches) + Complete);
        EXPECT_EQ(Results()->lblInform[2]->isVisible(), c.matches > 0);
        EXPECT_EQ(Results()->lblInform[0]->text(),
                  "Searching through 8 Models, will list any that reference a " +
                      c.typed.left(16).trimmed() + " ");
    }
}

TEST_F(ReverseLookupTest, CommandFourWithNoAnswerOpensNothingAndWithResultsOpenAsksNothing) {
    Open();
    frame->cmdBarBttn[4]->click();  // unscripted: the input box is cancelled
    EXPECT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(Results(), nullptr);

    ReverseLookupOf("WP200");
    Wait();
    lookup->ShowPartsForModel(1);  // the lookup window comes in front, then the results again
    frame->MdiArea()->setActiveSubWindow(frame->LookupSubWindow());
    ASSERT_NE(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), ResultsSub());
    frame->cmdBarBttn[4]->click();
    EXPECT_EQ(script->shown.size(), 1u) << "no second input box";
    EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), ResultsSub());
    EXPECT_EQ(Records(), (std::vector<int>{2, 3, 6}));
}

TEST_F(ReverseLookupTest, RunningCountShowsOnlyAboveOneMatch) {
    Open();
    lw::ReverseLookupValuesOf().SliceRecords = 1;
    const struct {
        QString part;
        std::vector<QString> during;  // the count label after each of the 8 records
        QString after;
    } cases[] = {
        {"WP300", {"", "", "", "", "", "", "", ""}, "1" + Complete},
        {"WP100",
         {"", "", "At 38 %,\n3 matches found", "At 50 %,\n3 matches found",
          "At 63 %,\n3 matches found", "At 75 %,\n4 matches found", "At 88 %,\n4 matches found",
          "At 100 %,\n5 matches found"},
         "5" + Complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part.toStdString());
        ReverseLookupOf(c.part);
        lw::frmReverseLookup* r = Results();
        ASSERT_NE(r, nullptr);
        std::vector<QString> during;
        std::vector<int> bar;
        QObject::connect(r, &lw::frmReverseLookup::SliceDone, r, [&] {
            during.push_back(r->lblInform[1]->text());
            bar.push_back(r->ProgressBar->value());
            EXPECT_EQ(r->cmdCancel->text(), "Cancel/Exit");
        });
        Wait();
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(bar, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));
        EXPECT_EQ(CountLabel(), c.after);
    }
}

TEST_F(ReverseLookupTest, BelowHalfAPercentTheRunningCountShowsNoDigits) {
    Open(WriteLarge);
    lw::ReverseLookupValuesOf().SliceRecords = 40;  // 0.2 % of 20,000 records
    ReverseLookupOf("WP100");
    lw::frmReverseLookup* r = Results();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lblInform[0]->text(),
              "Searching through 20,001 Models, will list any that reference a WP100 PUMP");
    QString first;
    QObject::connect(r, &lw::frmReverseLookup::SliceDone, r, [&] {
        if (first.isEmpty()) first = r->lblInform[1]->text();
    });
    Wait();
    EXPECT_EQ(first, "At  %,\n4 matches found");
    EXPECT_EQ(CountLabel(), "2000" + Complete);
}

TEST_F(ReverseLookupTest, CancelHalfWayStopsTheScanAndTheNextLookupStartsAfresh) {
    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Cancel/Exit");
        Open(WriteLarge);
        lw::ReverseLookupValuesOf().SliceRecords = 1000;
        ReverseLookupOf("WP100");
        QPointer<lw::frmReverseLookup> r = Results();
        ASSERT_FALSE(r.isNull());
        int slices = 0;
        QObject::connect(r, &lw::frmReverseLookup::SliceDone, r, [&] {
            if (++slices == 3) {
                if (byEsc)
                    QTest::keyClick(r->lstModels, Qt::Key_Escape);
                else
                    QTest::mouseClick(r->cmdCancel, Qt::LeftButton);
            }
        });
        Wait();
        EXPECT_EQ(slices, 3);
        DeleteClosedWindows();
        EXPECT_TRUE(r.isNull()) << "the window is gone";
        EXPECT_EQ(Results(), nullptr);
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        EXPECT_EQ(slices, 3) << "nothing scans on after the window closed";

        // Again: from record 1, with an empty list, to the end.
        ReverseLookupOf("WP100");
        Wait();
        ASSERT_EQ(Results()->lstModels->count(), 2000);
        EXPECT_EQ(Records().front(), 10);
        EXPECT_EQ(Records().back(), 20000);
        EXPECT_EQ(CountLabel(), "2000" + Complete);
        lw::CloseCatalogue();
        frame.reset();
        DeleteClosedWindows();
    }
}

TEST_F(ReverseLookupTest, SecondLookupDuringAScanReplacesTheWindowAndItsList) {
    Open(WriteLarge);
    lw::ReverseLookupValuesOf().SliceRecords = 1000;
    ReverseLookupOf("WP100");
    QPointer<lw::frmReverseLookup> first = Results();
    ASSERT_FALSE(first.isNull());
    int firstSlices = 0;
    QObject::connect(first, &lw::frmReverseLookup::SliceDone, first, [&] {
        if (++firstSlices == 2) ReverseLookupOf("WP300");
    });
    while (firstSlices < 2) QApplication::processEvents();
    QPointer<lw::frmReverseLookup> second = Results();
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.data(), first.data());
    Wait();
    DeleteClosedWindows();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(firstSlices, 2);
    std::vector<int> expected;
    for (int i = 7; i <= 20000; i += 1000) expected.push_back(i);
    EXPECT_EQ(Records(), expected);
    EXPECT_EQ(CountLabel(), "20" + Complete);
    EXPECT_EQ(second->lblInform[0]->text(),
              "Searching through 20,001 Models, will list any that reference a WP300 KNOB");
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2) << "the lookup and one results window";
}

TEST_F(ReverseLookupTest, ClosingTheLookupWindowStopsTheScan) {
    Open(WriteLarge);
    lw::ReverseLookupValuesOf().SliceRecords = 1000;
    ReverseLookupOf("WP100");
    QPointer<lw::frmReverseLookup> r = Results();
    ASSERT_FALSE(r.isNull());
    int slices = 0;
    QObject::connect(r, &lw::frmReverseLookup::SliceDone, r, [&] {
        if (++slices == 2) frame->LookupSubWindow()->close();
    });
    Wait();
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(slices, 2);
    EXPECT_EQ(r->lstModels->count(), 200);
    EXPECT_EQ(r->lblInform[1]->text(), "At 10 %,\n200 matches found");
    EXPECT_EQ(r->cmdCancel->text(), "Cancel/Exit");
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(ReverseLookupTest, CatalogueClosedUnderTheScanGoesToTheErrorReporter) {
    Open(WriteLarge);
    lw::ReporterState() = lw::ErrorReporterState{};
    std::vector<QString> pickers;
    lw::SetSelectOptionHook([&](const QString& s, const QString&) -> short {
        pickers.push_back(s);
        return 0;
    });
    lw::ReverseLookupValuesOf().SliceRecords = 1000;
    ReverseLookupOf("WP100");
    QPointer<lw::frmReverseLookup> r = Results();
    ASSERT_FALSE(r.isNull());
    int slices = 0;
    QObject::connect(r, &lw::frmReverseLookup::SliceDone, r, [&] {
        if (++slices == 1) lw::CloseCatalogue();
    });
    Wait();
    lw::SetSelectOptionHook(nullptr);
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(slices, 1);
    EXPECT_EQ(r->lstModels->count(), 100) << "lines already listed stay";
    EXPECT_FALSE(r->lblInform[1]->text().contains("search complete"));
    EXPECT_EQ(r->cmdCancel->text(), "Cancel/Exit");
    bool reported = false;
    for (const auto& b : script->shown) reported |= b.text.contains("frmPartsLookup.DoReverseLookup");
    for (const auto& p : pickers) reported |= p.contains("frmPartsLookup.DoReverseLookup");
    EXPECT_TRUE(reported);
}

TEST_F(ReverseLookupTest, RightClickPicksTheRowByTwipsArithmeticAndPrintsThatModel) {
    Open(WriteLarge);
    ReverseLookupOf("WP100");
    Wait();
    lw::frmReverseLookup* r = Results();
    QListWidget* list = r->lstModels;
    ASSERT_EQ(list->count(), 2000);
    list->setCurrentRow(0);
    list->scrollToItem(list->item(100), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    ASSERT_EQ(list->indexAt(QPoint(1, 1)).row(), 100);
    // Rows are 240 twips (16 pixels); the row is int((y + 15) / 240), y in twips.
    const struct {
        int y;
        int index;
    } cases[] = {{0, 100}, {14, 100}, {15, 101}, {30, 101}, {31, 102}, {200, 112}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        printed.clear();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(20, c.y));
        EXPECT_EQ(list->currentRow(), c.index);
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems()[0], list->item(c.index));
        EXPECT_EQ(printed, (std::vector<std::int32_t>{(c.index + 1) * 10}));
    }
    EXPECT_EQ(lw::TwipsToPx(240), list->visualItemRect(list->item(100)).height());
}

TEST_F(ReverseLookupTest, RightClickBelowTheLastLineDoesNothing) {
    Open();
    ReverseLookupOf("WP100");
    Wait();
    QListWidget* list = Results()->lstModels;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, RowPx(Results(), 1)));
    ASSERT_EQ(list->currentRow(), 1);
    const std::string partsShown = lookup->State().PrtsShowMode;
    printed.clear();
    for (int y : {5 * 16, 5 * 16 + 40, 250}) {
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(20, y));
        EXPECT_EQ(list->currentRow(), 1) << y;
        EXPECT_EQ(list->selectedItems().size(), 1) << y;
    }
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(lookup->State().PrtsShowMode, partsShown);
}

TEST_F(ReverseLookupTest, ClickOrArrowKeyReleaseShowsThatModelsParts) {
    Open();
    ReverseLookupOf("WP200");
    Wait();
    lw::frmReverseLookup* r = Results();
    ASSERT_EQ(Records(), (std::vector<int>{2, 3, 6}));
    auto shown = [&] { return QString::fromStdString(lookup->State().PrtsShowMode).trimmed(); };
    auto partRows = [&] {
        std::vector<std::int32_t> rows;
        for (int i = 0; i < 38 && lookup->State().PartRowRecord[i] != 0; ++i)
            rows.push_back(lookup->State().PartRowRecord[i]);
        return rows;
    };

    QTest::mouseClick(r->lstModels->viewport(), Qt::LeftButton, {}, QPoint(20, RowPx(r, 0)));
    EXPECT_EQ(shown(), "A200");
    EXPECT_EQ(partRows(), (std::vector<std::int32_t>{4}));  // WP200

    QTest::keyClick(r->lstModels, Qt::Key_Down);
    EXPECT_EQ(r->lstModels->currentRow(), 1);
    EXPECT_EQ(shown(), "B300");
    EXPECT_EQ(partRows(), (std::vector<std::int32_t>{4, 2, 2}));

    QTest::keyClick(r->lstModels, Qt::Key_Down);
    EXPECT_EQ(shown(), "E600");
    QTest::keyClick(r->lstModels, Qt::Key_Up);
    EXPECT_EQ(shown(), "B300");
    // The results window stays in front of the lookup window it feeds.
    EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), ResultsSub());
    EXPECT_TRUE(printed.empty());
}

TEST_F(ReverseLookupTest, RedisplayOfThePartsPaneFollowsTheSelectedResult) {
    Open();
    ReverseLookupOf("WP300");
    Wait();
    lw::frmReverseLookup* r = Results();
    ASSERT_TRUE(lookup->Hooks.ReverseLookupVisible());
    EXPECT_FALSE(lookup->Hooks.ReverseLookupSelectedModel().has_value()) << "nothing picked yet";

    r->lstModels->setCurrentRow(0);
    frame->MdiArea()->setActiveSubWindow(frame->LookupSubWindow());
    ASSERT_NE(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), ResultsSub());
    lookup->ShowPartsForModel(0);
    EXPECT_EQ(QString::fromStdString(lookup->State().PrtsShowMode).trimmed(), "D500");
    EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), ResultsSub());

    // Once the results window is closed the band decides again.
    r->CloseWindow();
    DeleteClosedWindows();
    EXPECT_FALSE(lookup->Hooks.ReverseLookupVisible());
    EXPECT_FALSE(lookup->Hooks.ReverseLookupSelectedModel().has_value());
}

TEST_F(ReverseLookupTest, WindowHasItsDesignedControlsAndPlace) {
    Open();
    ReverseLookupOf("WP100");
    Wait();
    lw::frmReverseLookup* r = Results();
    EXPECT_EQ(r->size(), QSize(lw::TwipsToPx(7980), lw::TwipsToPx(5205)));
    const struct {
        QWidget* w;
        QRect twips;
    } places[] = {
        {r->lblInform[0], {45, 135, 6855, 240}},    {r->ProgressBar, {45, 360, 6810, 150}},
        {r->lstModels, {45, 495, 6810, 4380}},      {r->lblInform[1], {6930, 360, 1005, 1590}},
        {r->lblInform[2], {6930, 2475, 1005, 1680}}, {r->cmdCancel, {6930, 4635, 1005, 510}},
    };
    for (const auto& p : places) {
        const QRect px(lw::TwipsToPx(p.twips.x()), lw::TwipsToPx(p.twips.y()),
                       lw::TwipsToPx(p.twips.x() + p.twips.width()) - lw::TwipsToPx(p.twips.x()),
                       lw::TwipsToPx(p.twips.y() + p.twips.height()) - lw::TwipsToPx(p.twips.y()));
        EXPECT_EQ(p.w->geometry(), px) << p.w->objectName().toStdString();
    }
    // A fixed-pitch list that shows a whole line, rows of 240 twips; a centred count label and
    // a 9.75-point italic centred hint.
    QListWidget* list = r->lstModels;
    EXPECT_TRUE(QFontInfo(list->font()).fixedPitch());
    EXPECT_LE(list->fontMetrics().horizontalAdvance(list->item(0)->text()),
              list->width() - 2 * list->frameWidth() -
                  list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list))
        << "a whole line shows beside the scroll bar";
    EXPECT_EQ(list->visualItemRect(list->item(1)).top(), lw::TwipsToPx(240));
    // The count label is 12 points unless a word would be cut; none is.
    EXPECT_LE(r->lblInform[1]->font().pointSizeF(), 12);
    for (const QString& word : QString(r->lblInform[1]->text()).split(' '))
        EXPECT_LE(r->lblInform[1]->fontMetrics().horizontalAdvance(word), r->lblInform[1]->width())
            << word.toStdString();
    EXPECT_TRUE(r->lblInform[1]->alignment() & Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(r->lblInform[2]->font().pointSizeF(), 9.75);
    EXPECT_TRUE(r->lblInform[2]->font().italic());
    EXPECT_TRUE(r->lblInform[2]->alignment() & Qt::AlignHCenter);

    // At the frame's left edge, centred on the lookup window less the model box height, or
    // just under the lookup window's top when that would lie above it.
    QMdiSubWindow* sub = ResultsSub();
    QMdiSubWindow* lw = frame->LookupSubWindow();
    double top = (lw::PxToTwips(lw->height()) - lw::PxToTwips(sub->height())) / 2 -
                 lw::TwipsHeight(lookup->txtModel);
    if (top < lw::PxToTwips(lw->y())) top = lw::PxToTwips(lw->y()) + 45;
    EXPECT_EQ(sub->pos(), QPoint(0, lw::TwipsToPx(top)));
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(ReverseLookupTest, WindowListsWhatLwcatReverseListsOnTheDemoCatalogue) {
    Open([](const std::string& dir) {
        QProcess p;
        p.start(LW_LWCAT_PATH, {"demo", QString::fromStdString(dir), "--models", "3000",
                                "--parts", "400", "--seed", "11"});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    });
    ASSERT_TRUE(lw::OpenPartsLookupFiles());
    for (const std::int32_t n : {1, 200, lw::PartCount() - 1}) {
        lw::PartRecord part;
        lw::PeekPart(n, part);
        const QString number = QString::fromStdString(lw::Cp1252ToUtf8(lw::Untrimmed(part.PrtNmbr)));
        SCOPED_TRACE(number.toStdString());
        QProcess p;
        p.start(LW_LWCAT_PATH, {"reverse", sandbox.Program(), number.trimmed()});
        ASSERT_TRUE(p.waitForFinished(60000));
        QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(expected.isEmpty());
        const QString summary = expected.takeLast();

        lookup->DoReverseLookup(number, QString());
        Wait();
        QStringList got;
        for (int i = 0; i < Results()->lstModels->count(); ++i)
            got << QString::number(Records()[i]) + '\t' + Lines()[i];
        EXPECT_EQ(got, expected);
        EXPECT_EQ(summary, QString::number(got.size()) + " matches found");
        EXPECT_EQ(CountLabel(), QString::number(got.size()) + Complete);
    }
}

}  // namespace

namespace {

// A 16-character number with a 20-character description makes a heading longer than its
// line at the designed font: it is shown whole, in a smaller font.
bool WriteLongNames(const std::string& dir) {
    return lw::test::WriteFixture(
        dir, {M("0000"), M("A100").Brand("GE").Type("Washer").Fiche("F-1").Parts({"WE32X95535WWWWWW"})},
        {P("00000").Desc("FILLER"), P("WE32X95535WWWWWW").Desc("GAS VALVE COIL KIT X")},
        {"GE"}, {"Washer"});
}

TEST_F(ReverseLookupTest, LongHeadingIsShownWhole) {
    Open(WriteLongNames);
    ReverseLookupOf("WE32X95535WWWWWW");
    ASSERT_NE(Results(), nullptr);
    Wait();
    QLabel* heading = Results()->lblInform[0];
    const QString whole = "Searching through 3 Models, will list any that reference a "
                          "WE32X95535WWWWWW GAS VALVE COIL KIT X";
    EXPECT_EQ(heading->text(), whole);
    EXPECT_LE(QFontMetrics(heading->font()).horizontalAdvance(whole), heading->width());
}

}  // namespace
