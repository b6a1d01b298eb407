// An update as a user meets it, from the Update button to the new catalogue, on a private X
// server with every key and click given by xdotool:
//
//  - a program folder holding the real Lookwise and LookwiseUpdater beside a demo catalogue,
//    either where the update unzips by default (a standard installation: Enter, Enter) or
//    elsewhere (the user changes the folder as told), its path with a blank and a non-ASCII
//    letter either way;
//  - the maker's site, a real HTTP server on 127.0.0.1 behind an HTTP Basic login, offering the
//    date tag and a signed update that the real make-update script built from a catalogue of
//    another seed and a later date;
//  - the login typed into the About window and kept in a real keyring (gnome-keyring on a
//    private session bus);
//  - the maker and the user on opposite sides of UTC, as a catalogue shipped across time zones
//    meets its users.
//
// What the program shows is read back from the screen: screenshots, the text in them read by
// OCR (the About window's data date, the messages), window titles by xdotool; what lands on
// disk is compared byte for byte.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>

#include "support/HttpTestServer.h"
#include "support/PrivateDesktopSession.h"
#include "support/ScreenText.h"
#include "support/UpdateFixtures.h"
#include "support/XServer.h"
#include "update/ClassicDates.h"

using lwtest::ReadAll;
using lwtest::WriteAll;

namespace {

const QStringList kCatalogue = {"Models", "Parts", "Brands", "Types"};
const char kUser[] = "shop42";
const char kPassword[] = "s3cret \"pw\" ü";
// The maker builds nine hours east of UTC, the counter works seven hours west of it.
const char kMakerZone[] = "<+09>-9";
const char kUserZone[] = "<-07>7";

// The toolbar's buttons, designed in twips (15 to a pixel) from the frame's top left: Update at
// 2250 and Exit at 5010, each 555 wide, 45 down and 510 high. Their centres in pixels:
const QStringList kUpdateButton = {"168", "20"};
const QStringList kExitButton = {"352", "20"};
// lblClientID, the About window's bordered "Created by Kelbrook" label: 3795 x 555 twips.
const QSize kDataLabel(3795 / 15, 555 / 15);

qint64 UtcTime(const QDate& day, int hour) { return QDateTime(day, QTime(hour, 0), Qt::UTC).toSecsSinceEpoch(); }

struct Installation {
    const char* name;
    bool standard;  // the program lies in ~/Lookwise, the folder the update offers
};
void PrintTo(const Installation& i, std::ostream* os) { *os << i.name; }

class UpdateRun : public ::testing::Test {
protected:
    UpdateRun(bool standardInstallation, bool tamperedOnTheWay)
        : standard(standardInstallation), tampered(tamperedOnTheWay) {}

    void SetUp() override {
        if (!lwtest::HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
        // The programs trust only the key they were built with; this build made that pair with
        // minisign -G and signs with its secret half here.
        if (lwtest::DevSecretKey().isEmpty()) GTEST_SKIP() << lwtest::kNoDevKey;
        QString why;
        if (!lwtest::HaveOcr(why)) GTEST_SKIP() << why.toStdString();
        if (!lwtest::HaveProgram("xclip")) GTEST_SKIP() << "xclip (to read a typed folder back) is not installed";
        session = std::make_unique<lwtest::PrivateDesktopSession>(lwtest::PrivateDesktopSession::Keyring::Unlocked);
        if (!session->Problem().isEmpty()) GTEST_SKIP() << session->Problem().toStdString();
        if (!x.Start(why)) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(root.isValid());

        home = root.filePath(standard ? "Zähler Heim" : "home");
        program = standard ? home + "/Lookwise" : root.filePath("Zähler Lookwise");
        release = root.filePath("release");
        for (const QString& d : {home, program, release}) ASSERT_TRUE(QDir().mkpath(d));
        // A quiet start: components in place and the screen reminders used up.
        const QString components = home + "/.local/share/Lookwise/components";
        ASSERT_TRUE(QDir().mkpath(components));
        ASSERT_TRUE(WriteAll(components + "/MSMAPI32.OCX", "component"));
        ASSERT_TRUE(WriteAll(components + "/Keysta32.OCX", "component"));
        ASSERT_TRUE(WriteAll(program + "/ScrnMsgCnt", "5\r\n"));

        // Recent dates, so no reminder about old data comes up while the test runs. The new
        // catalogue was written just after the maker's midnight: the day before, in UTC and
        // for the user.
        oldDay = QDate::currentDate().addDays(-40);
        newDay = QDate::currentDate().addDays(-3);
        Demo(program, "1", UtcTime(oldDay, 12));
        Demo(release, "2", UtcTime(newDay.addDays(-1), 16));  // 01:00 at the maker's
        for (const QString& d : {program, release}) {
            ASSERT_TRUE(QFile::copy(lwtest::LookwiseProgram(), d + "/Lookwise"));
            ASSERT_TRUE(QFile::copy(lwtest::UpdaterProgram(), d + "/LookwiseUpdater"));
        }
        ASSERT_NE(ReadAll(program + "/Models"), ReadAll(release + "/Models"));

        // The maker publishes the update and its date tag.
        const QString published = root.filePath("published");
        ASSERT_TRUE(QDir().mkpath(published));
        QProcessEnvironment makers = QProcessEnvironment::systemEnvironment();
        makers.insert("TZ", kMakerZone);
        const lwtest::RunResult made = lwtest::Run(
            lwtest::MakeUpdateScript(),
            {release, published + "/LwUpdate.exe", "--key", lwtest::DevSecretKey(), "--default-dir",
             "~/Lookwise", "--sfx", lwtest::LwsfxProgram()},
            120000, QString(), makers);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        tag = ReadAll(published + "/DateTagForLwUpdate.htm").toStdString();
        update = ReadAll(published + "/LwUpdate.exe").toStdString();
        ASSERT_EQ(tag.substr(0, tag.find(',')), newDay.toString("MM/dd/yyyy").toStdString());
        if (tampered) {
            // One byte of the archive changed on its way to the user.
            const auto at = static_cast<std::size_t>(QFileInfo(lwtest::LwsfxProgram()).size()) + 300;
            update[at] = static_cast<char>(update[at] ^ 0x20);
        }

        const std::string login = "Basic " + QByteArray(kUser).append(':').append(kPassword).toBase64().toStdString();
        auto guarded = [login](std::function<std::string()> body) {
            return [login, body](const httplib::Request& req, httplib::Response& res) {
                if (req.get_header_value("Authorization") != login) {
                    res.status = 401;
                    res.set_header("WWW-Authenticate", "Basic realm=\"KelBrook\"");
                    res.set_content("<html><title>401 Authorization Required</title></html>", "text/html");
                    return;
                }
                res.set_content(body(), "application/octet-stream");
            };
        };
        maker.Routes().Get("/DateTagForLwUpdate.htm", guarded([this] { return tag; }));
        maker.Routes().Get("/downloads/LW/LwUpdate.exe", guarded([this] { return update; }));
        ASSERT_TRUE(maker.Start());
        ASSERT_TRUE(distributor.Start());
        makerLogin = login;

        env = x.Environment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("TZ", kUserZone);
        env.insert("LW_UPDATE_SITES", maker.Base().toString() + "|" + distributor.Base().toString());
    }

    void TearDown() override {
        // The restarted Lookwise was started by the updater, which this test's Lookwise started.
        if (restartedPid > 0 && !Gone(restartedPid)) {
            ::kill(static_cast<pid_t>(restartedPid), SIGTERM);
            WaitFor([&] { return Gone(restartedPid); }, 3000);
            if (!Gone(restartedPid)) ::kill(static_cast<pid_t>(restartedPid), SIGKILL);
        }
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }

    void Demo(const QString& folder, const QString& seed, qint64 time) {
        const lwtest::RunResult r = lwtest::Run(
            lwtest::LwcatProgram(), {"demo", folder, "--models", "400", "--parts", "400", "--seed", seed});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& f : kCatalogue) ASSERT_TRUE(lwtest::SetModified(folder + "/" + f, time));
    }

    // LW_TEST_SHOTS=folder keeps a screenshot of each step there.
    void Shot(const QString& name) {
        const QString to = qEnvironmentVariable("LW_TEST_SHOTS");
        if (!to.isEmpty()) x.Screenshot(to + "/" + name + ".png");
    }

    std::string FailShot(const QString& name) {
        const QString path = root.filePath(name + ".png");
        x.Screenshot(path);
        const QString keep = qEnvironmentVariable("LW_TEST_SHOTS");
        if (!keep.isEmpty()) QFile::copy(path, keep + "/" + name + ".png");
        return "screenshot: " + path.toStdString();
    }

    static bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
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

    QString Settings(const QString& key) {
        return QSettings(home + "/.config/Lookwise/Lookwise.ini", QSettings::IniFormat).value(key).toString();
    }

    // The frame of the running Lookwise, once it shows.
    QString Frame() { return x.WaitForWindow("^Lookwise - "); }

    // Alt-I, then the About window's data date as the screen shows it ("" when the window did
    // not come up in time).
    QString DataDateOnScreen(const QString& frame) {
        if (!x.Keys(frame, {"alt+i"})) return QString();
        QString shown;
        WaitFor([&] {
            const QImage screen = x.Capture();
            for (const QRect& box : lwtest::OutlinedBoxes(screen, kDataLabel - QSize(8, 8), kDataLabel + QSize(8, 8))) {
                const QString text = lwtest::Plain(lwtest::ReadText(screen, box.adjusted(2, 2, -2, -2), 7));
                if (text.startsWith("created by kelbrook")) {
                    shown = text;
                    return true;
                }
            }
            return false;
        }, 20000);
        return shown;
    }

    static QString Told(const QDate& day) { return "created by kelbrook " + lw::ShortDate(day) + "."; }

    // Types the folder into the self-extractor's "Unzip To" box, as told, and reads it back
    // through the clipboard (Ctrl+A, Ctrl+C); a user whose keys went astray types it again.
    bool TypeFolder(const QString& sfx, const QString& folder) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!x.Keys(sfx, {"alt+t", "ctrl+a"}) || !x.Type(sfx, folder) || !x.Keys(sfx, {"ctrl+a", "ctrl+c"}))
                return false;
            if (x.Clipboard() == folder) return true;
        }
        return false;
    }

    // What a message box says, read from its pixels.
    QString Says(const QString& box) { return lwtest::Plain(lwtest::ReadText(x.Capture(box))); }

    // Starts Lookwise as the user does and, in its About window, reads the data date and
    // types the web-site login (Esc closes the window and keeps what was typed).
    void StartAndStoreLogin() {
        first.setProcessEnvironment(env);
        // Into the test's log, never into a pipe nobody empties while the user clicks.
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.setWorkingDirectory(home);
        first.start(program + "/Lookwise", {});
        ASSERT_TRUE(first.waitForStarted(10000));
        frame = Frame();
        ASSERT_FALSE(frame.isEmpty()) << "Lookwise never showed; " << FailShot("no-frame");
        Shot("1-started");

        EXPECT_EQ(DataDateOnScreen(frame), Told(oldDay)) << FailShot("about-before");
        Shot("2-about-before");
        TypeLoginAndClose();
    }

    // Types the login into the open About window and closes it with Esc, which keeps what was
    // typed. The focus starts on the first check box; two Tabs reach the user name, and a Tab
    // selects a box's whole text, so typing replaces what a box held.
    void TypeLoginAndClose() {
        ASSERT_TRUE(x.Keys(frame, {"Tab", "Tab"}));
        ASSERT_TRUE(x.Type(frame, kUser));
        ASSERT_TRUE(x.Keys(frame, {"Tab"}));
        ASSERT_TRUE(x.Type(frame, QString::fromUtf8(kPassword)));
        Shot("3-login-typed");
        ASSERT_TRUE(x.Keys(frame, {"Escape"}));
        ASSERT_TRUE(WaitFor([&] { return Settings("Main/PasswordInKeyring") == "1"; }, 15000))
            << "the password did not reach the keyring; " << FailShot("no-login");
        EXPECT_EQ(Settings("Main/UserName"), kUser);
        EXPECT_EQ(Settings("Main/Password"), "") << "a password in clear";
    }

    // Whether the About window shows (its bordered data-date label is on the screen).
    bool AboutShowing() {
        return WaitFor([&] {
            return !lwtest::OutlinedBoxes(x.Capture(), kDataLabel - QSize(8, 8), kDataLabel + QSize(8, 8)).empty();
        }, 20000);
    }

    // The logins the maker's site was sent, decoded, for a failure message.
    std::string LoginsSent() {
        std::string all;
        for (const auto& r : maker.Requests())
            all += r.path + " " + QByteArray::fromBase64(QByteArray::fromStdString(r.authorization).mid(6))
                                      .toStdString() + "; ";
        return "the site was sent: " + all;
    }

    // Update, "Yes" to the offer, and OK to the explanation once the download is in.
    void UpdateAndConfirm() {
        // Keys typed on a loaded machine can go astray, as a hurried user's do: the site then
        // refuses the login, the program says so and opens the About window, and the user
        // types the login again and presses Update again.
        QString offer;
        for (int attempt = 0; attempt < 3 && offer.isEmpty(); ++attempt) {
            ASSERT_EQ(x.Xdo(QStringList{"mousemove", "--window", frame} + kUpdateButton + QStringList{"click", "1"})
                          .exitCode,
                      0);
            const QString box = x.WaitForWindow("^(Main System Update Ready|Update Authentication Failed)$");
            ASSERT_FALSE(box.isEmpty()) << LoginsSent() << FailShot("no-offer");
            if (x.Xdo({"getwindowname", box}).out.trimmed() == "Main System Update Ready") {
                offer = box;
                break;
            }
            ++refusedLogins;
            ASSERT_TRUE(x.Keys(box, {"Return"}));
            ASSERT_TRUE(AboutShowing()) << FailShot("no-about-after-refusal");
            TypeLoginAndClose();
        }
        ASSERT_FALSE(offer.isEmpty()) << "the login was refused three times; " << LoginsSent() << FailShot("no-offer");
        Shot("4-offer");
        ASSERT_TRUE(x.Keys(offer, {"Return"}));  // Yes is the default
        step2 = x.WaitForWindow("^Updating Lookwise, Step 2$");
        ASSERT_FALSE(step2.isEmpty()) << FailShot("no-step-2");
        Shot("5-step-2");
    }

    const bool standard;
    const bool tampered;
    std::unique_ptr<lwtest::PrivateDesktopSession> session;
    lwtest::XServer x;
    QTemporaryDir root;
    QString home, program, release;
    QDate oldDay, newDay;
    std::string tag, update, makerLogin;
    lwtest::HttpTestServer maker, distributor;
    QProcessEnvironment env;
    QProcess first;
    QString frame, step2;
    qint64 restartedPid = 0;
    std::size_t refusedLogins = 0;  // logins mistyped on the way, refused by the site
};

class UpdateEndToEnd : public UpdateRun, public ::testing::WithParamInterface<Installation> {
protected:
    UpdateEndToEnd() : UpdateRun(GetParam().standard, false) {}
};

class TamperedUpdate : public UpdateRun {
protected:
    TamperedUpdate() : UpdateRun(false, true) {}
};

TEST_P(UpdateEndToEnd, FromTheUpdateButtonToLookwiseAgainOnTheNewCatalogue) {
    StartAndStoreLogin();
    UpdateAndConfirm();
    // Where the program lies decides what the user is told to do in the self-extractor.
    const QString instruction = Says(step2);
    if (standard)
        EXPECT_TRUE(instruction.contains("when that appears, please 'enter' on your keyboard (to 'unzip' the update)."))
            << instruction.toStdString();
    else
        EXPECT_TRUE(instruction.contains("you'll need to change it, as follows:")) << instruction.toStdString();
    ASSERT_TRUE(x.Keys(step2, {"Return"}));
    ASSERT_TRUE(first.waitForFinished(15000)) << "Lookwise did not end; " << FailShot("not-ended");
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(ReadAll(program + "/TrnsfrUpdtInfo.TXT"),
              QFile::encodeName(program + "/Lookwise\r\n" + program + "/LwUpdate.Exe\r\n"));

    const QString sfx = x.WaitForWindow("^Lookwise Self-Extractor$");
    ASSERT_FALSE(sfx.isEmpty()) << FailShot("no-self-extractor");
    Shot("6-self-extractor");
    if (!standard) {
        ASSERT_TRUE(TypeFolder(sfx, program + "/")) << FailShot("folder-not-typed");
    }
    ASSERT_TRUE(x.Keys(sfx, {"Return"}));
    const auto expected = Catalogue(release);
    ASSERT_TRUE(WaitFor([&] { return Catalogue(program) == expected; }, 30000)) << FailShot("not-unpacked");
    EXPECT_TRUE(Says(sfx).contains("unzipped successfully into")) << FailShot("unzip-text");
    Shot("7-unzipped");
    ASSERT_TRUE(x.Keys(sfx, {"Return"}));
    EXPECT_TRUE(x.WaitUntilGone("^Lookwise Self-Extractor$")) << FailShot("sfx-not-closed");

    // Lookwise again: the program in the program's folder, on the new catalogue.
    frame = Frame();
    ASSERT_FALSE(frame.isEmpty()) << "Lookwise did not start again; " << FailShot("no-restart");
    restartedPid = x.WindowPid(frame);
    ASSERT_GT(restartedPid, 0);
    EXPECT_EQ(QFileInfo(QString("/proc/%1/exe").arg(restartedPid)).symLinkTarget(), program + "/Lookwise");
    EXPECT_EQ(DataDateOnScreen(frame), Told(newDay)) << FailShot("about-after");
    Shot("8-about-after");
    ASSERT_TRUE(x.Keys(frame, {"Escape"}));

    // Asked again, the maker has nothing newer: the catalogue's date is the tag's day for this
    // user too, seven hours west of UTC while the maker is nine hours east.
    ASSERT_EQ(x.Xdo(QStringList{"mousemove", "--window", frame} + kUpdateButton + QStringList{"click", "1"}).exitCode,
              0);
    const QString nothing = x.WaitForWindow("^No new data available$");
    EXPECT_FALSE(nothing.isEmpty()) << FailShot("offered-again");
    Shot("9-nothing-newer");
    if (!nothing.isEmpty()) {
        ASSERT_TRUE(x.Keys(nothing, {"Return"}));
    }

    // The user ends it with the toolbar's Exit button.
    ASSERT_EQ(x.Xdo(QStringList{"mousemove", "--window", frame} + kExitButton + QStringList{"click", "1"}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return Gone(restartedPid); }, 10000)) << FailShot("not-exited");

    EXPECT_EQ(Catalogue(program), expected);
    EXPECT_EQ(QFileInfo(program + "/Models").lastModified().toSecsSinceEpoch(), UtcTime(newDay, 11));
    EXPECT_FALSE(QFileInfo::exists(program + "/LwUpdate.Exe")) << "the applied update was left behind";
    if (!standard) {
        EXPECT_FALSE(QFileInfo::exists(home + "/Lookwise")) << "unzipped into the default folder";
    }
    for (const QString& name : QDir(program).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(".lwsfx-") || name.startsWith("LwUpdate.Exe.")) << "left behind: "
                                                                                      << name.toStdString();
    // Every request went to the maker with the login the keyring kept (after a date tag asked
    // with each mistyped one); none to the distributor.
    const auto seen = maker.Requests();
    ASSERT_EQ(seen.size(), 3u + refusedLogins) << LoginsSent();
    for (std::size_t i = 0; i < refusedLogins; ++i) {
        EXPECT_EQ(seen[i].path, "/DateTagForLwUpdate.htm");
        EXPECT_NE(seen[i].authorization, makerLogin);
    }
    EXPECT_EQ(seen[refusedLogins].path, "/DateTagForLwUpdate.htm");
    EXPECT_EQ(seen[refusedLogins + 1].path, "/downloads/LW/LwUpdate.exe");
    EXPECT_EQ(seen[refusedLogins + 2].path, "/DateTagForLwUpdate.htm");
    for (std::size_t i = refusedLogins; i < seen.size(); ++i) EXPECT_EQ(seen[i].authorization, makerLogin) << seen[i].path;
    EXPECT_TRUE(distributor.Requests().empty());
}

TEST_F(TamperedUpdate, UnpacksNothingAndTheMessageSaysWhy) {
    const auto before = lwtest::Snapshot(program);

    StartAndStoreLogin();
    UpdateAndConfirm();
    ASSERT_TRUE(x.Keys(step2, {"Return"}));
    const QString refused = x.WaitForWindow("^Update Failed Verification$");
    ASSERT_FALSE(refused.isEmpty()) << FailShot("no-refusal");
    Shot("10-refused");
    const QString said = Says(refused);
    EXPECT_TRUE(said.contains("failed verification: its content does not match the maker's signature (it was "
                              "altered or damaged).")) << said.toStdString();
    EXPECT_TRUE(said.contains("it has been deleted and will not be run, and lookwise keeps running as it is."))
        << said.toStdString();
    ASSERT_TRUE(x.Keys(refused, {"Return"}));

    // Lookwise goes on, nothing unpacks, and the folder is as it was: the bad download is gone.
    EXPECT_TRUE(x.WaitForWindow("^Lookwise Self-Extractor$", 2000).isEmpty()) << FailShot("sfx-ran");
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lwtest::Snapshot(program), before);
    ASSERT_EQ(x.Xdo(QStringList{"mousemove", "--window", frame} + kExitButton + QStringList{"click", "1"}).exitCode, 0);
    EXPECT_TRUE(first.waitForFinished(10000)) << FailShot("not-exited");
}

INSTANTIATE_TEST_SUITE_P(, UpdateEndToEnd,
                         ::testing::Values(Installation{"Standard", true}, Installation{"Elsewhere", false}),
                         [](const ::testing::TestParamInfo<Installation>& i) { return std::string(i.param.name); });

}  // namespace
