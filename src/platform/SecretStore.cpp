#include "platform/SecretStore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace lw {

namespace {
std::unique_ptr<ISecretStore>& Current() {
    static std::unique_ptr<ISecretStore> store = std::make_unique<KeyringStore>();
    return store;
}
int& Timeout() {
    static int ms = 20000;
    return ms;
}

// Reports once: the first of the job's answer and the time-out wins.
struct OneReport {
    SecretDone done;
    bool reported = false;
    void Report(const SecretResult& r) {
        if (reported) return;
        reported = true;
        if (done) done(r);
    }
};

SecretResult FromJob(const QKeychain::Job& job, const QString& value) {
    SecretResult r;
    r.detail = job.errorString();
    switch (job.error()) {
        case QKeychain::NoError:
            r.status = SecretResult::Ok;
            r.value = value;
            break;
        case QKeychain::EntryNotFound:
            r.status = SecretResult::NotFound;
            break;
        default:
            r.status = SecretResult::Unavailable;
            break;
    }
    return r;
}
}  // namespace

ISecretStore& SecretStore() { return *Current(); }

std::unique_ptr<ISecretStore> SetSecretStore(std::unique_ptr<ISecretStore> store) {
    if (!store) store = std::make_unique<KeyringStore>();
    std::swap(store, Current());
    return store;
}

int SecretTimeoutMs() { return Timeout(); }
void SetSecretTimeoutMs(int ms) { Timeout() = ms; }

SecretResult WaitForSecret(const std::function<void(SecretDone)>& call) {
    auto result = std::make_shared<std::optional<SecretResult>>();
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    call([result, guard](const SecretResult& r) {
        *result = r;
        if (guard) guard->quit();
    });
    if (!*result) loop.exec();
    return **result;
}

namespace {

enum class Kind { Read, Write, Remove };

void StartJob(const QString& service, Kind kind, const QString& key, const QString& value,
              SecretDone done, bool retried) {
    auto report = std::make_shared<OneReport>();
    report->done = std::move(done);

    QKeychain::Job* job = nullptr;
    switch (kind) {
        case Kind::Read: job = new QKeychain::ReadPasswordJob(service); break;
        case Kind::Write: {
            auto* w = new QKeychain::WritePasswordJob(service);
            w->setTextData(value);
            job = w;
            break;
        }
        case Kind::Remove: job = new QKeychain::DeletePasswordJob(service); break;
    }
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);

    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [report, timer] {
        SecretResult r;
        r.status = SecretResult::TimedOut;
        r.detail = QStringLiteral("the keyring did not answer in time");
        report->Report(r);
        timer->deleteLater();
    });
    const QPointer<QTimer> timerGuard(timer);
    QObject::connect(job, &QKeychain::Job::finished, [=](QKeychain::Job* j) {
        QString read;
        if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j)) read = r->textData();
        const SecretResult result = FromJob(*j, read);
        if (report->reported) return;  // timed out already
        if (timerGuard) {
            timerGuard->stop();
            timerGuard->deleteLater();
        }
        // A service that is still starting (at log-in) answers "unavailable": one more try
        // after a short wait.
        if (result.status == SecretResult::Unavailable && !retried) {
            auto pending = std::make_shared<OneReport>(std::move(*report));
            report->reported = true;
            QTimer::singleShot(500, [=] {
                StartJob(service, kind, key, value,
                         [pending](const SecretResult& r) { pending->Report(r); }, true);
            });
            return;
        }
        report->Report(result);
    });
    timer->start(Timeout());
    job->start();
}

}  // namespace

KeyringStore::KeyringStore(QString service) : service_(std::move(service)) {}

void KeyringStore::Read(const QString& key, SecretDone done) {
    StartJob(service_, Kind::Read, key, QString(), std::move(done), false);
}
void KeyringStore::Write(const QString& key, const QString& value, SecretDone done) {
    StartJob(service_, Kind::Write, key, value, std::move(done), false);
}
void KeyringStore::Remove(const QString& key, SecretDone done) {
    StartJob(service_, Kind::Remove, key, QString(), std::move(done), false);
}

}  // namespace lw
