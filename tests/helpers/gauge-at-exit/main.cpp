// A program that shows the progress gauge and ends while it is up: "quit" ends the event loop
// as closing the frame does, "exit" ends the program at once as the Exit button does.
#include <QProgressBar>
#include <QTimer>
#include <cstring>

#include "frame/MDILookwise.h"
#include "output/frmPrcnt.h"
#include "shared/LwApplication.h"

int main(int argc, char** argv) {
    lw::LwApplication app(argc, argv);
    const bool atOnce = argc > 1 && std::strcmp(argv[1], "exit") == 0;
    lw::Prcnt().setWindowTitle("Clearing prices . . .");
    lw::Prcnt().show();
    lw::Prcnt().gagPrcnt->setValue(40);
    QTimer::singleShot(100, &app, [atOnce] {
        if (atOnce)
            lw::MDILookwise::EndProgram(0);
        else
            QCoreApplication::quit();
    });
    return app.exec();
}
