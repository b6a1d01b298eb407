#include "shared/modWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace lw {

void SleepX(int tenths) {
    if (tenths <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // A local loop so that repaints, timers and input go on while we wait.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(tenths * 100);
    loop.exec();
}

}  // namespace lw
