// The real Lookwise program on a virtual X display, driven with xdotool as a user drives it:
// type a model, Enter, Ctrl-P, Okay in the destination dialog, a file name in the PDF file
// chooser; the parts list arrives as a PDF. The display is started by the test and stopped by
// its pid; without Xvfb or xdotool the test says why and skips.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>

#include "support/FixtureCatalogue.h"
#include "support/PdfReading.h"

namespace {

using lw::test::M;
using lw::test::P;

void Stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(5000)) {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(3000);
    }
}

class PrintFromProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "pdftotext"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (packages xvfb, xdotool, poppler-utils)";

        // The display: Xvfb picks a free number and tells it on the descriptor we give it.
        xvfb.start("sh", {"-c", "exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp"});
        if (!xvfb.waitForStarted(5000)) GTEST_SKIP() << "Xvfb did not start: " << xvfb.errorString().toStdString();
        QElapsedTimer clock;
        clock.start();
        while (!xvfb.canReadLine() && clock.elapsed() < 15000 && xvfb.state() == QProcess::Running)
            xvfb.waitForReadyRead(200);
        const QString number = QString::fromLatin1(xvfb.readLine()).trimmed();
        if (number.isEmpty()) GTEST_SKIP() << "Xvfb gave no display: " << xvfb.readAllStandardError().toStdString();
        display = ":" + number;

        // The program's folder: the catalogue, the two components start-up puts in place, the
        // screen reminders used up; the program itself copied in, since it reads its folder.
        ASSERT_TRUE(lw::test::WriteFixture(
            program.path().toStdString(),
            {M("0FIRST"), M("WTW5000").Brand("Whirlpool").Type("Washer").Fiche("F-38").Parts({"P01", "P02", "P03"})},
            {P("00000"), P("P01").Desc("DRAIN PUMP").Brand("Whirlpool").Cost(21.5).List(39.95),
             P("P02").Desc("BELT").Brand("Whirlpool").Cost(3).List(6.5).Note("See also P03"),
             P("P03").Desc("KNOB").Cost(1).List(2).Note("Obsolete")},
            {"Whirlpool"}, {"Washer"}));
        for (const char* name : {"MSMAPI32.OCX", "Keysta32.OCX"}) Write(program.filePath(name), "component");
        Write(program.filePath("ScrnMsgCnt"), "5\r\n");
        ASSERT_TRUE(QFile::copy(LW_LOOKWISE_PATH, program.filePath("Lookwise")));
        QFile::setPermissions(program.filePath("Lookwise"), QFile::permissions(LW_LOOKWISE_PATH));
        QDir(home.path()).mkpath("Documents");
    }
    void TearDown() override {
        Stop(clipboardOwner);
        Stop(lookwise);
        Stop(xvfb);
    }

    void StartProgram() {
        lookwise.setProcessEnvironment(Env());
        lookwise.setWorkingDirectory(home.path());
        lookwise.start(program.filePath("Lookwise"), {});
        ASSERT_TRUE(lookwise.waitForStarted(10000));
        ASSERT_FALSE(FocusWindow("^Lookwise").isEmpty()) << "the program's window never appeared";
        QThread::msleep(500);
    }
    // Answers the PDF file chooser with path and waits for the file.
    void SaveAs(const QString& path) {
        ASSERT_FALSE(FocusWindow("^Print to PDF file$").isEmpty()) << "no file chooser";
        QThread::msleep(300);
        Xdo({"key", "ctrl+a"});
        Xdo({"type", "--delay", "20", path});
        Xdo({"key", "Return"});
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo(path).exists() && clock.elapsed() < 15000) QThread::msleep(100);
        ASSERT_TRUE(QFileInfo(path).exists())
            << "no PDF; the program said: " << lookwise.readAllStandardError().toStdString();
    }

    static void Write(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("XDG_RUNTIME_DIR", home.path());
        // Never a real printer: only the built-in PDF file is offered.
        env.insert("CUPS_SERVER", home.path() + "/no-cups.sock");
        env.remove("QT_QPA_PLATFORM");
        return env;
    }
    // Runs xdotool; its output, or a failure of the test.
    QString Xdo(const QStringList& args, int timeoutMs = 15000) {
        QProcess p;
        p.setProcessEnvironment(Env());
        p.start("xdotool", args);
        if (!p.waitForFinished(timeoutMs)) {
            Stop(p);
            ADD_FAILURE() << "xdotool " << args.join(' ').toStdString() << " did not finish";
            return QString();
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    // Waits for a window whose name matches, gives it the keyboard, and returns its id.
    // A search that meets a window closing under it ends early with an X error and nothing
    // found, so it is asked again until the deadline.
    QString FocusWindow(const QString& name, int timeoutMs = 15000) {
        QElapsedTimer clock;
        clock.start();
        do {
            const QString id = Xdo({"search", "--onlyvisible", "--name", name}).split('\n').value(0);
            if (!id.isEmpty()) {
                Xdo({"windowfocus", "--sync", id});
                return id;
            }
            QThread::msleep(100);
        } while (clock.elapsed() < timeoutMs);
        return QString();
    }

    QTemporaryDir program;
    QTemporaryDir home;
    QProcess xvfb;
    QProcess lookwise;
    QProcess clipboardOwner;
    QString display;
};

TEST_F(PrintFromProgramTest, TypeAModelPressCtrlPAndThePartsListBecomesAPdfFile) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Xdo({"type", "--delay", "60", "WTW5000"});
    Xdo({"key", "Return"});
    QThread::msleep(300);
    Xdo({"key", "ctrl+p"});

    ASSERT_FALSE(FocusWindow("^Print parts for model$").isEmpty()) << "no destination dialog";
    Xdo({"key", "Return"});  // Okay: the PDF file is the only destination here

    const QString target = home.path() + "/Documents/WTW5000 parts.pdf";
    ASSERT_NO_FATAL_FAILURE(SaveAs(target));
    EXPECT_EQ(lookwise.state(), QProcess::Running) << "the program goes on after printing";

    const auto pages = lwtest::ReadPdfWords(target);
    ASSERT_EQ(pages.size(), 1u);
    const QString text = pages[0].Texts().join(' ');
    EXPECT_TRUE(text.startsWith("PartsList for Whirlpool Washer Model WTW5000 (Microfiche # F-38)"))
        << text.toStdString();
    for (const char* part : {"P01", "DRAIN", "P02", "BELT", "P03", "KNOB", "MORE"})
        EXPECT_TRUE(pages[0].Texts().contains(part)) << part;
    // The choice is remembered for next time, in the shared product's settings.
    QFile prefs(home.path() + "/.config/Lookwise/Tasklane.ini");
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prefs.readAll().contains("PrintForLookwise=1|1|Print to PDF file|1|0|0||"));
}

TEST_F(PrintFromProgramTest, AScreenPictureCopiedInAnotherProgramIsOfferedAndPrintedLandscape) {
    if (QStandardPaths::findExecutable("xclip").isEmpty()) GTEST_SKIP() << "xclip is not installed";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Another program puts a screen-sized picture on the clipboard and serves it until some
    // other program takes the clipboard over.
    const QString png = home.filePath("screen.png");
    QImage screen(1024, 768, QImage::Format_RGB32);
    screen.fill(QColor(200, 30, 30));
    ASSERT_TRUE(screen.save(png));
    clipboardOwner.setProcessEnvironment(Env());
    clipboardOwner.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(clipboardOwner.waitForStarted(5000));

    ASSERT_FALSE(FocusWindow("^Print Entire Screen$").isEmpty()) << "the picture was not offered";
    Xdo({"key", "Return"});
    const QString target = home.path() + "/Documents/screen.pdf";
    ASSERT_NO_FATAL_FAILURE(SaveAs(target));
    EXPECT_TRUE(clipboardOwner.waitForFinished(5000)) << "the program empties the clipboard after printing";

    const auto pages = lwtest::ReadPdfWords(target);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(pages[0].width, pages[0].height) << "landscape";
    const QImage page = lwtest::RenderPdfPage(target, 1, 36);
    ASSERT_FALSE(page.isNull());
    const QColor middle = page.pixelColor(page.width() / 3, page.height() / 3);
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 80);
    // Offered once: no second question about the same picture.
    QThread::msleep(1200);
    EXPECT_TRUE(Xdo({"search", "--onlyvisible", "--name", "^Print Entire Screen$"}).isEmpty());
}

}  // namespace
