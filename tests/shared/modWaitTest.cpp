// SleepX waits while events keep running.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "shared/modWait.h"

namespace {

TEST(modWait, SleepXWaitsAboutTheTimeWhileEventsRun) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    bool singleShotRan = false;
    QTimer::singleShot(50, [&] { singleShotRan = true; });

    QElapsedTimer clock;
    clock.start();
    lw::SleepX(2);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_TRUE(singleShotRan);
    EXPECT_GE(ticks, 2);
}

TEST(modWait, SleepXZeroReturnsAfterLettingPendingEventsRun) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    lw::SleepX(0);
    EXPECT_TRUE(ran);
}

}  // namespace
