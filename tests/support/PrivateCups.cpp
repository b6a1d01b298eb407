#include "support/PrivateCups.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lwtest {

namespace {

const char* const Cupsd = "/usr/sbin/cupsd";
const char* const Backend = "/usr/lib/cups/backend/cups-pdf";
const char* const Ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// cups-pdf reads the settings of the instance cups-pdf:/NAME from here, and nowhere else.
const char* const CupsPdfConfigFolder = "/etc/cups";

bool WriteText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

}  // namespace

void UseCupsServer(const QString& socketPath) {
    const QString target = socketPath.isEmpty()
                               ? QDir::tempPath() + QStringLiteral("/lookwise-no-cups.sock")
                               : socketPath;
    qputenv("CUPS_SERVER", QFile::encodeName(target));
    // The library may already have settled on a server in this process: tell it again.
    if (void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        using SetServer = void (*)(const char*);
        if (auto set = reinterpret_cast<SetServer>(dlsym(lib, "cupsSetServer")))
            set(QFile::encodeName(target).constData());
    }
}

PrivateCups::PrivateCups() {
    for (const char* needed : {Cupsd, Backend, Ppd}) {
        if (!QFileInfo::exists(QString::fromLatin1(needed))) {
            why_ = QStringLiteral("%1 is not installed (packages cups, printer-driver-cups-pdf)")
                       .arg(QString::fromLatin1(needed));
            return;
        }
    }
    if (geteuid() != 0) {
        why_ = QStringLiteral("cups-pdf writes PDFs only as root, and its queue settings live in "
                              "/etc/cups; this test runs as an ordinary user");
        return;
    }
    if (!base_.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return;
    }
    // Filters run as the scheduler's own user: they must reach the spool and scratch folders.
    const QString b = base_.path();
    chmod(QFile::encodeName(b).constData(), 0755);
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd", "out", "pdfspool"})
        QDir(b).mkpath(QString::fromLatin1(sub));
    chmod(QFile::encodeName(b + "/tmp").constData(), 01777);

    instance_ = QStringLiteral("lwtest%1x%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->bounded(1000000));
    instanceConf_ = QStringLiteral("%1/cups-pdf-%2.conf").arg(QString::fromLatin1(CupsPdfConfigFolder), instance_);
    if (!WriteText(instanceConf_, QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/pdfspool\n"
                                                 "Log %1/log\n").arg(b))) {
        why_ = QStringLiteral("cannot write %1").arg(instanceConf_);
        instanceConf_.clear();
        return;
    }
    const bool confWritten =
        WriteText(b + "/cupsd.conf",
                  QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                 "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                                 "  Allow all\n</Location>\n<Location /admin>\n  Order allow,deny\n"
                                 "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                                 "    Order deny,allow\n  </Limit>\n</Policy>\n")
                      .arg(b)) &&
        WriteText(b + "/cups-files.conf",
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                 "CacheDir %1/cache\nStateDir %1/state\n"
                                 "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                 "PageLog %1/log/page_log\nSandboxing relaxed\n")
                      .arg(b));
    if (!confWritten) {
        why_ = QStringLiteral("cannot write the scheduler's configuration");
        return;
    }

    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    cupsd_->start(QString::fromLatin1(Cupsd),
                  {QStringLiteral("-f"), QStringLiteral("-c"), b + "/cupsd.conf", QStringLiteral("-s"),
                   b + "/cups-files.conf"});
    if (!cupsd_->waitForStarted(5000)) {
        why_ = QStringLiteral("cupsd did not start: %1").arg(cupsd_->errorString());
        cupsd_.reset();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        if (cupsd_->state() != QProcess::Running) {
            why_ = QStringLiteral("cupsd stopped at once: %1 %2")
                       .arg(QString::fromLocal8Bit(cupsd_->readAll()), Log());
            cupsd_.reset();
            return;
        }
        if (QFileInfo::exists(Socket()) && Run(QStringLiteral("lpstat"), {QStringLiteral("-r")})) {
            ready_ = true;
            break;
        }
        QThread::msleep(50);
    }
    if (!ready_) {
        why_ = QStringLiteral("cupsd did not answer within 15 s: %1").arg(Log());
        return;
    }
    UseCupsServer(Socket());
}

PrivateCups::~PrivateCups() {
    if (cupsd_) {
        const qint64 pid = cupsd_->processId();
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!cupsd_->waitForFinished(10000)) {
            if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
            cupsd_->waitForFinished(5000);
        }
    }
    if (!instanceConf_.isEmpty()) QFile::remove(instanceConf_);
    UseCupsServer(QString());
}

QString PrivateCups::Socket() const { return base_.path() + QStringLiteral("/cups.sock"); }
QString PrivateCups::OutputFolder() const { return base_.path() + QStringLiteral("/out"); }

bool PrivateCups::Run(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Socket());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why_ = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

bool PrivateCups::AddPdfQueue(const QString& name) {
    // pdftocairo keeps the text of the pages readable in the PDF the queue writes.
    return Run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + instance_,
                QStringLiteral("-P"), QString::fromLatin1(Ppd), QStringLiteral("-o"),
                QStringLiteral("pdftops-renderer-default=pdftocairo"), QStringLiteral("-E")});
}

bool PrivateCups::RemoveQueue(const QString& name) {
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

QStringList PrivateCups::WaitForPdfs(int count, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    QStringList found;
    for (;;) {
        found.clear();
        for (const QFileInfo& f : QDir(OutputFolder()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            if (f.size() > 0) found << f.absoluteFilePath();
        // A PDF is whole once its job has completed.
        if ((found.size() >= count && !JobsPending()) || clock.elapsed() > timeoutMs) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
    return found;
}

bool PrivateCups::JobsPending() const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Socket());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
    if (!p.waitForFinished(10000)) return true;
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

QString PrivateCups::Log() const {
    QFile f(base_.path() + QStringLiteral("/log/error_log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(3000)) : QString();
}

}  // namespace lwtest
