// The real Lookwise executable on a virtual display, driven with xdotool as a user drives it:
// Update pressed, a newer price file offered by a local distributor site, downloaded and
// applied; the program's folder, its settings and what each site was sent are then checked.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "UpdateHarness.h"
#include "catalogue/PriceRevision.h"
#include "support/ChildProcess.h"
#include "support/FixtureCatalogue.h"
#include "support/HttpTestServer.h"
#include "support/PriceFixture.h"
#include "update/ClassicDates.h"

namespace lwtest {
namespace {

using lw::test::M;
using lw::test::P;
using lw::test::Price;

// Polls every 50 ms until the condition holds or the time runs out, then checks once more so that
// a condition met right at the deadline still counts. The sleep processes no Qt events, so the
// awaited work must happen in other processes or threads.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done()) return true;
        QThread::msleep(50);
    }
    return done();
}

class RealProgramUpdateTest : public ::testing::Test {
protected:
    // A missing Xvfb or xdotool skips the test. The temporary root holds the program folder plus
    // the config and data trees that Env points the program at.
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("prog");
        QDir(root.path()).mkpath("config/Lookwise");
        QDir(root.path()).mkpath("data/Lookwise/components");
        prog = root.filePath("prog").toStdString();
        if (!StartDisplay()) GTEST_SKIP() << "Xvfb did not start";
    }
    // The program is killed before the display it draws on.
    void TearDown() override {
        if (program > 0) lwtest::KillAndReap(program);
        if (xvfb > 0) lwtest::KillAndReap(xvfb);
    }

    // With -displayfd, Xvfb writes its chosen display number to the given descriptor once it is
    // ready, so reading the pipe both waits for the server and learns its number. The write end is
    // closed here right after the start, so a server that exits without writing gives an empty
    // read instead of a hang.
    bool StartDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        xvfb = lwtest::StartProgram({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp"});
        ::close(fds[1]);
        char buffer[16] = {};
        // At most 15 bytes are read, leaving the zeroed buffer's last byte as a terminator.
        const ssize_t n = xvfb > 0 ? ::read(fds[0], buffer, sizeof buffer - 1) : -1;
        ::close(fds[0]);
        if (n <= 0) return false;
        display = ":" + std::string(buffer, static_cast<std::size_t>(n));
        while (!display.empty() && (display.back() == '\n' || display.back() == ' ')) display.pop_back();
        return true;
    }
    // Every child process gets the private display and config, data and runtime directories under
    // the temporary root, so no real user files are touched. The bus address names a socket the
    // test never creates. LW_UPDATE_SITES passes the two local servers as maker and distributor,
    // separated by "|".
    std::vector<std::string> Env() const {
        return {"DISPLAY=" + display,
                "QT_QPA_PLATFORM=xcb",
                "XDG_CONFIG_HOME=" + root.filePath("config").toStdString(),
                "XDG_DATA_HOME=" + root.filePath("data").toStdString(),
                "XDG_RUNTIME_DIR=" + root.path().toStdString(),
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + root.filePath("no-bus").toStdString(),
                "LW_UPDATE_SITES=" + maker.Base().toString().toStdString() + "|" +
                    distributor.Base().toString().toStdString()};
    }
    // Each xdotool run is wrapped in a 20-second timeout, so a --sync search for a window that
    // never appears cannot hang the test.
    lwtest::ProgramRun Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/timeout", "20", "/usr/bin/xdotool"});
        return lwtest::RunProgram(args, Env());
    }

    QTemporaryDir root;
    std::string prog, display;
    // A value of -1 means not started, and TearDown only kills positive ids.
    pid_t xvfb = -1, program = -1;
    HttpTestServer maker, distributor;
};

TEST_F(RealProgramUpdateTest, UpdatePressedFetchesAPriceFileAndAppliesIt) {
    // The program's folder: the executable beside its catalogue, as installed.
    ASSERT_TRUE(lw::test::WriteFixture(prog, {M("A100").Brand("GE").Type("Washer").Parts({"P1", "P2"})},
                                       {P("P1").Desc("PUMP").Cost(21.5).List(39.95),
                                        P("P2").Desc("BELT").Cost(3).List(6.5)},
                                       {"GE"}, {"Washer"}));
    // LW_LOOKWISE_PATH is the built executable, copied in beside the catalogue so it runs from the
    // folder under test.
    ASSERT_TRUE(QFile::copy(LW_LOOKWISE_PATH, QString::fromStdString(prog + "/Lookwise")));
    lw::test::WriteBytesOrFail(prog + "/ScrnMsgCnt", "5\r\n");
    for (const char* c : {"MSMAPI32.OCX", "Keysta32.OCX"})
        lw::test::WriteBytesOrFail(root.filePath("data/Lookwise/components/").toStdString() + c, "component");
    {
        // The block ends the QSettings object, which writes the ini to disk before the program is
        // started.
        QSettings ini(root.filePath("config/Lookwise/Lookwise.ini"), QSettings::IniFormat);
        ini.setValue("Main/UserName", "shop42");
        ini.setValue("Main/Password", "s3cret");  // an older installation's clear password
        ini.setValue("Main/DstrbtrPriceSource", "Reliable Appliance Parts");
    }

    // The two sites: nothing newer from the maker, a newer price file from the distributor.
    const std::string parts = prog + "/Parts";
    const std::string prc = lw::test::PriceFileFor(parts, {Price(2, 7.5, 4.25)});
    // The maker answers with the catalogue's own date, so it offers nothing newer.
    const QDate day = QFileInfo(QString::fromStdString(prog + "/Models")).lastModified().date();
    // These are the credentials from the ini, in HTTP Basic form. The maker alone must receive
    // them.
    const std::string login = "Basic " + QByteArray("shop42:s3cret").toBase64().toStdString();
    // A request without exactly this Authorization header gets a 401 and no body.
    maker.Routes().Get("/DateTagForLwUpdate.htm", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != login) {
            res.status = 401;
            return;
        }
        res.set_content((lw::ShortDate(day) + ",1000").toStdString(), "text/html");
    });
    // The distributor's info names a date two days after the catalogue's and the price file's byte
    // count, and the file it offers is the one built above.
    distributor.Routes().Get("/usprice/Dstrbtr.Nfo", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content((lw::ShortDate(day.addDays(2)) + QStringLiteral(",%1,").arg(prc.size()) +
                         lw::ShortDate(day)).toStdString(), "text/plain");
    });
    distributor.Routes().Get("/usprice/Dstrbtr.Prc", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(prc, "application/octet-stream");
    });
    ASSERT_TRUE(maker.Start());
    ASSERT_TRUE(distributor.Start());

    // What Parts must become: the same revision run here on a copy.
    QTemporaryDir expectDir;
    lw::test::WriteBytesOrFail(expectDir.filePath("Parts").toStdString(), lw::test::ReadBytes(parts));
    lw::test::WriteBytesOrFail(expectDir.filePath("Dstrbtr.Prc").toStdString(), prc);
    ASSERT_TRUE(lw::RevisePrices(expectDir.filePath("Parts").toStdString(),
                                 expectDir.filePath("Dstrbtr.Prc").toStdString()).Ok());
    const std::string revised = lw::test::ReadBytes(expectDir.filePath("Parts").toStdString());

    program = lwtest::StartProgram({prog + "/Lookwise"}, Env());
    ASSERT_GT(program, 0);
    // The --sync search returns once a visible window with this title exists, bounded by the
    // 20-second timeout.
    ASSERT_EQ(Xdotool({"search", "--sync", "--onlyvisible", "--name", "Instant Lookup"}).exit, 0)
        << "the program's window never showed";
    QThread::msleep(500);
    // The toolbar's update button (the fourth, at 2250 twips from the left).
    Xdotool({"mousemove", "168", "20", "click", "1"});
    ASSERT_EQ(Xdotool({"search", "--sync", "--onlyvisible", "--name", "Price-Revisions Update Ready"}).exit, 0)
        << "the price file was not offered";
    Xdotool({"key", "Return"});  // Yes
    // The downloaded file must match the served bytes exactly, not just exist.
    ASSERT_TRUE(WaitFor([&] { return lw::test::ReadBytes(prog + "/Dstrbtr.Prc") == prc; }, 15000))
        << "the price file did not arrive whole";
    QThread::msleep(500);
    Xdotool({"key", "Return"});  // OK to "Now ready to insert prices ..."
    ASSERT_TRUE(WaitFor([&] { return lw::test::ReadBytes(parts) == revised; }, 15000)) << "Parts was not revised";
    QThread::msleep(500);
    Xdotool({"key", "Return"});  // OK to "Converted 1 part listings ..."
    const QString ini = root.filePath("config/Lookwise/Lookwise.ini");
    // Waits until the program has written a non-empty last-inserted date, which must then be in
    // the classic date form.
    ASSERT_TRUE(WaitFor([&] {
        return QSettings(ini, QSettings::IniFormat).value("Main/DtOfPrcRvsnsFlLstInsrtd").toString() != "";
    }, 15000));
    EXPECT_TRUE(lw::IsClassicDate(QSettings(ini, QSettings::IniFormat).value("Main/DtOfPrcRvsnsFlLstInsrtd").toString()));

    // The login went to the maker alone.
    ASSERT_EQ(maker.Requests().size(), 1u);
    EXPECT_EQ(maker.Requests()[0].authorization, login);
    ASSERT_EQ(distributor.Requests().size(), 2u);
    for (const auto& r : distributor.Requests()) EXPECT_EQ(r.authorization, "") << r.target;
    // Hidden files are listed too, so no leftover revision or partial download file may remain in
    // the program folder.
    for (const QString& name : QDir(QString::fromStdString(prog)).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.contains(".revised-") || name.startsWith("Dstrbtr.Prc.")) << name.toStdString();
}

}  // namespace
}  // namespace lwtest
