// The run-time component check against a program folder, a components folder and a download
// folder, all temporary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/ModSharedItems.h"
#include "shared/RunTimeAddOns.h"
#include "support/ScriptedPrompt.h"

using namespace lw;

namespace {

class AddOns : public testing::Test {
protected:
    void SetUp() override {
        QDir(dir.path()).mkpath("prog");
        QDir(dir.path()).mkpath("sys");
        QDir(dir.path()).mkpath("download");
        SharedPaths().OprtvAppPath = P("prog/");
        SharedPaths().WinSysPath = P("sys/");
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(P("download"));
        SetComponentRegistrar([this](const QString& command) { registered << command; });
        ReporterState() = ErrorReporterState{};
    }
    void TearDown() override {
        QDir::setCurrent(oldCurrent);
        SharedPaths() = SharedProgramPaths{};
        SetComponentRegistrar(nullptr);
    }
    QString P(const QString& rel) const { return dir.path() + "/" + rel; }
    void Write(const QString& rel, const QByteArray& bytes, std::optional<QDateTime> when = {}) {
        QFile f(P(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.flush();  // or closing would stamp the time again
        if (when) {
            ASSERT_TRUE(f.setFileTime(*when, QFileDevice::FileModificationTime));
        }
    }
    QByteArray Read(const QString& rel) const {
        QFile f(P(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QString oldCurrent;
    QStringList registered;
    lwtest::PromptScript script;
    const QDateTime base{QDate(2024, 3, 5), QTime(10, 0, 0)};
};

TEST_F(AddOns, PresentInSystemFolderNeedsNothing) {
    Write("sys/MsXml3.DLL", "old");
    Write("prog/MsXml3.DLL", "newer program copy");
    EXPECT_TRUE(ManageRunTimeAddOns("MsXml3.DLL", true, false, true));
    EXPECT_EQ(Read("sys/MsXml3.DLL"), "old");
    EXPECT_TRUE(script->shown.empty());
    EXPECT_TRUE(registered.isEmpty());
}

TEST_F(AddOns, EvenIfPresentCopiesOnlyWhenThirtyMinutesNewer) {
    struct {
        int minutesNewer;
        bool copied;
    } const cases[] = {{10, false}, {29, false}, {30, true}, {45, true}};
    for (const auto& c : cases) {
        Write("sys/Comp.ocx", "system", base);
        Write("prog/Comp.ocx", "program copy", base.addSecs(60 * c.minutesNewer));
        EXPECT_TRUE(ManageRunTimeAddOns("Comp.ocx", false, true, false));
        EXPECT_EQ(Read("sys/Comp.ocx") == "program copy", c.copied) << c.minutesNewer;
    }
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(AddOns, MissingSystemCopyIsCopiedAndRegisteredByEnding) {
    struct {
        QString file;
        QString command;  // empty: not registered
    } const cases[] = {
        {"Grid32.ocx", "regsvr32 " + P("sys/Grid32.ocx")},
        {"Parse.DLL", "regsvr32 " + P("sys/Parse.DLL")},
        {"Server.exe", P("sys/Server.exe") + " /regserver"},
        {"Notes.txt", ""},
    };
    for (const auto& c : cases) {
        registered.clear();
        Write("prog/" + c.file, "component " + c.file.toUtf8());
        EXPECT_TRUE(ManageRunTimeAddOns(c.file, false, false, true)) << c.file.toStdString();
        EXPECT_EQ(Read("sys/" + c.file), "component " + c.file.toUtf8());
        EXPECT_EQ(registered, c.command.isEmpty() ? QStringList() : QStringList{c.command});
    }
    registered.clear();
    Write("prog/Other.ocx", "x");
    EXPECT_TRUE(ManageRunTimeAddOns("Other.ocx", false, false, false));
    EXPECT_TRUE(registered.isEmpty());  // not asked to register
}

TEST_F(AddOns, RefusedCopyIsSilentWithoutTalking) {
    Write("blocked", "a plain file where the folder should be");
    SharedPaths().WinSysPath = P("blocked/");
    Write("prog/Comp.ocx", "x");
    EXPECT_FALSE(ManageRunTimeAddOns("Comp.ocx", false, false, true));
    EXPECT_TRUE(script->shown.empty());
    EXPECT_TRUE(registered.isEmpty());
}

TEST_F(AddOns, RefusedCopyExplainsWhenTalking) {
    Write("blocked", "a plain file where the folder should be");
    SharedPaths().WinSysPath = P("blocked/");
    Write("prog/Comp.ocx", "x");
    EXPECT_FALSE(ManageRunTimeAddOns("Comp.ocx", true, false, false));
    ASSERT_EQ(script->shown.size(), 2u);
    EXPECT_EQ(script->shown[0].title, "Upgrade Assistance Required . . .");
    EXPECT_EQ(script->shown[0].text,
              "This version of Tasklane requires a new Windows runtime file: Comp.ocx\n\n"
              "It needs to be installed in your '" + P("blocked") + "' folder.\n\n"
              "However, your system is not permitting Tasklane to copy it there.\n\n"
              "This is mostly likely because under the present log-in you lack administrator "
              "rights on this machine.\n\n"
              "To remedy the problem, we suggest you log out, then log back in as a user with "
              "administrative rights, and run Tasklane.  This should allow it to install the new "
              "file, then you may log out again and log back in normally.");
    EXPECT_EQ(script->shown[1].title, "Upgrade Assistance Needed . . . Warning");
    EXPECT_EQ(IconOf(script->shown[1].style), vbExclamation);
}

TEST_F(AddOns, MissingEverywhereIsSilentWithoutTalking) {
    EXPECT_TRUE(ManageRunTimeAddOns("Gone.ocx", false, false, false));
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(AddOns, MissingAndUserHasNotUnzipped) {
    script->answers = {vbOK, vbNo};
    EXPECT_TRUE(ManageRunTimeAddOns("Gone.ocx", true, false, false));
    EXPECT_EQ(script.Titles(), QStringList({"Upgrade Assistance Required . . .",
                                            "Upgrade Assistance Needed . . .",
                                            "Upgrade Assistance Needed . . . Warning"}));
    EXPECT_TRUE(script->shown[0].text.startsWith(
        "This version of Tasklane requires a new Windows runtime file: Gone.ocx\n\n"
        "Normally, it would have been unzipped with the update and auto-installed for you."));
    EXPECT_EQ(script->shown[1].text,
              "Have you unzipped the download, per prior instructions?\n\n"
              "(Hint, please don't answer 'Yes' until in fact you've done so.)");
    EXPECT_EQ(ButtonsOf(script->shown[1].style), vbYesNoCancel);
}

TEST_F(AddOns, UnzippedDownloadIsCopiedIntoTheSystemFolder) {
    Write("download/Gone.ocx", "downloaded");
    script->answers = {vbOK, vbYes};
    EXPECT_TRUE(ManageRunTimeAddOns("Gone.ocx", true, false, false));
    EXPECT_EQ(Read("sys/Gone.ocx"), "downloaded");
    EXPECT_EQ(script->shown.size(), 2u);  // nothing after the Yes
}

TEST_F(AddOns, YesWithoutAnyCopyMeansNotDownloaded) {
    script->answers = {vbOK, vbYes};
    EXPECT_TRUE(ManageRunTimeAddOns("Gone.ocx", true, false, false));
    ASSERT_EQ(script->shown.size(), 3u);
    EXPECT_EQ(script->shown[2].title, "File Not Downloaded");
    EXPECT_EQ(script->shown[2].text,
              "It does not appear you did the unzip.\n\nIn this circumstance, certain new features "
              "in Tasklane will be unavailable.  You may encounter errors, or even total "
              "operational failure.");
}

}  // namespace
