// The lookup window follows the frame: started on one screen, maximised, restored and moved to
// screens of other sizes, the window, its panes, its last column and bottom row, the tip sheet
// and the part detail box are where the user can see them. Every size here comes from the
// real fitting on real (offscreen) screens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "lookup/frmPartsLookup.h"
#include "shared/Twips.h"
#include "support/FixtureCatalogue.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"
#include "support/TestScreens.h"

namespace {

using lw::test::M;
using lw::test::P;

// The rectangle of a widget in the coordinates of another (its ancestor).
QRect RectIn(const QWidget* w, const QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// Pixels of image inside rect that differ clearly from background.
int InkPixels(const QImage& image, const QRect& rect, const QColor& background) {
    int ink = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 150)
                ++ink;
        }
    return ink;
}

class FrameOnScreens : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> parts38;
        std::vector<lw::PartInput> parts;
        for (int i = 1; i <= 38; ++i) {
            const std::string n = "P" + std::to_string(100 + i);
            parts38.push_back(n);
            parts.push_back(P(n).Desc("PART " + std::to_string(i)).Brand("Frigidaire").Cost(10 + i)
                                .List(20 + i));
        }
        parts.push_back(P("WP400").Desc("VALVE").Brand("Whirlpool").Cost(5).List(9)
                            .Note("Supersedes to WP401").Subs({"S1", "S2", "S3", "S4"}));
        parts.push_back(P("WP401").Desc("VALVE NEW").Brand("Whirlpool").Cost(6).List(10));
        for (const char* s : {"S1", "S2", "S3", "S4"})
            parts.push_back(P(s).Desc(std::string("SUB ") + s).Brand("Whirlpool").Cost(1).List(2));
        ASSERT_TRUE(lw::test::WriteFixture(
            sandbox.ProgramDir(),
            {M("WTW5000").Brand("Whirlpool").Type("Washer").Fiche("F-38").Parts(parts38),
             M("KDT100").Brand("Whirlpool").Type("Washer").Parts({"WP400"})},
            parts, {"Whirlpool", "Frigidaire"}, {"Washer"}));
    }

    QScreen* Screen(int w, int h) {
        QScreen* s = lwtest::ScreenOfSize({w, h});
        EXPECT_NE(s, nullptr) << w << "x" << h;
        return s;
    }
    void StartOn(QScreen* screen) {
        frame.setScreen(screen);
        ASSERT_TRUE(frame.Form_Load());
        lwtest::Settle(frame);
    }
    void MaximiseOn(QScreen* screen) {
        frame.showNormal();
        lwtest::Settle(frame);
        lwtest::PutOnScreen(&frame, screen);
        frame.showMaximized();
        lwtest::Settle(frame);
    }
    void Restore() {
        frame.showNormal();
        lwtest::Settle(frame);
    }
    lw::frmPartsLookup* Lookup() { return frame.PartsLookup(); }

    // Lists the model with 38 parts, so every row of the parts pane has a part with a make.
    void ListFullModel() {
        lw::frmPartsLookup* f = Lookup();
        f->txtModel->setFocus();
        f->txtModel->setText("WTW");
        QTest::keyClick(f->txtModel, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // What the user sees of the fitted lookup window, checked against the frame it is in.
    void ExpectFittedToTheFrame(const char* when) {
        SCOPED_TRACE(when);
        lw::frmPartsLookup* f = Lookup();
        const lw::StartupContext& c = lw::Ctx();
        if (frame.isMaximized()) {
            EXPECT_EQ(c.FrameWdth, std::lround(lw::PxToTwips(frame.width())));
            EXPECT_EQ(c.FrameHght, std::lround(lw::PxToTwips(frame.height())));
        } else {
            EXPECT_EQ(c.FrameWdth, 12000);
            EXPECT_EQ(c.FrameHght, 9000);
            EXPECT_EQ(frame.size(), QSize(800, 600)) << "restored, the frame has the fitted size";
        }
        QWidget* area = frame.MdiArea()->viewport();
        const QRect window = RectIn(f, area);
        // The window has the place and size the fitting gives it...
        EXPECT_EQ(window.x(), lw::TwipsToPx(15));
        EXPECT_EQ(window.y(), 0);
        EXPECT_NEAR(window.width(), lw::TwipsToPxF(c.FrameWdth - 60), 1.0);
        EXPECT_NEAR(window.height(),
                    lw::TwipsToPxF(lw::TwipsHeight(f->txtModel) + lw::TwipsHeight(f->pctModels) +
                                   540),
                    1.0);
        // ...its full width lies in the frame's window area, and so do both panes.
        EXPECT_LE(window.right(), area->width() - 1);
        for (QWidget* pane : {static_cast<QWidget*>(f->pctModels), static_cast<QWidget*>(f->pctParts)}) {
            const QRect r = RectIn(pane, area);
            EXPECT_GE(r.left(), -1) << pane->objectName().toStdString();
            EXPECT_LE(r.right(), area->width() - 1) << pane->objectName().toStdString();
            EXPECT_LE(r.bottom(), area->height() - 1) << pane->objectName().toStdString();
        }
        // The make column of the last row that fits (a model lists 38 parts at most) is drawn,
        // inside the area, and shows.
        const int last = std::min(f->RowQty, 38) - 1;
        const auto row = f->pctParts->PrintedOnLine(static_cast<double>(last) * f->LnHght);
        ASSERT_FALSE(row.empty()) << "row " << last << " of the parts pane is empty";
        const lw::PrintedText& make = row.back();
        EXPECT_EQ(make.text, "Frigidaire");
        const QRect text(lw::TwipsToPx(make.x), lw::TwipsToPx(make.y), lw::TwipsToPx(make.width),
                         lw::TwipsToPx(f->LnHght));
        const QRect onScreen(f->pctParts->mapTo(area, text.topLeft()), text.size());
        EXPECT_TRUE(area->rect().contains(onScreen))
            << "make of the last row at " << onScreen.x() << "," << onScreen.y() << " "
            << onScreen.width() << "x" << onScreen.height() << ", area " << area->width() << "x"
            << area->height();
        const QImage shot = frame.grab().toImage();
        const QRect inFrame(f->pctParts->mapTo(&frame, text.topLeft()), text.size());
        EXPECT_GT(InkPixels(shot, inFrame, f->pctParts->BackColor()), 10)
            << "the last row's make is not seen";
    }

    lwtest::ProgramSandbox sandbox;
    lwtest::PromptScript quiet;
    lw::MDILookwise frame;
};

TEST_F(FrameOnScreens, TheWindowFollowsMaximiseRestoreAndOtherScreens) {
    QScreen* laptop = Screen(1366, 768);
    QScreen* wide = Screen(1920, 1080);
    QScreen* small = Screen(800, 600);
    QScreen* square = Screen(1280, 1024);
    ASSERT_TRUE(laptop && wide && small && square);
    StartOn(laptop);
    ListFullModel();
    ExpectFittedToTheFrame("started maximised on 1366 x 768");
    MaximiseOn(wide);
    ExpectFittedToTheFrame("maximised on 1920 x 1080");
    EXPECT_EQ(Lookup()->pctParts->font().pointSize(), 14);
    Restore();
    ExpectFittedToTheFrame("restored");
    MaximiseOn(small);
    ExpectFittedToTheFrame("maximised on 800 x 600");
    MaximiseOn(square);
    ExpectFittedToTheFrame("maximised on 1280 x 1024");
    Restore();
    ExpectFittedToTheFrame("restored again");
}

TEST_F(FrameOnScreens, TheTipSheetOpensInsideTheWindowAfterARestore) {
    QScreen* wide = Screen(1920, 1080);
    ASSERT_TRUE(wide);
    StartOn(wide);
    Restore();
    lw::frmPartsLookup* f = Lookup();
    f->txtModel->setFocus();
    QTest::keyClick(f->txtModel, Qt::Key_F1);
    ASSERT_TRUE(f->tbsInstrctn->isVisible());
    const QRect sheet = RectIn(f->tbsInstrctn, f);
    EXPECT_TRUE(f->rect().contains(sheet))
        << "sheet " << sheet.x() << "," << sheet.y() << " " << sheet.width() << "x"
        << sheet.height() << " in a window of " << f->width() << "x" << f->height();
    QWidget* area = frame.MdiArea()->viewport();
    EXPECT_TRUE(area->rect().contains(RectIn(f->tbsInstrctn, area)));
    // Centred across the window the user sees.
    EXPECT_NEAR(sheet.center().x(), f->width() / 2.0, 2.0);
}

TEST_F(FrameOnScreens, EveryLineOfTheDetailBoxShowsAtFourteenPoints) {
    QScreen* wide = Screen(1920, 1080);
    ASSERT_TRUE(wide);
    StartOn(wide);
    lw::frmPartsLookup* f = Lookup();
    ASSERT_EQ(f->pctShowPart->font().pointSize(), 14);
    // The part with a note and four substitutes: seven lines.
    f->txtPart->setFocus();
    QTest::keyClicks(f->txtPart, "WP400");
    QTest::keyClick(f->txtPart, Qt::Key_Down);
    ASSERT_TRUE(f->pctShowPart->isVisible());
    const int ln = f->LnHght;
    EXPECT_NEAR(lw::TwipsHeight(f->pctShowPart), 45 + 7 * ln, 1);
    ASSERT_EQ(f->State().DetailLinePrtNmbr[7].trimmed(), "S4");
    // Every line has ink where the user looks: each line's band of the box as drawn.
    const QImage shot = f->pctShowPart->grab().toImage();
    for (int line = 1; line <= 7; ++line) {
        const QRect band(0, lw::TwipsToPx((line - 1) * ln), shot.width(), lw::TwipsToPx(ln));
        EXPECT_GT(InkPixels(shot, band, Qt::black), 20) << "line " << line << " is blank";
    }
    // The fourth substitute's number itself, where the record says it was drawn.
    const auto last = f->pctShowPart->PrintedOnLine(6.0 * ln);
    ASSERT_FALSE(last.empty());
    const lw::PrintedText& number = last.front();
    EXPECT_EQ(number.text, "S4");
    const QRect cell(lw::TwipsToPx(number.x), lw::TwipsToPx(number.y), lw::TwipsToPx(number.width),
                     lw::TwipsToPx(ln));
    EXPECT_GT(InkPixels(shot, cell, Qt::black), 5);
}

}  // namespace
