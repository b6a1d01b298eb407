// An update as a user meets it, on a private X server, every key pressed with xdotool: the
// real programs in a program folder with a demo catalogue, a signed update built by the real
// make-update script holding a catalogue of another seed and a later date, lying where the
// download leaves it. The install step is started as the update window starts it after a
// download; from there the real Lookwise install step, LookwiseUpdater, the self-extractor and
// the restarted Lookwise carry on as separate processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/UpdateFixtures.h"
#include "support/XServer.h"

using lwtest::ReadAll;
using lwtest::WriteAll;

namespace {

const QStringList kCatalogue = {"Models", "Parts", "Brands", "Types"};
constexpr long long kOldDate = 1709294400;  // 2024-03-01 12:00 UTC
constexpr long long kNewDate = 1748779200;  // 2025-06-01 12:00 UTC

class UpdateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!lwtest::HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
        if (lwtest::DevSecretKey().isEmpty()) GTEST_SKIP() << lwtest::kNoDevKey;
        QString why;
        if (!x.Start(why)) GTEST_SKIP() << why.toStdString();

        home = root.filePath("home");
        program = root.filePath("Counter Lookwise");
        release = root.filePath("release");
        for (const QString& d : {home, program, release}) ASSERT_TRUE(QDir().mkpath(d));
        // A quiet start: components in place and the screen reminders used up.
        const QString components = home + "/.local/share/Lookwise/components";
        ASSERT_TRUE(QDir().mkpath(components));
        ASSERT_TRUE(WriteAll(components + "/MSMAPI32.OCX", "component"));
        ASSERT_TRUE(WriteAll(components + "/Keysta32.OCX", "component"));
        ASSERT_TRUE(WriteAll(program + "/ScrnMsgCnt", "5\r\n"));

        Demo(program, "1", kOldDate);
        Demo(release, "2", kNewDate);
        for (const QString& d : {program, release}) {
            ASSERT_TRUE(QFile::copy(lwtest::LookwiseProgram(), d + "/Lookwise"));
            ASSERT_TRUE(QFile::copy(lwtest::UpdaterProgram(), d + "/LookwiseUpdater"));
        }
        ASSERT_NE(ReadAll(program + "/Models"), ReadAll(release + "/Models"));

        const QString built = root.filePath("LwUpdate.Exe");
        const lwtest::RunResult made =
            lwtest::Run(lwtest::MakeUpdateScript(), {release, built, "--key", lwtest::DevSecretKey(),
                                                     "--default-dir", "~/Lookwise", "--sfx",
                                                     lwtest::LwsfxProgram()});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // Where and how the download leaves it.
        ASSERT_TRUE(QFile::copy(built, program + "/LwUpdate.Exe"));
        ASSERT_TRUE(QFile::setPermissions(program + "/LwUpdate.Exe",
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        env = x.Environment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        QDir().mkpath(root.filePath("runtime"));
        QFile::setPermissions(root.filePath("runtime"), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
    }

    void TearDown() override {
        // The restarted Lookwise was started by the updater, which this test started.
        if (restartedPid > 0 && !Gone(restartedPid)) {
            ::kill(static_cast<pid_t>(restartedPid), SIGTERM);
            QThread::msleep(300);
            ::kill(static_cast<pid_t>(restartedPid), SIGKILL);
        }
    }

    void Demo(const QString& folder, const QString& seed, long long date) {
        const lwtest::RunResult r = lwtest::Run(
            lwtest::LwcatProgram(), {"demo", folder, "--models", "400", "--parts", "400", "--seed", seed});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& f : kCatalogue) ASSERT_TRUE(lwtest::SetModified(folder + "/" + f, date));
    }

    void Shot(const QString& name) {
        const QString to = qEnvironmentVariable("LW_TEST_SHOTS");
        if (!to.isEmpty()) x.Screenshot(to + "/" + name + ".png");
    }

    QString FailShot(const QString& name) {
        const QString path = root.filePath(name + ".png");
        x.Screenshot(path);
        const QString keep = qEnvironmentVariable("LW_TEST_SHOTS");
        if (!keep.isEmpty()) QFile::copy(path, keep + "/" + name + ".png");
        return name;
    }

    bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs) return false;
            QThread::msleep(100);
        }
        return true;
    }

    // Ended: no such process, or one only waiting to be reaped by whoever adopted it.
    static bool Gone(qint64 pid) {
        const QByteArray stat = ReadAll(QString("/proc/%1/stat").arg(pid));
        if (stat.isEmpty()) return true;
        const int close = stat.lastIndexOf(')');
        return close > 0 && stat.mid(close + 2, 1) == "Z";
    }

    std::map<QString, QByteArray> Catalogue(const QString& folder) {
        std::map<QString, QByteArray> files;
        for (const QString& f : kCatalogue) files[f] = ReadAll(folder + "/" + f);
        return files;
    }

    lwtest::XServer x;
    QTemporaryDir root;
    QString home, program, release;
    QProcessEnvironment env;
    qint64 restartedPid = 0;
};

TEST_F(UpdateEndToEnd, EnterUnpacksEnterClosesAndLookwiseStartsAgainOnTheNewCatalogue) {
    QProcess install;
    install.setProcessEnvironment(env);
    install.start(lwtest::InstallTriggerProgram(), {program});
    ASSERT_TRUE(install.waitForStarted(10000));

    const QString step2 = x.WaitForWindow("^Updating Lookwise, Step 2$");
    ASSERT_FALSE(step2.isEmpty()) << FailShot("no-step-2").toStdString();
    Shot("1-step-2");
    ASSERT_TRUE(x.Keys(step2, {"Return"}));
    ASSERT_TRUE(install.waitForFinished(15000));
    EXPECT_EQ(install.exitCode(), 0) << "the program did not end";
    const QString told = QString::fromUtf8(install.readAllStandardOutput());
    EXPECT_TRUE(told.contains("from \"" + home + "/Lookwise\" to \"" + program + "/\"")) << told.toStdString();
    EXPECT_EQ(ReadAll(program + "/TrnsfrUpdtInfo.TXT"),
              QFile::encodeName(program + "/Lookwise\r\n" + program + "/LwUpdate.Exe\r\n"));

    // The updater runs the self-extractor; the user changes the folder as told, then Enter.
    const QString sfx = x.WaitForWindow("^Lookwise Self-Extractor$");
    ASSERT_FALSE(sfx.isEmpty()) << FailShot("no-self-extractor").toStdString();
    Shot("2-self-extractor");
    ASSERT_TRUE(x.Keys(sfx, {"alt+t", "ctrl+a"}));
    ASSERT_TRUE(x.Type(sfx, program + "/"));
    ASSERT_TRUE(x.Keys(sfx, {"Return"}));
    const auto expected = Catalogue(release);
    EXPECT_TRUE(WaitFor([&] { return Catalogue(program) == expected; }, 20000))
        << FailShot("not-unpacked").toStdString();
    QThread::msleep(300);
    Shot("3-unzipped");
    ASSERT_TRUE(x.Keys(sfx, {"Return"}));
    EXPECT_TRUE(x.WaitUntilGone("^Lookwise Self-Extractor$")) << FailShot("not-closed").toStdString();

    // Lookwise again, the new program from the program folder, on the new catalogue.
    const QString frame = x.WaitForWindow("^Lookwise( - .*)?$");
    ASSERT_FALSE(frame.isEmpty()) << FailShot("no-restart").toStdString();
    restartedPid = x.WindowPid(frame);
    ASSERT_GT(restartedPid, 0);
    EXPECT_EQ(QFileInfo(QString("/proc/%1/exe").arg(restartedPid)).symLinkTarget(),
              program + "/Lookwise");
    QThread::msleep(500);
    Shot("4-restarted");
    EXPECT_EQ(Catalogue(program), expected);
    EXPECT_EQ(QFileInfo(program + "/Models").lastModified().toSecsSinceEpoch(), kNewDate);
    EXPECT_FALSE(QFileInfo::exists(home + "/Lookwise")) << "unpacked into the default folder";
    for (const QString& name : QDir(program).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(".lwsfx-")) << "left behind: " << name.toStdString();

    // The user ends it with the toolbar's Exit button (designed at 5010, 45 twips, 555 x 510).
    ASSERT_EQ(x.Xdo({"mousemove", "--window", frame, "352", "20"}).exitCode, 0);
    ASSERT_EQ(x.Xdo({"click", "1"}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return Gone(restartedPid); }, 10000)) << FailShot("not-ended").toStdString();
}

TEST_F(UpdateEndToEnd, ATamperedUpdateUnpacksNothingAndTheMessageSaysWhy) {
    QByteArray bytes = ReadAll(program + "/LwUpdate.Exe");
    const qint64 at = QFileInfo(lwtest::LwsfxProgram()).size() + 300;  // inside the archive
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    ASSERT_TRUE(WriteAll(program + "/LwUpdate.Exe", bytes));
    const auto before = lwtest::Snapshot(program);

    QProcess install;
    install.setProcessEnvironment(env);
    install.start(lwtest::InstallTriggerProgram(), {program, "standard"});
    ASSERT_TRUE(install.waitForStarted(10000));
    const QString step2 = x.WaitForWindow("^Updating Lookwise, Step 2$");
    ASSERT_FALSE(step2.isEmpty()) << FailShot("no-step-2").toStdString();
    ASSERT_TRUE(x.Keys(step2, {"Return"}));
    const QString refused = x.WaitForWindow("^Update Failed Verification$");
    ASSERT_FALSE(refused.isEmpty()) << FailShot("no-refusal").toStdString();
    Shot("5-refused");
    ASSERT_TRUE(x.Keys(refused, {"Return"}));
    ASSERT_TRUE(install.waitForFinished(15000));

    const QString told = QString::fromUtf8(install.readAllStandardOutput());
    EXPECT_EQ(install.exitCode(), 3) << "the program should have gone on running";
    EXPECT_TRUE(told.contains("failed verification: its content does not match the maker's "
                              "signature (it was altered or damaged)"))
        << told.toStdString();
    EXPECT_TRUE(x.WaitForWindow("^Lookwise Self-Extractor$", 1500).isEmpty());
    auto after = lwtest::Snapshot(program);
    EXPECT_EQ(after.count("LwUpdate.Exe"), 0u);
    after["LwUpdate.Exe"] = before.at("LwUpdate.Exe");
    EXPECT_EQ(after, before);
}

}  // namespace
