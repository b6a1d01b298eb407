// Every test program starts here: a real QApplication, offscreen when there is no display,
// with settings and components kept in a private temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/Settings.h"
#include "platform/SystemFolders.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    lw::SetSettingsFolder(home.path() + "/settings");
    lw::SetComponentsFolder(home.path() + "/components");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
