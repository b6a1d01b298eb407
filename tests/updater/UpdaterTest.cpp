// LookwiseUpdater: its work with real processes (signed scripts stand in for the update and the
// program, and say in a log what ran and when), and the real executable, quietly offscreen and
// under Xvfb with its message answered by xdotool.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "support/UpdateFixtures.h"
#include "support/XServer.h"
#include "updater/frmLookwiseUpdater.h"

using lwtest::ReadAll;
using lwtest::WriteAll;

namespace {

// One message recorded from the updater's Say, in place of showing it.
struct Said {
    QString text;
    QString title;
    lwupdater::Icon icon;
};

// The kinds of LwUpdate.Exe that Prepare can place in the folder.
enum class Update { Missing, Signed, Tampered, Unsigned, SignedByStranger, SignedNotAProgram };
enum class Program { Present, Missing, NotRunnable };

// Each test gets a temporary program folder whose name holds a space and a non-ASCII letter, plus
// the run.log that both scripts append to. Tests are skipped without minisign or the development
// key.
class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        if (!lwtest::HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
        if (lwtest::DevSecretKey().isEmpty()) GTEST_SKIP() << lwtest::kNoDevKey;
        folder = dir.filePath("Look wise Prögramme");
        ASSERT_TRUE(QDir().mkpath(folder));
        log = folder + "/run.log";
    }

    // The update logs, waits a little (the user in the self-extractor), leaves a mark and exits
    // with the given code; the program logs whether the update had finished before it began.
    void Prepare(Update update, Program program, int updateExit = 0) {
        // The update logs its working folder, sleeps 0.4 s and then touches update-finished. The
        // program script checks for that mark, so "yes" in the log shows the updater waited for
        // the update to exit before starting the program.
        const QByteArray body = Script(QString("echo \"update ran in $(pwd)\" >> run.log\nsleep 0.4\n"
                                               "touch update-finished\nexit %1")
                                           .arg(updateExit));
        const QString updatePath = folder + "/LwUpdate.Exe";
        switch (update) {
            case Update::Missing: break;
            case Update::Signed:
                ASSERT_TRUE(lwtest::SignInto(body, lwtest::DevSecretKey(), updatePath));
                break;
            case Update::Tampered: {
                ASSERT_TRUE(lwtest::SignInto(body, lwtest::DevSecretKey(), updatePath));
                QByteArray bytes = ReadAll(updatePath);
                // The signed content is changed after signing, so the signature no longer matches
                // what is in the file.
                bytes.replace("sleep 0.4", "sleep 0.5");
                ASSERT_TRUE(WriteAll(updatePath, bytes));
                break;
            }
            // The file can be run but carries no signature. Only the signature check can refuse
            // it.
            case Update::Unsigned:
                ASSERT_TRUE(WriteAll(updatePath, body));
                ASSERT_TRUE(QFile::setPermissions(updatePath, QFile::permissions(updatePath) |
                                                                  QFileDevice::ExeOwner));
                break;
            // A valid signature from a key pair made on the spot, which is not the development
            // key.
            case Update::SignedByStranger: {
                auto key = lwtest::MakeKeyPair(dir.path(), "stranger");
                ASSERT_TRUE(key);
                ASSERT_TRUE(lwtest::SignInto(body, key->secretFile, updatePath));
                break;
            }
            // Correctly signed, but its 3000 bytes of 0x01 are no program. This is the one refused
            // case in which the file is kept.
            case Update::SignedNotAProgram:
                ASSERT_TRUE(lwtest::SignInto(QByteArray(3000, '\x01'), lwtest::DevSecretKey(), updatePath));
                break;
        }
        // Only the signed update loses its run permission, so the updater must restore it before
        // running the file.
        if (update == Update::Signed) {
            // It arrives as a download does: without the right to run.
            ASSERT_TRUE(QFile::setPermissions(updatePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        // NotRunnable writes the program script but never sets its run permission.
        if (program != Program::Missing) {
            ASSERT_TRUE(WriteAll(folder + "/Lookwise",
                                 Script("if [ -e update-finished ]; then f=yes; else f=no; fi\n"
                                        "echo \"program started in $(pwd), update finished: $f\" >> run.log")));
            if (program == Program::Present) {
                ASSERT_TRUE(QFile::setPermissions(folder + "/Lookwise",
                                                  QFile::permissions(folder + "/Lookwise") |
                                                      QFileDevice::ExeOwner));
            }
        }
    }

    static QByteArray Script(const QString& body) { return lwtest::Script(body); }

    // The log once it holds want lines, or after a short wait when fewer are expected.
    QStringList Log(int want) {
        QElapsedTimer t;
        t.start();
        QStringList lines;
        do {
            lines = QString::fromUtf8(ReadAll(log)).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= want && want > 0) break;
            QThread::msleep(50);
        } while (t.elapsed() < (want > 0 ? 10000 : 800));
        return lines;
    }

    // The real process hooks are used, with only Say replaced. RunUpdate finishes before the
    // recorded messages are returned.
    std::vector<Said> RunIt() {
        std::vector<Said> said;
        lwupdater::UpdaterOutside outside = lwupdater::RealOutside();
        outside.Say = [&](const QString& text, const QString& title, lwupdater::Icon icon) {
            said.push_back({text, title, icon});
        };
        lwupdater::RunUpdate(folder, outside);
        return said;
    }

    QTemporaryDir dir;
    QString folder;
    QString log;
};

TEST_F(Updater, RunsTheUpdateWaitsForItThenStartsTheProgramSayingNothing) {
    Prepare(Update::Signed, Program::Present);
    const auto said = RunIt();
    // The title is streamed only when the expectation fails, that is only when said holds an
    // entry.
    EXPECT_TRUE(said.empty()) << said.front().title.toStdString();
    EXPECT_EQ(Log(2), QStringList({"update ran in " + folder,
                                   "program started in " + folder + ", update finished: yes"}));
}

// Whatever the self-extractor ends with, the program starts again; only a complete unzip (exit
// code 0) uses the update up, any other ending leaves it for another try.
TEST_F(Updater, TheProgramRestartsWhateverTheUpdateEndsWithAndOnlyACompleteUnzipRemovesIt) {
    // Exit code 0 removes the update, while 1 and 2 keep it. In every case the program is started
    // again.
    const struct {
        int exit;
        bool kept;
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& c : cases) {
        // A fresh folder for each case clears the previous run.log and update-finished.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        Prepare(Update::Signed, Program::Present, c.exit);
        EXPECT_TRUE(RunIt().empty()) << c.exit;
        EXPECT_EQ(Log(2).size(), 2) << c.exit;
        EXPECT_EQ(QFileInfo::exists(folder + "/LwUpdate.Exe"), c.kept) << c.exit;
    }
}

TEST_F(Updater, WhatIsMissingOrUntrustedIsToldAndOnlyATrustedUpdateRuns) {
    const QString updatePath = folder + "/LwUpdate.Exe";
    const QString cantTitle = "Can't Update Lookwise with Presently Provided File";
    // All refused updates share this title and text, which quote the full path.
    const QString cantText = "It appears '" + updatePath +
                             "' is corrupt or incomplete, and therefore cannot be run.  We suggest "
                             "downloading again.";
    // No update ran here, so the program finds no update-finished mark.
    const QString started = "program started in " + folder + ", update finished: no";
    struct Case {
        const char* what;
        Update update;
        Program program;
        QString title;
        QString text;
        lwupdater::Icon icon;
        QStringList log;
        bool updateKept;
    } cases[] = {
        {"no update", Update::Missing, Program::Present, "Sorry, Update Failed",
         "Failed to find the needed '" + updatePath + "' file.", lwupdater::Icon::Exclamation,
         {started}, false},
        {"tampered", Update::Tampered, Program::Present, cantTitle, cantText,
         lwupdater::Icon::Information, {}, false},
        {"unsigned", Update::Unsigned, Program::Present, cantTitle, cantText,
         lwupdater::Icon::Information, {}, false},
        {"another key", Update::SignedByStranger, Program::Present, cantTitle, cantText,
         lwupdater::Icon::Information, {}, false},
        {"signed but no program", Update::SignedNotAProgram, Program::Present, cantTitle, cantText,
         lwupdater::Icon::Information, {}, true},
        {"no program to restart", Update::Signed, Program::Missing, "Sorry",
         "Failed to find the expected '" + folder +
             "/Lookwise' program file, as needed to automatically re-start Lookwise for you.",
         lwupdater::Icon::Information, {"update ran in " + folder}, false},
        {"program cannot run", Update::Signed, Program::NotRunnable, "LookwiseUpdater",
         "Encountered error # 70 (Permission denied) at step 10 while in the "
         "frmLookwiseUpdate.Form_Load procedure.",
         lwupdater::Icon::None, {"update ran in " + folder}, false},
    };
    for (const Case& c : cases) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        Prepare(c.update, c.program);
        const auto said = RunIt();
        ASSERT_EQ(said.size(), 1u) << c.what;
        EXPECT_EQ(said[0].title, c.title) << c.what;
        EXPECT_EQ(said[0].text, c.text) << c.what;
        EXPECT_EQ(said[0].icon, c.icon) << c.what;
        // For an empty expected log, Log(0) waits the full 0.8 s, so the check can show that
        // nothing ran.
        EXPECT_EQ(Log(static_cast<int>(c.log.size())), c.log) << c.what;
        // The missing, tampered, unsigned and stranger cases leave no LwUpdate.Exe behind. The
        // not-a-program case keeps it.
        EXPECT_EQ(QFileInfo::exists(updatePath), c.updateKept) << c.what;
    }
}

// The real executable, copied into the program folder as an installation has it.
TEST_F(Updater, TheRealUpdaterRunsQuietly) {
    Prepare(Update::Signed, Program::Present);
    ASSERT_TRUE(QFile::copy(lwtest::UpdaterProgram(), folder + "/LookwiseUpdater"));
    // The offscreen platform lets the real executable run without any display.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The process is started in the temporary directory, not the program folder. The log still
    // names the program folder as where both scripts ran.
    const lwtest::RunResult r = lwtest::Run(folder + "/LookwiseUpdater", {}, 30000, dir.path(), env);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Log(2), QStringList({"update ran in " + folder,
                                   "program started in " + folder + ", update finished: yes"}));
}

TEST_F(Updater, TheRealUpdaterRefusesATamperedUpdateOnScreen) {
    lwtest::XServer x;
    QString why;
    if (!x.Start(why)) GTEST_SKIP() << why.toStdString();
    Prepare(Update::Tampered, Program::Present);
    ASSERT_TRUE(QFile::copy(lwtest::UpdaterProgram(), folder + "/LookwiseUpdater"));

    QProcess updater;
    updater.setProcessEnvironment(x.Environment());
    updater.start(folder + "/LookwiseUpdater", {});
    ASSERT_TRUE(updater.waitForStarted(10000));
    // The window is found by its exact title, the same title the message in the fixture tests
    // uses.
    const QString box = x.WaitForWindow("^Can't Update Lookwise with Presently Provided File$");
    // A screenshot is kept in the temporary directory when no box appears.
    if (box.isEmpty()) x.Screenshot(dir.filePath("no-box.png"));
    ASSERT_FALSE(box.isEmpty()) << "no message appeared";
    // The tampered update is already deleted while the message is still on screen.
    EXPECT_FALSE(QFileInfo::exists(folder + "/LwUpdate.Exe"));
    // Return answers the message, after which the updater should exit with code 0.
    ASSERT_TRUE(x.Keys(box, {"Return"}));
    ASSERT_TRUE(updater.waitForFinished(15000));
    EXPECT_EQ(updater.exitCode(), 0);
    // The empty log shows that neither the update nor the program ran.
    EXPECT_TRUE(Log(0).isEmpty()) << Log(0).join('\n').toStdString();
}

}  // namespace
