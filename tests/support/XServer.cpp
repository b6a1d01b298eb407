/*
 * Runs a private Xvfb server and drives programs on it with X command-line tools. Start launches
 * Xvfb and reads the display number it reports. From then on, every tool call gets Environment(),
 * which points DISPLAY at that server and makes Qt use xcb. Window lookups poll xdotool search
 * every 100 ms until a deadline. Type first binds characters outside printable ASCII to spare key
 * codes with xmodmap, and remembers them in mapped_ so each character is bound only once per
 * server. The destructor stops the server.
 */
#include "support/XServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace lwtest {

XServer::~XServer() {
    if (xvfb_.state() != QProcess::NotRunning) {
        // The server gets a polite stop first, and after 5 seconds it is killed.
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
}

bool XServer::Start(QString& why) {
    if (!HaveProgram("Xvfb")) {
        why = "Xvfb is not installed";
        return false;
    }
    if (!HaveProgram("xdotool")) {
        why = "xdotool is not installed";
        return false;
    }
    // -displayfd picks a free display and writes its number, so parallel tests never collide.
    xvfb_.setProgram("Xvfb");
    // -displayfd 1 makes Xvfb write its display number to stdout; the screen is 1280 x 1024 at
    // depth 24, and -noreset keeps the server alive when its last client leaves.
    xvfb_.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                        "-noreset"});
    xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb_.start();
    if (!xvfb_.waitForStarted(10000)) {
        why = "Xvfb could not start: " + xvfb_.errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // Reads stdout until a full line arrives or 15 seconds pass, and stops early if Xvfb has
    // exited with nothing left to read.
    while (!number.contains('\n') && t.elapsed() < 15000) {
        if (!xvfb_.waitForReadyRead(500) && xvfb_.state() == QProcess::NotRunning) break;
        number += xvfb_.readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty()) {
        why = "Xvfb did not report a display: " + QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return false;
    }
    // A reported "5" becomes the display ":5".
    display_ = ":" + QString::fromLatin1(number);
    return true;
}

QProcessEnvironment XServer::Environment(QProcessEnvironment env) const {
    env.insert("DISPLAY", display_);
    // WAYLAND_DISPLAY is removed so a Qt child cannot pick Wayland over this server.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

RunResult XServer::Xdo(const QStringList& args, int timeoutMs) const {
    return Run("xdotool", args, timeoutMs, QString(), Environment());
}

QString XServer::WaitForWindow(const QString& titlePattern, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    // do/while makes at least one search even with a zero timeout.
    do {
        const RunResult r = Xdo({"search", "--onlyvisible", "--name", titlePattern});
        // Only the first matching window id is returned when several match.
        const QString first = r.out.section('\n', 0, 0).trimmed();
        if (r.exitCode == 0 && !first.isEmpty()) return first;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return QString();
}

bool XServer::WaitUntilGone(const QString& titlePattern, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    do {
        const RunResult r = Xdo({"search", "--onlyvisible", "--name", titlePattern});
        // A crashed xdotool does not count as the window being gone; only a finished run with
        // empty output does.
        if (r.finished && r.out.trimmed().isEmpty()) return true;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return false;
}

bool XServer::Keys(const QString& window, const QStringList& keys) const {
    // No window manager runs here, so the focus is given directly.
    if (Xdo({"windowfocus", "--sync", window}).exitCode != 0) return false;
    QThread::msleep(150);
    for (const QString& key : keys) {
        // --clearmodifiers keeps a held modifier from changing the key sent.
        if (Xdo({"key", "--clearmodifiers", key}).exitCode != 0) return false;
        QThread::msleep(100);
    }
    return true;
}

bool XServer::MapCharacters(const QString& text) const {
    QList<uint> wanted;
    // Only characters above 0x7e are considered, skipping ones already bound or repeated in text.
    for (const uint c : text.toUcs4())
        if (c > 0x7e && !mapped_.contains(c) && !wanted.contains(c)) wanted.push_back(c);
    if (wanted.isEmpty()) return true;
    if (!HaveProgram("xmodmap")) return false;
    // Key codes with nothing on them are spare.
    const RunResult table = Run("xmodmap", {"-pke"}, 10000, QString(), Environment());
    if (table.exitCode != 0) return false;
    QList<int> spare;
    for (const QString& line : table.out.split('\n')) {
        const QStringList sides = line.split('=');
        // Matches lines such as "keycode 255 =" whose right side is empty; mid(7) drops "keycode"
        // and leaves the number.
        if (sides.size() == 2 && sides[1].trimmed().isEmpty() && sides[0].startsWith("keycode"))
            spare.push_back(sides[0].mid(7).trimmed().toInt());
    }
    QStringList expressions;
    for (const uint c : wanted) {
        if (spare.isEmpty()) break;
        // The keysym name is U plus at least four upper-case hex digits: 0x20AC gives "U20AC".
        const QString sym = QString("U%1").arg(c, 4, 16, QChar('0')).toUpper();
        // Codes are taken from the end of the list, and the same keysym fills both the unshifted
        // and the shifted column; characters left over when spare codes run out stay unbound.
        expressions << "-e" << QString("keycode %1 = %2 %2").arg(spare.takeLast()).arg(sym);
        mapped_.push_back(c);
    }
    // All bindings are made in one xmodmap run.
    return Run("xmodmap", expressions, 10000, QString(), Environment()).exitCode == 0;
}

bool XServer::Type(const QString& window, const QString& text) const {
    // The result is ignored, so typing goes ahead even if no binding was made.
    MapCharacters(text);  // without it xdotool maps them itself, which mostly works
    if (Xdo({"windowfocus", "--sync", window}).exitCode != 0) return false;
    QThread::msleep(150);
    // 20 ms between keys, and up to 60 seconds for long text.
    return Xdo({"type", "--delay", "20", text}, 60000).exitCode == 0;
}

qint64 XServer::WindowPid(const QString& window) const {
    const RunResult r = Xdo({"getwindowpid", window});
    // 0 also when xdotool fails or the window has no known process.
    return r.exitCode == 0 ? r.out.trimmed().toLongLong() : 0;
}

bool XServer::Screenshot(const QString& path) const {
    return Run("import", {"-window", "root", path}, 20000, QString(), Environment()).exitCode == 0;
}

QString XServer::Clipboard() const {
    const RunResult r = Run("xclip", {"-o", "-selection", "clipboard"}, 10000, QString(), Environment());
    return r.exitCode == 0 ? r.out : QString();
}

QImage XServer::Capture(const QString& window) const {
    QTemporaryDir dir;
    const QString path = dir.filePath("capture.png");
    // The PNG is loaded before return, because the temporary folder is deleted when dir goes out
    // of scope.
    if (Run("import", {"-window", window, path}, 20000, QString(), Environment()).exitCode != 0) return QImage();
    return QImage(path);
}

}  // namespace lwtest
