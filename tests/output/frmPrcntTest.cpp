// The progress gauge shown over work that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include "output/frmPrcnt.h"
#include "shared/Twips.h"
#include "shared/frmOptions.h"

namespace {

// Tests the progress gauge obtained through lw::Prcnt() and removed by lw::UnloadPrcnt(). The
// fixture fixes the frame size reported by FramePlacementHooks at 15360 by 11520 twips and unloads
// the gauge before and after each test, so every test starts with a newly made gauge. The tests
// check that a shown gauge takes neither activation nor focus, that it is centred at its designed
// size, and that it resets after unload. The last test runs a helper program that ends with the
// gauge shown.
class ProgressGauge : public ::testing::Test {
protected:
    void SetUp() override {
        lw::FramePlacementHooks() = {};
        lw::FramePlacementHooks().FrameWdth = [] { return 15360; };
        lw::FramePlacementHooks().FrameHght = [] { return 11520; };
        lw::UnloadPrcnt();
    }
    void TearDown() override {
        lw::UnloadPrcnt();
        lw::FramePlacementHooks() = {};
    }
};

TEST_F(ProgressGauge, ShowingAndMovingItLeavesTheFocusWhereItWas) {
    QWidget work;
    auto* edit = new QLineEdit(&work);
    auto* layout = new QVBoxLayout(&work);
    layout->addWidget(edit);
    work.show();
    work.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&work));
    edit->setFocus();
    QTest::keyClicks(edit, "WD");
    ASSERT_EQ(QApplication::focusWidget(), edit);

    lw::frmPrcnt& gauge = lw::Prcnt();
    gauge.setWindowTitle("Clearing prices . . .");
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    // The value is set to 10 and then to 37; only the last value, 37, must remain.
    for (int v : {10, 37}) gauge.gagPrcnt->setValue(v);
    QTest::qWait(20);

    // Showing, updating and clicking the gauge must leave the work window active and the edit
    // focused.
    EXPECT_EQ(QApplication::activeWindow(), &work);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // Clicks on the gauge change nothing either.
    QTest::mouseClick(gauge.gagPrcnt, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "10");
    EXPECT_EQ(edit->text(), "WD10");

    EXPECT_EQ(gauge.gagPrcnt->value(), 37);
    EXPECT_EQ(gauge.gagPrcnt->text(), "37%");
    EXPECT_TRUE(gauge.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(gauge.windowTitle(), "Clearing prices . . .");
}

TEST_F(ProgressGauge, CentredOnTheFrameAtItsDesignedSize) {
    lw::frmPrcnt& gauge = lw::Prcnt();
    // The designed size is 7350 by 495 twips; centring gives (15360 − 7350) / 2 = 4005 twips from
    // the left and (11520 − 495) / 2 = 5512.5 twips from the top.
    EXPECT_EQ(gauge.size(), QSize(lw::TwipsToPx(7350), lw::TwipsToPx(495)));
    EXPECT_NEAR(gauge.x(), lw::TwipsToPxF((15360 - 7350) / 2.0), 1);
    EXPECT_NEAR(gauge.y(), lw::TwipsToPxF((11520 - 495) / 2.0), 1);
}

TEST_F(ProgressGauge, ASecondUseAfterUnloadStartsFresh) {
    lw::Prcnt().setWindowTitle("Re-inserting prices . . .");
    lw::Prcnt().gagPrcnt->setValue(80);
    lw::UnloadPrcnt();
    // After unload, the title and value are back at their defaults.
    EXPECT_EQ(lw::Prcnt().windowTitle(), "Percent of Completion Gauge");
    EXPECT_EQ(lw::Prcnt().gagPrcnt->value(), 0);
    EXPECT_EQ(lw::Prcnt().gagPrcnt->text(), "0%");
}

// The program ends with the gauge up, both ways a program ends: cleanly, never by a crash.
TEST(ProgressGaugeAtExit, TheProgramEndsCleanlyWithTheGaugeShown) {
    // The helper runs once per argument on the offscreen platform, so no display is needed; each
    // run must exit normally with code 0.
    for (const char* how : {"quit", "exit"}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(LW_GAUGE_AT_EXIT_PATH, {how});
        ASSERT_TRUE(program.waitForStarted(10000)) << how;
        ASSERT_TRUE(program.waitForFinished(60000)) << how;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
            << how << ": " << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0) << how;
    }
}

}  // namespace
