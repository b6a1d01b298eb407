/*
 * Runs a downloaded update that sits beside the updater, then starts the program again from the
 * same folder. RunUpdate does the work: it checks that the update file exists, verifies its
 * signature against the key held in UpdaterOutside, marks it executable, runs it and waits for it
 * to end, and removes it after a clean exit or a failed check. Message boxes, processes and the
 * key are all reached through UpdaterOutside, so RealOutside supplies the real ones and a caller
 * can pass others. The form starts a repeating 300 ms timer; its first tick stops the timer, runs
 * RunUpdate on the application's folder and quits. A RunTimeError or std::exception is caught and
 * shown together with the last step reached.
 */
#include "updater/frmLookwiseUpdater.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "LwBuildSettings.h"
#include "signature/UpdateSignature.h"

namespace lwupdater {

namespace {

// Serves both as the program's file name in the folder and as the name shown in messages.
const QString kProduct = QStringLiteral("Lookwise");

// A failure the work did not expect, with the classic number and text the message shows.
struct RunTimeError {
    // Shown as "error # number" in the catch handler of RunUpdate.
    int number;
    QString description;
};

// The update arrives as a plain download; once its signature holds, it may run.
bool MakeRunnable(const QString& path) {
    // Adds the owner and user execute bits to the permissions the file already has. It returns
    // false when setPermissions fails, and RunUpdate then treats the update as not run.
    QFile f(path);
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

}  // namespace

UpdaterOutside RealOutside() {
    UpdaterOutside o;
    o.Say = [](const QString& text, const QString& title, Icon icon) {
        // Exclamation maps to a warning icon, and None maps to no icon at all.
        QMessageBox box(icon == Icon::Information   ? QMessageBox::Information
                        : icon == Icon::Exclamation ? QMessageBox::Warning
                                                    : QMessageBox::NoIcon,
                        title, QString(), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);  // paths and the system's words, as written
        box.setText(text);
        box.exec();
    };
    o.RunAndWait = [](const QString& program, const QString& folder) -> std::optional<int> {
        QProcess p;
        p.setProgram(program);
        p.setWorkingDirectory(folder);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start();
        // Waits with no time limit. Nullopt means only that the process never started.
        if (!p.waitForStarted(-1)) return std::nullopt;
        p.waitForFinished(-1);
        // A crash reports -1, so the result is 0 only when the process exited normally with code
        // 0.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    o.Start = [](const QString& program, const QString& folder) {
        // Starts the program with no arguments. It returns false when the process cannot be
        // started.
        return QProcess::startDetached(program, {}, folder);
    };
    o.PublicKey = lwbuild::SigningPublicKey;
    return o;
}

void RunUpdate(const QString& ownFolder, const UpdaterOutside& outside) {
    // Records the last stage reached. Only the catch handlers read it, to report where the work
    // stopped.
    double step = 1;
    try {
        const QString updatePath = ownFolder + QStringLiteral("/LwUpdate.Exe");
        const QString programPath = ownFolder + QStringLiteral("/") + kProduct;

        step = 2;
        // Lets events already queued be handled before the blocking steps that follow.
        QCoreApplication::processEvents();

        step = 3;
        if (QFileInfo::exists(updatePath)) {
            step = 4;
            // The path is converted to the local file-name encoding, because the verifier takes a
            // std::string.
            const lwsig::Verdict verdict =
                lwsig::VerifyFile(QFile::encodeName(updatePath).toStdString(), outside.PublicKey);
            bool ran = false;
            if (verdict.Ok()) {
                // The exit code does not decide the restart: a cancelled unzip restarts too.
                const std::optional<int> exit =
                    MakeRunnable(updatePath) ? outside.RunAndWait(updatePath, ownFolder) : std::nullopt;
                // This counts as run whenever the process started, even if it crashed (-1) or
                // exited with a non-zero code. Only a failed permission change or a failed start
                // leaves it false.
                ran = exit.has_value();
                // Unzipped in full: the update has served. Left behind it would take the room
                // of a whole catalogue and could later put this edition back over a newer one.
                // After a cancel it stays, so the user can run it again.
                if (exit == 0) QFile::remove(updatePath);
            } else {
                std::fprintf(stderr, "LookwiseUpdater: %s: %s\n", qPrintable(updatePath),
                             verdict.reason.c_str());
                // Never left where it could be run by hand.
                QFile::remove(updatePath);
            }
            // When the update was not run, either because its signature failed or because it could
            // not start, the user is told and the program is not restarted.
            if (!ran) {
                outside.Say(QStringLiteral("It appears '") + updatePath +
                                QStringLiteral("' is corrupt or incomplete, and therefore cannot be "
                                               "run.  We suggest downloading again."),
                            QStringLiteral("Can't Update ") + kProduct +
                                QStringLiteral(" with Presently Provided File"),
                            Icon::Information);
                return;
            }
        } else {
            // A missing update is reported, but the code then falls through to step 10, so the
            // program is still restarted.
            outside.Say(QStringLiteral("Failed to find the needed '") + updatePath +
                            QStringLiteral("' file."),
                        QStringLiteral("Sorry, Update Failed"), Icon::Exclamation);
        }

        step = 10;
        const QFileInfo program(programPath);
        // When Start fails, the reason is chosen from the file. A target that is not executable,
        // or is a folder, gives 70; anything else gives 75. Both are caught below and reported as
        // step 10.
        if (program.exists()) {
            if (!outside.Start(programPath, ownFolder)) {
                if (!program.isExecutable() || program.isDir())
                    throw RunTimeError{70, QStringLiteral("Permission denied")};
                throw RunTimeError{75, QStringLiteral("Path/File access error")};
            }
        } else {
            outside.Say(QStringLiteral("Failed to find the expected '") + programPath +
                            QStringLiteral("' program file, as needed to automatically re-start ") +
                            kProduct + QStringLiteral(" for you."),
                        QStringLiteral("Sorry"), Icon::Information);
        }
    } catch (const RunTimeError& e) {
        // Shows the number, the text and the step. For example, a folder named like the program
        // gives "error # 70 (Permission denied) at step 10".
        outside.Say(QStringLiteral("Encountered error # %1 (%2) at step %3 while in the "
                                   "frmLookwiseUpdate.Form_Load procedure.")
                        .arg(e.number)
                        .arg(e.description)
                        .arg(step),
                    QStringLiteral("LookwiseUpdater"), Icon::None);
    } catch (const std::exception& e) {
        // Any other exception is reported under the fixed number 7, with the exception's own text.
        outside.Say(QStringLiteral("Encountered error # 7 (%1) at step %2 while in the "
                                   "frmLookwiseUpdate.Form_Load procedure.")
                        .arg(QString::fromLocal8Bit(e.what()))
                        .arg(step),
                    QStringLiteral("LookwiseUpdater"), Icon::None);
    }
}

// The window flags give a title bar with no system buttons.
frmLookwiseUpdater::frmLookwiseUpdater(UpdaterOutside outside) : outside_(std::move(outside)) {
    setObjectName("frmLookwiseUpdater");
    setWindowTitle(QStringLiteral("LookwiseUpdater"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size works out to 400 by 91 pixels.
    resize(6000 / 15, 1365 / 15);  // designed in twips, 15 to a pixel
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    Timer1.setInterval(300);
    Timer1.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &frmLookwiseUpdater::Timer1_Timer);
    // The first timeout can only fire after main enters the event loop.
    Timer1.start();
}

void frmLookwiseUpdater::Timer1_Timer() {
    // Stopping first matters because message boxes run their own event loops. A timer still
    // running would tick again and start RunUpdate a second time inside the first.
    Timer1.stop();
    RunUpdate(QCoreApplication::applicationDirPath(), outside_);
    // Ends the event loop, so the app.exec call in main returns.
    QCoreApplication::quit();
}

}  // namespace lwupdater
