// Installing a downloaded update: what the user is told, the hand-over file on disk, which real
// process is started (scripts stand in for the updater and the update and log that they ran),
// and whether the program ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>

#include "frame/ModLookwise.h"
#include "shared/ErrorReporter.h"
#include "shared/StartupContext.h"
#include "shared/frmOptions.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"
#include "support/UpdateFixtures.h"
#include "update/UpdateInstall.h"

using lwtest::ReadAll;
using lwtest::WriteAll;

namespace {

// Every expected step-2 text is kClosing, a blank line, one unzip instruction, a blank line, and a
// closing instruction (kRestartByUpdater or kRestartYourself).
const QString kClosing =
    "Lookwise will now close itself, so Windows will permit replacement of the program file.  "
    "Simultaneously, it will open the Lookwise Self-Extractor.";
const QString kStandard =
    "When that appears (and IF your installation is a standard one), just hit 'Enter' on your "
    "keyboard to 'Unzip' the update.";
const QString kPlainEnter =
    "When that appears, please 'Enter' on your keyboard (to 'Unzip' the update).";
const QString kRestartByUpdater =
    "After unzipping, please hit 'Enter' again to close the Lookwise Self-Extractor utility, and "
    "re-start Lookwise.";
const QString kRestartYourself = "Then, you can re-start Lookwise.";
const QString kStepTitle = "Updating Lookwise, Step 2";

// The instruction used when the folder to unzip to differs from the update's default: from is the
// default and to is the target.
QString ChangeIt(const QString& from, const QString& to) {
    return "In your case, the default 'Unzip To' path is NOT what's needed.  Prior to Unzipping, "
           "YOU'LL NEED TO CHANGE IT, as follows:\n\n     from \"" +
           from + "\" to \"" + to + "\"";
}

// Signed uses the development key. Tampered is signed, then changed afterwards. Unsigned has no
// signature. Stranger is signed with a newly made key.
enum class Kind { Signed, Tampered, Unsigned, Stranger };

class InstallStep : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipped without the minisign tool or the development secret key, since signing needs
        // both.
        if (!lwtest::HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
        if (lwtest::DevSecretKey().isEmpty()) GTEST_SKIP() << lwtest::kNoDevKey;
        // The folder has a space, a non-ASCII letter and a closing slash, so paths are tested in
        // those forms. lw::SetContextPaths makes it the program's folder.
        folder = sandbox.Program() + "/Look wise Prögramme/";
        ASSERT_TRUE(QDir().mkpath(folder));
        lw::SetContextPaths(folder);
        log = folder + "run.log";
    }

    void PutUpdate(Kind kind = Kind::Signed) {
        // The script appends its working directory to run.log, so the log shows both that it ran
        // and where it ran.
        const QByteArray body = lwtest::Script("echo \"update ran in $(pwd)\" >> run.log");
        const QString path = folder + "LwUpdate.Exe";
        if (kind == Kind::Unsigned) {
            ASSERT_TRUE(WriteAll(path, body));
        } else if (kind == Kind::Stranger) {
            auto key = lwtest::MakeKeyPair(sandbox.Program(), "stranger");
            ASSERT_TRUE(key);
            ASSERT_TRUE(lwtest::SignInto(body, key->secretFile, path));
        } else {
            ASSERT_TRUE(lwtest::SignInto(body, lwtest::DevSecretKey(), path));
        }
        if (kind == Kind::Tampered) {
            QByteArray bytes = ReadAll(path);
            // The change is made to bytes that were already signed, so the signature no longer
            // matches the content.
            bytes.replace("update ran", "update RAN");
            ASSERT_TRUE(WriteAll(path, bytes));
        }
        // As a download leaves it: not runnable.
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void PutUpdater(bool runnable = true) {
        const QString path = folder + "LookwiseUpdater";
        // The script logs its working directory and argument count, so a test can check how the
        // updater was started.
        ASSERT_TRUE(WriteAll(path, lwtest::Script("echo \"updater started in $(pwd) with $# "
                                                   "arguments\" >> run.log")));
        // Passing false leaves the updater without execute permission, so starting it fails.
        if (runnable) {
            ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
        }
    }

    // The log once it has a line, or empty after a short wait when nothing is expected.
    QStringList Log(bool expectSomething) {
        // Reads every 50 ms. When a line is expected it stops at the first non-empty read or gives
        // up after 10 s. Otherwise it always waits the full 600 ms, so a process started by
        // mistake still has time to write.
        QElapsedTimer t;
        t.start();
        QStringList lines;
        do {
            lines = QString::fromUtf8(ReadAll(log)).split('\n', Qt::SkipEmptyParts);
            if (!lines.isEmpty() && expectSomething) break;
            QThread::msleep(50);
        } while (t.elapsed() < (expectSomething ? 10000 : 600));
        return lines;
    }

    // Drops the closing slash, matching what the scripts print from $(pwd).
    QString Folder() const { return folder.chopped(1); }

    lwtest::ProgramSandbox sandbox;
    lwtest::PromptScript prompt;
    QString folder;
    QString log;
};

TEST_F(InstallStep, WithTheUpdaterItExplainsHandsOverStartsTheUpdaterAndEnds) {
    PutUpdate();
    PutUpdater();
    // The old hand-over is longer than the new one. The exact match below therefore also shows
    // none of its tail is left.
    ASSERT_TRUE(WriteAll(folder + "TrnsfrUpdtInfo.TXT", "an older hand-over, longer than the new one\r\n"));
    QString unzipTarget;
    lw::InstallDownloadedUpdate(unzipTarget, folder, lw::DefaultUnzipFolder());

    // The first install stores its unzip-to folder in unzipTarget.
    EXPECT_EQ(unzipTarget, folder);
    EXPECT_EQ(prompt.Titles(), QStringList{kStepTitle});
    EXPECT_EQ(prompt.Texts(),
              QStringList{kClosing + "\n\n" + ChangeIt(QDir::homePath() + "/Lookwise", folder) +
                          "\n\n" + kRestartByUpdater});
    EXPECT_EQ(ReadAll(folder + "TrnsfrUpdtInfo.TXT"),
              QFile::encodeName(folder + "Lookwise\r\n" + folder + "LwUpdate.Exe\r\n"));
    EXPECT_EQ(Log(true), QStringList{"updater started in " + Folder() + " with 0 arguments"});
    // The program ended with exit code 0 after handing over.
    EXPECT_EQ(sandbox.endedWith, 0);
}

TEST_F(InstallStep, TheUnzipInstructionFollowsTheFoldersAndTheFirstFolderStays) {
    struct Case {
        const char* what;
        QString unzipToPath;
        QString unzipDefault;
        QString instruction;
    } cases[] = {
        {"no folder: the update's own default", "", "", kStandard},
        {"the default itself", "/home/Counter/Lookwise", "/home/Counter/Lookwise", kPlainEnter},
        // Another case is another folder here, so it counts as a change and keeps its case.
        {"differs in case only", "/home/Counter/LookWise", "/home/Counter/Lookwise",
         ChangeIt("/home/Counter/Lookwise", "/home/Counter/LookWise")},
        {"the operative folder", folder, "/home/Counter/Lookwise",
         ChangeIt("/home/Counter/Lookwise", folder)},
        // The program lies in the update's default folder: told with its closing "/", it is
        // still that folder, and nothing needs changing.
        {"the operative folder that is the default", folder, Folder(), kPlainEnter},
        {"the default written another way", "/home/Counter/./Lookwise/", "/home/Counter/Lookwise",
         kPlainEnter},
        {"a link to the default", sandbox.Program() + "/link to program/", Folder(), kPlainEnter},
    };
    // The link points at the program folder written without its slash, for the "a link to the
    // default" case.
    ASSERT_TRUE(QFile::link(Folder(), sandbox.Program() + "/link to program"));
    PutUpdater();
    for (const Case& c : cases) {
        // A fresh update is put before each install.
        PutUpdate();
        prompt->shown.clear();
        QString unzipTarget;
        lw::InstallDownloadedUpdate(unzipTarget, c.unzipToPath, c.unzipDefault);
        // Each install tells the user once and no more.
        ASSERT_EQ(prompt->shown.size(), 1u) << c.what;
        EXPECT_EQ(prompt->shown[0].text, kClosing + "\n\n" + c.instruction + "\n\n" + kRestartByUpdater)
            << c.what;
    }

    // A second install in the same run names the folder of the first.
    PutUpdate();
    prompt->shown.clear();
    QString unzipTarget = "/srv/first folder/";
    // unzipTarget already holds a folder, so it wins over "/srv/second/" and is left unchanged.
    lw::InstallDownloadedUpdate(unzipTarget, "/srv/second/", "/home/Counter/Lookwise");
    EXPECT_EQ(unzipTarget, "/srv/first folder/");
    EXPECT_TRUE(prompt->shown[0].text.contains(ChangeIt("/home/Counter/Lookwise", "/srv/first folder/")));
}

// The folder the user is told the "Unzip To" box shows is the one the update itself will
// show: read from an update the maker signed, the build's default for anything else.
TEST_F(InstallStep, TheUnzipFolderNamedIsTheOneTheUpdateItselfOffers) {
    const QString update = folder + "LwUpdate.Exe";
    // A small tar holding one file, packed into each self-extractor built below.
    const QByteArray archive = lwtest::MakeTar({{"Models", lwtest::TarEntry::File, "m"}});
    auto stranger = lwtest::MakeKeyPair(sandbox.Program(), "stranger");
    ASSERT_TRUE(stranger);
    struct Case {
        const char* what;
        std::function<void()> put;
        QString offered;
    } cases[] = {
        {"the maker's default under home",
         [&] { ASSERT_TRUE(lwtest::MakeSfx(archive, "~/Counter Lookwise", lwtest::DevSecretKey(), update)); },
         QDir::homePath() + "/Counter Lookwise"},
        {"a whole path",
         [&] { ASSERT_TRUE(lwtest::MakeSfx(archive, "/opt/Lookwise Zähler", lwtest::DevSecretKey(), update)); },
         "/opt/Lookwise Zähler"},
        {"its folder changed after signing",
         [&] {
             ASSERT_TRUE(lwtest::MakeSfx(archive, "~/Counter Lookwise", lwtest::DevSecretKey(), update));
             QByteArray bytes = ReadAll(update);
             // The folder text is changed after signing, so the signature fails and the build
             // default is offered instead.
             bytes.replace("~/Counter Lookwise", "/tmp/Counter Lookwise");
             ASSERT_TRUE(WriteAll(update, bytes));
         },
         lw::DefaultUnzipFolder()},
        {"signed with another key",
         [&] { ASSERT_TRUE(lwtest::MakeSfx(archive, "/srv/elsewhere", stranger->secretFile, update)); },
         lw::DefaultUnzipFolder()},
        {"signed, but no self-extractor", [&] { PutUpdate(); }, lw::DefaultUnzipFolder()},
        {"missing", [&] { QFile::remove(update); }, lw::DefaultUnzipFolder()},
        {"a FIFO", [&] { QFile::remove(update); ASSERT_EQ(::mkfifo(QFile::encodeName(update).constData(), 0600), 0); },
         lw::DefaultUnzipFolder()},
    };
    for (const Case& c : cases) {
        // Each case starts with no update file in place.
        QFile::remove(update);
        c.put();
        EXPECT_EQ(lw::UnzipFolderProposedBy(update), c.offered) << c.what;
    }
}

TEST_F(InstallStep, WithoutTheUpdaterTheVerifiedUpdateItselfStartsAndNoHandOverIsLeft) {
    PutUpdate();
    QString unzipTarget;
    // No updater is present, so the verified update itself is started.
    lw::InstallDownloadedUpdate(unzipTarget, QString(), QString());
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->shown[0].text.endsWith("\n\n" + kRestartYourself));
    EXPECT_FALSE(QFileInfo::exists(folder + "TrnsfrUpdtInfo.TXT"));
    // The update ran in the program folder, even though PutUpdate left it without execute
    // permission.
    EXPECT_EQ(Log(true), QStringList{"update ran in " + Folder()});
    EXPECT_EQ(sandbox.endedWith, 0);
}

TEST_F(InstallStep, AMissingUpdateIsToldAndTheProgramGoesOn) {
    PutUpdater();
    QString unzipTarget;
    // The updater exists but no update was downloaded.
    lw::InstallDownloadedUpdate(unzipTarget, folder, "/home/Counter/Lookwise");
    EXPECT_EQ(prompt.Titles(), QStringList{"Update Anomaly"});
    EXPECT_EQ(prompt.Texts(), QStringList{"Inexplicably, the system is unable to find the '" + folder +
                                          "LwUpdate.Exe' as, presumably, should have just been "
                                          "downloaded.  Please consult with KelBrook."});
    EXPECT_FALSE(sandbox.endedWith.has_value());
    // Nothing was started, neither the updater nor any update.
    EXPECT_TRUE(Log(false).isEmpty());
    // The folder is remembered all the same.
    EXPECT_EQ(unzipTarget, folder);
}

TEST_F(InstallStep, AnUpdateThatFailsVerificationIsDeletedNeverRunAndTheProgramGoesOn) {
    struct Case {
        Kind kind;
        const char* reason;
    } cases[] = {
        {Kind::Tampered, "its content does not match the maker's signature"},
        {Kind::Unsigned, "it carries no signature"},
        {Kind::Stranger, "it was signed with another key"},
    };
    // Each kind is tried with and without the updater, so verification runs on both paths.
    for (bool withUpdater : {true, false}) {
        // Removes any updater left from the previous pass before deciding whether to put one.
        QFile::remove(folder + "LookwiseUpdater");
        if (withUpdater) PutUpdater();
        for (const Case& c : cases) {
            PutUpdate(c.kind);
            prompt->shown.clear();
            QString unzipTarget;
            lw::InstallDownloadedUpdate(unzipTarget, QString(), QString());
            // The step-2 explanation comes first, then the verification failure.
            ASSERT_EQ(prompt.Titles(), QStringList({kStepTitle, "Update Failed Verification"})) << c.reason;
            const QString told = prompt->shown[1].text;
            EXPECT_TRUE(told.startsWith("The downloaded update '" + folder + "LwUpdate.Exe' failed "
                                        "verification: " + c.reason))
                << told.toStdString();
            EXPECT_TRUE(told.contains("It has been deleted and will not be run"));
            // The failed update is gone and no hand-over was written for it.
            EXPECT_FALSE(QFileInfo::exists(folder + "LwUpdate.Exe"));
            EXPECT_FALSE(QFileInfo::exists(folder + "TrnsfrUpdtInfo.TXT"));
            EXPECT_FALSE(sandbox.endedWith.has_value());
        }
    }
    // Checked once after all six installs: none of them ran anything.
    EXPECT_TRUE(Log(false).isEmpty());
}

TEST_F(InstallStep, AFolderWhereTheUpdateShouldBeIsNeitherRunNorSaidToBeDeleted) {
    PutUpdater();
    // A directory stands where the update file should be.
    ASSERT_TRUE(QDir().mkpath(folder + "LwUpdate.Exe"));
    QString unzipTarget;
    lw::InstallDownloadedUpdate(unzipTarget, QString(), QString());
    ASSERT_EQ(prompt.Titles(), QStringList({kStepTitle, "Update Failed Verification"}));
    // The message says it will not be run but does not say it was deleted.
    EXPECT_TRUE(prompt->shown[1].text.contains("failed verification: it is not an ordinary file.  "
                                               "It will not be run, and Lookwise keeps running"))
        << prompt->shown[1].text.toStdString();
    EXPECT_FALSE(sandbox.endedWith.has_value());
    EXPECT_TRUE(Log(false).isEmpty());
}

TEST_F(InstallStep, AnUpdaterThatCannotStartGoesToTheErrorReporterAndTheProgramGoesOn) {
    std::vector<QString> pickers;
    // Records each text the error reporter offers for a choice and always answers 0.
    lw::SetSelectOptionHook([&](const QString& strng, const QString&) -> short {
        pickers.push_back(strng);
        return 0;
    });
    PutUpdate();
    // The updater cannot be executed, so starting it fails.
    PutUpdater(false);
    QString unzipTarget;
    lw::InstallDownloadedUpdate(unzipTarget, QString(), QString());
    // The hook is cleared straight after the install, before any assertion can end the test.
    lw::SetSelectOptionHook(nullptr);

    // The step text may appear in a prompt or in the reporter's choice, so both are searched
    // together.
    const QString all = prompt.Texts().join('\n') + QStringList(pickers.begin(), pickers.end()).join('\n');
    EXPECT_TRUE(all.contains("at step 6.2 in the frmInternetUpdater.CloseDownUpdateAndWaitForRestart "
                             "procedure"))
        << all.toStdString();
    EXPECT_FALSE(sandbox.endedWith.has_value());
    EXPECT_TRUE(Log(false).isEmpty());
}

}  // namespace
