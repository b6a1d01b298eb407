// LookwiseUpdater: started by Lookwise as it ends after downloading an update. Runs the
// update from its own folder, waits for it, then starts Lookwise again. Shows nothing unless
// something is missing or fails.
#include <QApplication>

#include "updater/frmLookwiseUpdater.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("LookwiseUpdater");
    // The window is never shown; a message box closing must not end the work early.
    QApplication::setQuitOnLastWindowClosed(false);
    lwupdater::frmLookwiseUpdater form;
    return app.exec();
}
