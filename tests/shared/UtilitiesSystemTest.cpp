// System, list, form and notice routines of the shared module.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QSysInfo>
#include <QTimer>

#include "LwBuildSettings.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/ModSharedItems.h"
#include "support/ScriptedPrompt.h"

using namespace lw;

namespace {

TEST(UtilitiesSystem, SystemErrorTextAndVersions) {
    EXPECT_EQ(SystemErrorText(53), "File not found");
    EXPECT_EQ(SystemErrorText(2), "No such file or directory");
    EXPECT_EQ(SystemErrorText(987654), "Error not found.");
    EXPECT_EQ(WindowsVersionName(), QSysInfo::prettyProductName());
    EXPECT_EQ(VersionString(), QString("%1.%2.%3")
                                   .arg(lwbuild::VersionMajor)
                                   .arg(lwbuild::VersionMinor)
                                   .arg(lwbuild::VersionRevision));
}

TEST(UtilitiesSystem, IsFoundInListControlComparesTrimmedIgnoringCase) {
    QListWidget list;
    list.addItems({"Alpha", "  Beta ", "Gamma"});
    QComboBox combo;
    combo.addItems({"Alpha", "  Beta ", "Gamma"});
    struct {
        QString text;
        bool found;
        int index;
    } const cases[] = {{"beta", true, 1}, {" GAMMA  ", true, 2}, {"Delta", false, -7}, {"", false, -7}};
    for (const auto& c : cases) {
        int index = -7;
        EXPECT_EQ(IsFoundInListControl(&list, c.text, index), c.found) << c.text.toStdString();
        EXPECT_EQ(index, c.index);
        index = -7;
        EXPECT_EQ(IsFoundInListControl(&combo, c.text, index), c.found) << c.text.toStdString();
        EXPECT_EQ(index, c.index);
    }
}

TEST(UtilitiesSystem, MissingListIsReportedAndAnswersFalse) {
    lwtest::PromptScript script;
    int index = -1;
    EXPECT_FALSE(IsFoundInListControl(static_cast<QListWidget*>(nullptr), "x", index));
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_TRUE(script->shown[0].text.contains("ModSharedItems.IsFoundInListControl procedure"));
}

TEST(UtilitiesSystem, FocusIsNeverMovedWithoutAnActiveHost) {
    QLineEdit box("some text");
    box.show();
    EXPECT_FALSE(SetFocusSafely(&box));
    SelectAllText(&box, true);
    EXPECT_EQ(box.selectedText(), "some text");
    EXPECT_FALSE(SetFocusSafely(nullptr));
}

TEST(UtilitiesSystem, ShowFormShowsAndBringsBack) {
    QWidget form;
    form.setObjectName("frmSample");
    EXPECT_FALSE(IsFormShowing(&form));
    ShowForm(&form, false);
    EXPECT_TRUE(IsFormShowing(&form));
    ShowForm(&form, false);  // already showing: stays, no second window
    EXPECT_TRUE(IsFormShowing(&form));
    form.hide();
    EXPECT_FALSE(IsFormShowing(&form));
    EXPECT_FALSE(IsFormShowing(nullptr));
}

TEST(UtilitiesSystem, ShowFormModalWaitsUntilHidden) {
    QDialog dialog;
    bool shownDuringWait = false;
    QTimer::singleShot(50, &dialog, [&] {
        shownDuringWait = dialog.isVisible();
        dialog.accept();
    });
    ShowForm(&dialog, true);
    EXPECT_TRUE(shownDuringWait);
    EXPECT_FALSE(dialog.isVisible());

    QWidget plain;
    QTimer::singleShot(50, &plain, [&] { plain.hide(); });
    ShowForm(&plain, true);
    EXPECT_FALSE(plain.isVisible());
    EXPECT_EQ(plain.windowModality(), Qt::ApplicationModal);
}

TEST(UtilitiesSystem, ForwardNoticeIsAPlainBox) {
    lwtest::PromptScript script;
    ForwardNotice("the message", 3, "A Title", "key");
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].title, "A Title");
    EXPECT_EQ(script->shown[0].text, "the message");
    EXPECT_EQ(ButtonsOf(script->shown[0].style), vbOKOnly);
}

TEST(UtilitiesSystem, PrinterCopiesAndPlaceholders) {
    QPrinter printer;
    SetPrinterCopies(3, &printer);
    EXPECT_EQ(printer.copyCount(), 3);
    EXPECT_EQ(HostMainWindow(), nullptr);

    int ended = 0;
    SetEndProgramHook([&] { ++ended; });
    HostEndHook(true);
    EXPECT_EQ(ended, 1);
    SetEndProgramHook(nullptr);
}

}  // namespace
