// The user's mail program as the real xdg-email meets it: a mailto handler is set (xdg-mime),
// and xdg-email's documented hook records the URL it would open instead of opening it. While
// this lives, PATH finds these first and the real xdg-email after them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace lwtest {

class RecordingMailProgram {
public:
    RecordingMailProgram() : savedPath_(qgetenv("PATH")) {
        const QString real = QStandardPaths::findExecutable("xdg-email", {"/usr/bin", "/bin"});
        if (real.isEmpty() || !tmp_.isValid()) return;
        const QString bin = tmp_.path() + "/bin";
        QDir().mkpath(bin);
        ready_ = Script(bin + "/xdg-email-hook.sh",
                        "#!/bin/sh\nprintf '%s' \"$1\" > '" + UrlFile() + "'\n") &&
                 Script(bin + "/xdg-mime", "#!/bin/sh\necho thunderbird.desktop\n");
        qputenv("PATH", (bin + ":" + QFileInfo(real).absolutePath() + ":/usr/bin:/bin").toLocal8Bit());
    }
    ~RecordingMailProgram() { qputenv("PATH", savedPath_); }
    RecordingMailProgram(const RecordingMailProgram&) = delete;
    RecordingMailProgram& operator=(const RecordingMailProgram&) = delete;

    // False when xdg-utils is not installed (the test skips) or the scripts could not be made.
    bool Ready() const { return ready_; }
    // The URL xdg-email handed over; an empty URL when nothing was.
    QUrl HandedUrl() const {
        QFile f(UrlFile());
        return f.open(QIODevice::ReadOnly) ? QUrl(QString::fromUtf8(f.readAll())) : QUrl();
    }

private:
    QString UrlFile() const { return tmp_.path() + "/url"; }
    static bool Script(const QString& path, const QString& text) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) return false;
        file.close();
        return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir tmp_;
    QByteArray savedPath_;
    bool ready_ = false;
};

}  // namespace lwtest
