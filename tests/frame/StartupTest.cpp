// Start-up of the frame on real folders: the operative folder, the folder and catalogue
// checks with their messages, the demo caption and the two component steps.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/modLwInTl.h"
#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "frame/ProgramHooks.h"
#include "lookup/frmPartsLookup.h"
#include "platform/SystemFolders.h"
#include "support/FixtureCatalogue.h"
#include "support/ScriptedPrompt.h"

namespace {

using lw::test::M;
using lw::test::P;

// The closing message of every start-up that ends: it follows the message naming the problem.
const QString kTerminate = QStringLiteral(
    "Lookwise cannot run properly until this problem is corrected, so will now terminate "
    "itself.");

// Creates or overwrites the file. A failed ASSERT ends only this helper, not the test.
void Touch(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void SetModified(const QString& path, const QDateTime& when) {
    QFile f(path);
    // setFileTime works on an open file, hence the open first.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(componentsDir.isValid());
        // The startup context and catalogue are global. Both are reset so that an earlier test's
        // folders and open files do not carry over.
        lw::ResetStartupContext();
        lw::CloseCatalogue();
        lw::InstallProgramHooks();
        lw::SetExecutableFolder(programDir.path());
        lw::SetComponentsFolder(componentsDir.path());
        // Ending the program records the exit code instead of quitting the test run.
        lw::MDILookwise::SetProgramEnder([this](int code) { endedWith = code; });
    }
    void TearDown() override {
        // The catalogue is closed before the temporary folders, declared as members, are deleted
        // after TearDown.
        lw::CloseCatalogue();
        lw::SetExecutableFolder(QString());
        lw::MDILookwise::SetProgramEnder(nullptr);
    }

    void WriteCatalogue() {
        ASSERT_TRUE(lw::test::WriteFixture(
            programDir.path().toStdString(),
            {M("WTW5000DW1").Type("Washer").Brand("Whirlpool").Parts({"WP8544771"})},
            {P("WP8544771").Desc("DRAIN PUMP").Brand("Whirlpool").Cost(21.5).List(39.95)},
            {"Whirlpool"}, {"Washer"}));
    }
    // Both components where start-up finds them without a word.
    void ProvideComponents() {
        // Only the presence of the component files matters: their content is a placeholder.
        Touch(componentsDir.path() + "/MSMAPI32.OCX");
        Touch(componentsDir.path() + "/Keysta32.OCX");
    }
    // Message texts other than the screen-size reminders (which depend on the screen).
    QStringList NonReminderTexts(const lwtest::PromptScript& script) const {
        // Titles and texts are paired by index, one of each per message shown.
        QStringList out;
        const QStringList titles = script.Titles();
        const QStringList texts = script.Texts();
        for (int i = 0; i < texts.size(); ++i)
            if (!titles[i].startsWith("Screen Setting Issues")) out << texts[i];
        return out;
    }

    QTemporaryDir programDir;
    QTemporaryDir componentsDir;
    std::optional<int> endedWith;
};

// The cases show four rules. A trailing slash is added to the folder. The root stays "/". A
// program folder matching the development folder without regard to case maps to the data folder,
// with one trailing slash either way. Any other folder is kept.
TEST(OperativeFolder, FollowsTheProgramFolderAndTheDevelopmentMapping) {
    struct Case {
        const char* exe;
        const char* dev;
        const char* devData;
        const char* expected;
    } cases[] = {
        {"/opt/lookwise", "", "", "/opt/lookwise/"},
        {"/", "", "", "/"},  // the root keeps one slash, never two
        {"/home/dev/KelbProg", "/home/dev/kelbprog", "/srv/partsmake", "/srv/partsmake/"},
        {"/home/dev/KelbProg/", "/home/dev/kelbprog", "/srv/partsmake/", "/srv/partsmake/"},
        {"/home/dev/other", "/home/dev/kelbprog", "/srv/partsmake", "/home/dev/other/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lw::OperativeFolderFor(c.exe, c.dev, c.devData), QString(c.expected)) << c.exe;
}

TEST_F(StartupTest, MissingProgramFolderSaysNothingIsThereAndEnds) {
    lw::SetExecutableFolder(programDir.path() + "/absent");
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    EXPECT_FALSE(frame.Form_Load());
    // The message names the folder with its trailing slash.
    const QString folder = programDir.path() + "/absent/";
    ASSERT_EQ(script.Texts(),
              QStringList({"There's something wrong with the setup.  We're showing a "
                           "OprtvAppPath of '" + folder +
                               "', yet nothing appears to be there.  Please contact Kelbrook for "
                               "assistance in correcting",
                           kTerminate}));
    EXPECT_EQ(script.Titles(), QStringList({"Lookwise", "Sorry"}));
    // An ending start-up never shows the frame.
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(StartupTest, FolderWithOnlySubfoldersCountsAsEmpty) {
    ASSERT_TRUE(QDir(programDir.path()).mkdir("sub"));
    // The only file is inside a subfolder, and that alone does not make the folder non-empty.
    Touch(programDir.path() + "/sub/Models");
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    EXPECT_FALSE(frame.Form_Load());
    ASSERT_EQ(script.Texts().size(), 2);
    EXPECT_TRUE(script.Texts()[0].endsWith("yet nothing appears to be there.  Please contact "
                                           "Kelbrook for assistance in correcting"));
}

TEST_F(StartupTest, UnreadableFolderReportsTheSystemsWords) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    Touch(programDir.path() + "/Models");
    // Write-only: the folder's listing is refused with "Permission denied".
    QFile::setPermissions(programDir.path(), QFileDevice::WriteOwner);
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    EXPECT_FALSE(frame.Form_Load());
    // Permissions come back before the ASSERTs, so a failure still leaves a folder the temporary
    // directory can delete.
    QFile::setPermissions(programDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(script.Texts().size(), 2);
    EXPECT_TRUE(script.Texts()[0].contains("the system triggered a 'Permission denied' error."));
}

TEST_F(StartupTest, EachMissingCatalogueFileGivesOneMessageThenTheEnd) {
    // Each catalogue file in turn is the one missing. The rest are removed and rewritten, so the
    // previous iteration's state does not matter.
    for (const char* missing : {"Models", "Parts", "Types", "Brands"}) {
        SCOPED_TRACE(missing);
        for (const char* name : {"Models", "Parts", "Types", "Brands"}) QFile::remove(programDir.filePath(name));
        WriteCatalogue();
        ASSERT_TRUE(QFile::remove(programDir.filePath(missing)));
        lwtest::PromptScript script;
        lw::MDILookwise frame;
        EXPECT_FALSE(frame.Form_Load());
        ASSERT_EQ(script.Texts().size(), 2);
        EXPECT_TRUE(script.Texts()[0].startsWith(
            "You're missing one or more of the underlying data files.  Please contact Kelbrook "
            "for assistance in correcting ("));
        EXPECT_TRUE(script.Texts()[0].endsWith(")."));
        EXPECT_EQ(lw::IconOf(script->shown[0].style), lw::vbExclamation);
        EXPECT_EQ(script.Texts()[1], kTerminate);
        // The lookup window was never made.
        EXPECT_EQ(frame.PartsLookupIfLoaded(), nullptr) << "no window of the program stays open";
    }
}

TEST_F(StartupTest, FifoAtACatalogueNameIsToldWithoutWaitingThenTheEnd) {
    for (const char* name : {"Models", "Parts", "Types", "Brands"}) {
        SCOPED_TRACE(name);
        for (const char* n : {"Models", "Parts", "Types", "Brands"}) QFile::remove(programDir.filePath(n));
        WriteCatalogue();
        ASSERT_TRUE(QFile::remove(programDir.filePath(name)));
        // A FIFO with no writer would block an open for reading, so two messages arriving at all
        // shows that the type is checked before any open.
        ASSERT_EQ(::mkfifo(QFile::encodeName(programDir.filePath(name)).constData(), 0644), 0);
        lwtest::PromptScript script;
        lw::MDILookwise frame;
        EXPECT_FALSE(frame.Form_Load());
        ASSERT_EQ(script.Texts().size(), 2) << script.Texts().join("\n").toStdString();
        EXPECT_TRUE(script.Texts()[0].startsWith("One of the underlying data files is not an ordinary file: '" +
                                                 programDir.filePath(name) + "' is a FIFO, not a regular file.  "
                                                 "Please contact Kelbrook for assistance in correcting ("))
            << script.Texts()[0].toStdString();
        EXPECT_EQ(script.Texts()[1], kTerminate);
        EXPECT_EQ(frame.PartsLookupIfLoaded(), nullptr);
        QFile::remove(programDir.filePath(name));
    }
}

TEST_F(StartupTest, CompleteFolderStartsWithTheLookupWindowAndTheToolbarEnabled) {
    WriteCatalogue();
    ProvideComponents();
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load());
    EXPECT_TRUE(NonReminderTexts(script).isEmpty()) << NonReminderTexts(script).join("\n").toStdString();
    EXPECT_TRUE(frame.StartupDone);
    // All eight toolbar buttons, indexes 0 to 7, are enabled.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(frame.cmdBarBttn[i]->isEnabled()) << i;
    EXPECT_TRUE(frame.PartsLookup()->isVisible());
    EXPECT_EQ(frame.windowTitle(), "Lookwise - [Instant Lookup for Models and Parts]");
    const lw::StartupContext& c = lw::Ctx();
    EXPECT_EQ(c.OprtvAppPath, programDir.path() + "/");
    EXPECT_EQ(c.ModelsPath, programDir.path() + "/Models");
    EXPECT_EQ(c.DstrbtrPrcPath, programDir.path() + "/Dstrbtr.Prc");
    EXPECT_EQ(c.WinSysPath, componentsDir.path() + "/");
    // The data date is taken from the Models file's modification date.
    EXPECT_EQ(c.DataDate, QFileInfo(c.ModelsPath).lastModified().date());
    EXPECT_GT(c.DlgBrdrHght, 0);
    // The border height is in twips, a whole number of pixels at 15 twips each.
    EXPECT_EQ(c.DlgBrdrHght % 15, 0) << "whole pixels times 15";
}

TEST_F(StartupTest, PartsDatedSeventhOfOctober2000MarksTheDemo) {
    WriteCatalogue();
    ProvideComponents();
    // This date on Parts is what switches the caption to the demo version.
    SetModified(programDir.filePath("Parts"), QDateTime(QDate(2000, 10, 7), QTime(17, 42)));
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load());
    EXPECT_EQ(frame.FrameCaption(), "Lookwise (demo version, limited data)");
    EXPECT_TRUE(frame.windowTitle().startsWith("Lookwise (demo version, limited data) - ["));
}

// Keysta32.OCX exists only in the program folder. Start-up copies it to the components folder with
// its bytes intact and no message.
TEST_F(StartupTest, KeystateComponentOnlyInProgramFolderIsCopiedSilently) {
    WriteCatalogue();
    Touch(componentsDir.path() + "/MSMAPI32.OCX");
    Touch(programDir.path() + "/Keysta32.OCX", "component bytes");
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load());
    EXPECT_TRUE(NonReminderTexts(script).isEmpty());
    QFile copied(componentsDir.path() + "/Keysta32.OCX");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "component bytes");
}

// MSMAPI32.OCX is in neither folder: one message names it and where it should be. The Keysta32
// copy step that follows is skipped, so Keysta32.OCX stays in the program folder only.
TEST_F(StartupTest, MailComponentMissingEverywhereIsToldAndTheNextStepSkipped) {
    WriteCatalogue();
    Touch(programDir.path() + "/Keysta32.OCX");
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load()) << "the program runs on";
    const QStringList texts = NonReminderTexts(script);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("(called 'MSMAPI32.OCX')"));
    EXPECT_TRUE(texts[0].contains("should now be found at '" + programDir.path() + "/MSMAPI32.OCX'"));
    EXPECT_FALSE(QFile::exists(componentsDir.path() + "/Keysta32.OCX"))
        << "Keysta32.OCX is not looked at in that run";
}

TEST_F(StartupTest, KeystateMissingEverywhereIsToldAfterTheMailComponentIsCopied) {
    WriteCatalogue();
    // The lower-case name still matches, and the copy appears under the upper-case name.
    Touch(programDir.path() + "/msmapi32.ocx");  // names match without regard to case
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load());
    const QStringList texts = NonReminderTexts(script);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("This version of Lookwise can automatically set your capslock"));
    EXPECT_TRUE(QFile::exists(componentsDir.path() + "/MSMAPI32.OCX"));
}

TEST_F(StartupTest, FailedComponentCopyIsAStartupErrorAtItsStep) {
    WriteCatalogue();
    Touch(programDir.path() + "/MSMAPI32.OCX");
    // A folder where the copy must go: no file of that name, and nothing can be copied there.
    ASSERT_TRUE(QDir(componentsDir.path()).mkdir("MSMAPI32.OCX"));
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    EXPECT_FALSE(frame.Form_Load());
    const QStringList texts = NonReminderTexts(script);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "Encountered error # 75 (Path/File access error) while at step 14.2 in the "
                        "MDILookwise.MDIForm_Load procedure.  Please inform Kelbrook so they may "
                        "take steps to correct.");
    EXPECT_EQ(texts[1], kTerminate);
}

TEST_F(StartupTest, ExitButtonEndsTheProgramAtOnce) {
    WriteCatalogue();
    ProvideComponents();
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load());
    // Button 7 ends the program with code 0.
    frame.cmdBarBttn[7]->click();
    EXPECT_EQ(endedWith, 0);
}

TEST_F(StartupTest, CatalogueFileMissingLaterIsToldOnEveryOpen) {
    WriteCatalogue();
    ProvideComponents();
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load());
    // With the catalogue closed, the next open has to find the files on disk again.
    lw::CloseCatalogue();
    ASSERT_TRUE(QFile::remove(programDir.filePath("Parts")));
    // Start-up messages are cleared, leaving only those from the two opens.
    script->shown.clear();
    // Two opens, two messages: the missing file is reported on every open, not only the first.
    EXPECT_FALSE(lw::OpenPartsLookupFiles());
    EXPECT_FALSE(lw::OpenPartsLookupFiles());
    ASSERT_EQ(script.Titles(), QStringList({"File Missing", "File Missing"}));
    EXPECT_TRUE(script.Texts()[0].startsWith("Unable to locate the file '" + programDir.path() + "/Parts'."));
    EXPECT_TRUE(script.Texts()[0].endsWith("This is essential for Lookwise operation."));
}

}  // namespace
