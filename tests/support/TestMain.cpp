// Every test program starts here: a real QApplication, offscreen when there is no display,
// with settings and components kept in a private temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "platform/Settings.h"
#include "platform/SystemFolders.h"
#include "shared/LwApplication.h"
#include "support/TestScreens.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Offscreen, the desktop has the screens of lwtest::TestScreens beside the usual one, so
    // a test can put the frame on a screen of a real size and move it to another.
    QTemporaryFile screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(lwtest::OffscreenConfiguration());
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    // The program's own application object, with its last guard, as the user runs it.
    lw::LwApplication app(argc, argv);
    QTemporaryDir home;
    lw::SetSettingsFolder(home.path() + "/settings");
    lw::SetComponentsFolder(home.path() + "/components");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
