#include "support/PrivateDesktopSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace lwtest {

namespace {

bool& SessionStarted() {
    static bool started = false;
    return started;
}

void Stop(std::unique_ptr<QProcess>& p) {
    if (!p) return;
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    p.reset();
}

}  // namespace

PrivateDesktopSession::PrivateDesktopSession(Keyring keyring) {
    if (SessionStarted()) {
        problem_ = QStringLiteral("a second private session in one process (run each keyring test in "
                                  "its own process, as ctest does)");
        return;
    }
    if (!root_.isValid()) {
        problem_ = QStringLiteral("no temporary folder");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    if (!StartBus()) return;
    SessionStarted() = true;
    // Everything the secret-service library and the keyring look at points into our folder.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    qputenv("XDG_DATA_HOME", root_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", root_.filePath(QStringLiteral("run")).toUtf8());
    if (keyring == Keyring::Unlocked) StartKeyring();
    if (keyring == Keyring::NeverAnswers) StartSilentService();
}

PrivateDesktopSession::~PrivateDesktopSession() {
    Stop(service_);
    Stop(bus_);
}

bool PrivateDesktopSession::StartBus() {
    QDir(root_.path()).mkpath(QStringLiteral("data"));
    QDir(root_.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(root_.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No service folders: nothing is started on demand behind the test's back.
    QFile conf(root_.filePath(QStringLiteral("bus.conf")));
    if (!conf.open(QIODevice::WriteOnly)) {
        problem_ = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    conf.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(root_.filePath(QStringLiteral("bus")))
                   .toUtf8());
    conf.close();
    bus_ = std::make_unique<QProcess>();
    bus_->setProcessChannelMode(QProcess::SeparateChannels);
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + conf.fileName(), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    if (!bus_->waitForStarted(5000) || !bus_->waitForReadyRead(5000)) {
        problem_ = QStringLiteral("dbus-daemon did not start: ") + bus_->errorString();
        return false;
    }
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    if (address_.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    return true;
}

bool PrivateDesktopSession::StartKeyring() {
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        problem_ = QStringLiteral("gnome-keyring-daemon is not installed");
        return false;
    }
    service_ = std::make_unique<QProcess>();
    service_->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    service_->start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                     QStringLiteral("--components=secrets")});
    if (!service_->waitForStarted(5000)) {
        problem_ = QStringLiteral("gnome-keyring-daemon did not start: ") + service_->errorString();
        return false;
    }
    // An empty unlock password does not work.
    service_->write("lookwise-test\n");
    service_->waitForBytesWritten(3000);  // no event loop runs here to write it later
    service_->closeWriteChannel();
    return WaitForSecretsName();
}

bool PrivateDesktopSession::StartSilentService() {
    const QString python = QStringLiteral("/usr/bin/python3");
    service_ = std::make_unique<QProcess>();
    service_->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // Takes the secret service's name and never reads a message: every call waits for ever.
    service_->start(python, {QStringLiteral("-c"),
                             QStringLiteral("import dbus, sys, time\n"
                                            "bus = dbus.SessionBus()\n"
                                            "bus.request_name('org.freedesktop.secrets')\n"
                                            "print('ready', flush=True)\n"
                                            "time.sleep(3600)\n")});
    if (!service_->waitForStarted(5000) || !service_->waitForReadyRead(10000) ||
        !service_->readLine().startsWith("ready")) {
        problem_ = QStringLiteral("no stand-in secret service (needs /usr/bin/python3 with python3-dbus): ") +
                   QString::fromUtf8(service_->readAllStandardError());
        return false;
    }
    return WaitForSecretsName();
}

bool PrivateDesktopSession::WaitForSecretsName() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--bus=") + address_, QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        ask.waitForFinished(3000);
        if (ask.readAllStandardOutput().contains("boolean true")) return true;
        QThread::msleep(50);
    }
    problem_ = QStringLiteral("the secret service did not appear on the bus");
    if (service_) {
        service_->waitForFinished(200);
        problem_ += QStringLiteral(": ") + QString::fromUtf8(service_->readAllStandardError()).trimmed() +
                    QStringLiteral(" ") + QString::fromUtf8(service_->readAllStandardOutput()).trimmed();
    }
    return false;
}

}  // namespace lwtest
