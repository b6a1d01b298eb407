// A print scheduler of the test's own: cupsd started with a private configuration, spool and
// socket, holding cups-pdf queues whose PDFs land in a private folder. The process under test
// is pointed at it (and away from any system scheduler); the scheduler is stopped by its pid.
// Where it cannot start, Ready() is false and Why() says why, for the test to skip with.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace lwtest {

// Points this process's printing at a scheduler socket (empty: one that does not exist, so
// no test ever reaches a real printer).
void UseCupsServer(const QString& socketPath);

class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool Ready() const { return ready_; }
    QString Why() const { return why_; }
    QString Socket() const;
    // Where the cups-pdf queues write their PDFs.
    QString OutputFolder() const;

    // Adds (or removes) a cups-pdf queue; false with Why() set when lpadmin refuses.
    bool AddPdfQueue(const QString& name);
    bool RemoveQueue(const QString& name);

    // The PDFs the queues have written, waiting up to timeoutMs for at least `count`.
    QStringList WaitForPdfs(int count, int timeoutMs = 30000) const;
    // The scheduler's error log, for failure messages.
    QString Log() const;

private:
    bool JobsPending() const;
    bool Run(const QString& program, const QStringList& args);

    QTemporaryDir base_;
    std::unique_ptr<QProcess> cupsd_;
    QString instanceConf_;
    QString instance_;
    bool ready_ = false;
    QString why_;
};

}  // namespace lwtest
