// Lookwise: the desktop parts catalogue. The frame's load is the whole start-up.
#include "shared/LwApplication.h"

#include "frame/MDILookwise.h"
#include "frame/ProgramHooks.h"

int main(int argc, char** argv) {
    lw::LwApplication app(argc, argv);
    QApplication::setApplicationName("Lookwise");
    lw::InstallProgramHooks();
    lw::MDILookwise frame;
    if (!frame.Form_Load()) return 1;
    return app.exec();
}
