// Fitting the lookup window to the frame: rows that fit, row height, fonts, pane split, the
// screen reminders with their counter file, and the key hook.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QScreen>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "catalogue/modLwInTl.h"
#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "frame/ProgramHooks.h"
#include "lookup/frmPartsLookup.h"
#include "platform/SystemFolders.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"
#include "support/FixtureCatalogue.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"
#include "support/TestScreens.h"

namespace {

using lw::test::M;
using lw::test::P;

class DoSizingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lw::test::WriteFixture(sandbox.ProgramDir(), {M("A100").Parts({"P1"})},
                                           {P("P1").Desc("PUMP")}, {"GE"}, {"Washer"}));
        lwtest::PromptScript quiet;
        ASSERT_TRUE(frame.Form_Load());
    }
    void WriteCounter(const QByteArray& content) {
        QFile f(sandbox.ProgramFile("ScrnMsgCnt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray Counter() {
        QFile f(sandbox.ProgramFile("ScrnMsgCnt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void Fit(int widthTwips, int heightTwips) {
        lw::Ctx().FrameWdth = widthTwips;
        lw::Ctx().FrameHght = heightTwips;
        frame.DoSizing();
    }
    // Lines of the pane's font that fit in the available height (at most 50).
    int ExpectedRows(int frameHeight) {
        const double h = frame.PartsLookup()->pctModels->TextHeight("HEY");
        return std::min(50, static_cast<int>((frameHeight - 1400) / h));
    }

    lwtest::ProgramSandbox sandbox;
    lw::MDILookwise frame;
};

TEST_F(DoSizingTest, RestoredFrameFitsTheRowsOfItsFont) {
    lwtest::PromptScript script;
    Fit(12000, 9000);
    lw::frmPartsLookup* f = frame.PartsLookup();
    EXPECT_EQ(f->pctModels->font().pointSize(), 8) << "800 pixels wide: 8 points";
    EXPECT_EQ(f->RowQty, ExpectedRows(9000));
    EXPECT_NEAR(f->LnHght, f->pctModels->TextHeight("HEY"), 1.0);
    // The split: (width - 180) / 2.3 + 60 for models, the rest less 75 for parts.
    const double lookupWidth = 12000 - 60;
    const double models = (lookupWidth - 180) / 2.3 + 60;
    EXPECT_DOUBLE_EQ(lw::TwipsWidth(f->pctModels), models);
    EXPECT_DOUBLE_EQ(lw::TwipsWidth(f->pctParts), lookupWidth - models - 75);
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(f->pctParts), models);
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(f->txtModel), -15);
    EXPECT_DOUBLE_EQ(lw::TwipsHeight(f->pctModels), f->LnHght / 2.5 + f->LnHght * f->RowQty);
    EXPECT_DOUBLE_EQ(lw::TwipsTop(f->pctModels), lw::TwipsHeight(f->txtModel) + 15);
    EXPECT_EQ(f->txtModel->font().pointSize(), 10) << "boxes take the pane size + 2";
    EXPECT_TRUE(f->pctModels->Printed().empty()) << "the probe leaves the pane clear";
}

TEST_F(DoSizingTest, FontFollowsTheScreenWidth) {
    struct Case {
        int widthPx;
        int points;
    } cases[] = {{1600, 14}, {1920, 14}, {1599, 12}, {1152, 12}, {1024, 10}, {960, 10},
                 {959, 8}, {641, 8}};
    lwtest::PromptScript script;
    for (const auto& c : cases) {
        Fit(c.widthPx * 15, 20000);
        EXPECT_EQ(frame.PartsLookup()->pctModels->font().pointSize(), c.points) << c.widthPx;
    }
    // At 640 pixels or less the font is the models pane width / 667.3: 9600 twips gives 5.
    Fit(9600, 20000);
    const double models = (9600 - 60 - 180) / 2.3 + 60;
    EXPECT_EQ(frame.SlctFontSize(), static_cast<int>(models / 667.3));
}

TEST_F(DoSizingTest, VeryTallScreenTakesFiftyRows) {
    lwtest::PromptScript script;
    Fit(19200, 32000);
    EXPECT_EQ(frame.PartsLookup()->RowQty, 50);
    EXPECT_NEAR(frame.PartsLookup()->LnHght, frame.PartsLookup()->pctModels->TextHeight("HEY"), 1.0);
    EXPECT_TRUE(script.Texts().isEmpty());
    // Taller than a 16-bit height can say: held at the limit, never wrapped to nothing.
    Fit(19200, 200000);
    EXPECT_EQ(frame.PartsLookup()->RowQty, 50);
}

TEST_F(DoSizingTest, RemindersCountUpToFiveThenStop) {
    QFile::remove(sandbox.ProgramFile("ScrnMsgCnt"));
    const QStringList expectedTitles = {"Screen Setting Issues (1 of 5 reminders)",
                                        "Screen Setting Issues (2 of 5 reminders)",
                                        "Screen Setting Issues (3 of 5 reminders)",
                                        "Screen Setting Issues (4 of 5 reminders)",
                                        "Screen Setting Issues (Last Reminder)"};
    for (int n = 1; n <= 6; ++n) {
        lwtest::PromptScript script;
        Fit(12000, 7000);
        const int rows = frame.PartsLookup()->RowQty;
        ASSERT_LT(rows, 38);
        if (n <= 5) {
            ASSERT_FALSE(script.Titles().isEmpty()) << n;
            for (const QString& t : script.Titles()) EXPECT_EQ(t, expectedTitles[n - 1]);
            const QString last = script.Texts().last();
            EXPECT_TRUE(last.contains(QStringLiteral("there's space to display only %1.").arg(rows)));
            EXPECT_TRUE(last.contains(QStringLiteral("you won't be able to see the last %1 items.").arg(38 - rows)));
            EXPECT_TRUE(last.endsWith(" reset your Windows 'screen resolution' to a higher value."));
            EXPECT_EQ(Counter(), QByteArray::number(n) + "\r\n");
        } else {
            EXPECT_TRUE(script.Texts().isEmpty());
            EXPECT_EQ(Counter(), "5\r\n") << "the file stays at 5";
        }
    }
}

TEST_F(DoSizingTest, CounterOfFourGivesTheLastReminder) {
    WriteCounter("4\r\n");
    lwtest::PromptScript script;
    Fit(12000, 7000);
    ASSERT_FALSE(script.Titles().isEmpty());
    EXPECT_EQ(script.Titles().last(), "Screen Setting Issues (Last Reminder)");
    EXPECT_EQ(Counter(), "5\r\n");
}

// A maximised frame that fills its screen, title bar and borders included, needs no advice
// about the taskbar, however much smaller its inside is. (The case of a panel that keeps the
// frame from the full height is run under a real X server with a work area: tests/e2e.)
TEST_F(DoSizingTest, NoTaskbarAdviceWhenTheMaximisedFrameFillsItsScreen) {
    for (QSize size : {QSize(1366, 768)}) {
        QScreen* screen = lwtest::ScreenOfSize(size);
        ASSERT_NE(screen, nullptr);
        frame.showNormal();
        lwtest::Settle(frame);
        lwtest::PutOnScreen(&frame, screen);
        WriteCounter("0\r\n");
        lwtest::PromptScript script;
        frame.showMaximized();
        lwtest::Settle(frame);
        ASSERT_EQ(frame.frameGeometry().size(), size) << "a maximised frame fills the screen";
        ASSERT_LT(frame.height(), size.height()) << "its inside is shorter than the screen";
        ASSERT_LT(frame.PartsLookup()->RowQty, 38);
        ASSERT_EQ(script.Texts().size(), 1) << script.Texts().join("\n---\n").toStdString();
        EXPECT_TRUE(script.Texts()[0].startsWith("Please note that in this Windows configuration"));
        EXPECT_TRUE(script.Texts()[0].endsWith(
            "may we suggest that you reset your Windows 'screen resolution' to a higher value."));
    }
}

TEST_F(DoSizingTest, KeyHookMinimisesOnlyOnItsOwnCode) {
    frame.showNormal();
    QCoreApplication::processEvents();
    lw::frmPartsLookup* f = frame.PartsLookup();
    // Real keys, among them a letter whose key code is 500 (U+01F4), never minimise.
    QTest::keyClick(f->txtModel, Qt::Key_A);
    QTest::sendKeyEvent(QTest::KeyAction::Click, f->txtModel, static_cast<Qt::Key>(500),
                        QChar(0x01F4), Qt::NoModifier);
    frame.FrameKeyHook(500, 0, false);
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_EQ(f->txtModel->text(), QString("A") + QChar(0x01F4));
    // The lookup window minimised on its own asks the frame, which goes to the taskbar.
    f->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.isMinimized());
}

TEST_F(DoSizingTest, TipAreaStaysClearOfTheExitButton) {
    lwtest::PromptScript script;
    Fit(6000, 20000);  // narrow: centring would put it over the buttons
    const double exitRight = lw::TwipsLeft(frame.cmdBarBttn[7]) + lw::TwipsWidth(frame.cmdBarBttn[7]);
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(frame.pctTip), exitRight + 300);
    Fit(30000, 20000);
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(frame.pctTip), (30000 - lw::TwipsWidth(frame.pctTip)) / 2);
    frame.ShowTip("Hello");
    EXPECT_EQ(frame.lblTip->text(), "Hello");
    EXPECT_DOUBLE_EQ(lw::TwipsWidth(frame.pctTip), 3705) << "a short hint keeps the designed width";
    // A long hint widens the area so it is read whole, still centred.
    const QString longTip = "To page through the parts list, just use the PgUp and/or PgDn keys";
    frame.ShowTip(longTip);
    EXPECT_GE(lw::TwipsToPx(lw::TwipsWidth(frame.lblTip)),
              frame.lblTip->fontMetrics().horizontalAdvance(longTip));
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(frame.pctTip), (30000 - lw::TwipsWidth(frame.pctTip)) / 2);
}

}  // namespace

namespace {

TEST_F(DoSizingTest, RestoringTheFrameFitsToTheDesignedSizeAndMaximisingToTheScreen) {
    lwtest::PromptScript script;
    frame.showNormal();
    lwtest::Settle(frame);
    EXPECT_EQ(lw::Ctx().FrameWdth, 12000);
    EXPECT_EQ(lw::Ctx().FrameHght, 9000);
    const int restoredRows = frame.PartsLookup()->RowQty;
    EXPECT_EQ(restoredRows, ExpectedRows(9000));
    frame.showMinimized();
    lwtest::Settle(frame);
    EXPECT_EQ(lw::Ctx().FrameWdth, 12000) << "minimising leaves the sizes as they were";
    frame.showMaximized();
    lwtest::Settle(frame);
    EXPECT_EQ(lw::Ctx().FrameWdth, static_cast<int>(lw::PxToTwips(frame.width())));
    EXPECT_EQ(lw::Ctx().FrameHght, static_cast<int>(lw::PxToTwips(frame.height())));
}

TEST_F(DoSizingTest, CenterFormFollowsItsThreeRules) {
    lw::Ctx().FrameWdth = 12000;  // a restored frame: its designed size counts, not its real one
    lw::Ctx().FrameHght = 9000;
    QWidget dialog;
    dialog.resize(300, 200);  // 4500 x 3000 twips
    lw::CenterForm(&dialog, nullptr, 150);
    EXPECT_EQ(dialog.pos(), QPoint(lw::TwipsToPx((12000 - 4500) / 2.0),
                                   lw::TwipsToPx((9000 - 3000) / 2.0 + 150)));

    // Centred on the screen when the frame is the parent.
    lw::CenterForm(&dialog, &frame, 150);
    const QRect screen = frame.screen()->geometry();
    EXPECT_EQ(dialog.pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));

    // Any other parent: centred on it, with the offset.
    QWidget other;
    other.setGeometry(100, 50, 600, 400);
    lw::CenterForm(&dialog, &other, 30);
    EXPECT_EQ(dialog.pos(), QPoint(100 + 150, 50 + 100 + 2));
}

}  // namespace
