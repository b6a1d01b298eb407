// Secrets kept by the desktop's secret service (the keyring), never in a file of ours. Every
// call returns at once and reports later, on the user-interface thread, exactly once: a locked
// keyring that asks for its password, or a keyring that never answers, cannot freeze a window.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace lw {

struct SecretResult {
    enum Status {
        Ok,           // done (a read carries the value)
        NotFound,     // nothing stored under the key
        Unavailable,  // no secret service on this desktop, or it refused us
        TimedOut,     // no answer within the time-out
    };
    Status status = Unavailable;
    QString value;
    QString detail;  // the service's own words, for the user
};

using SecretDone = std::function<void(const SecretResult&)>;

class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    virtual void Read(const QString& key, SecretDone done) = 0;
    virtual void Write(const QString& key, const QString& value, SecretDone done) = 0;
    virtual void Remove(const QString& key, SecretDone done) = 0;
};

// The store in force: the desktop's keyring (service "Lookwise") unless a test replaced it.
ISecretStore& SecretStore();
std::unique_ptr<ISecretStore> SetSecretStore(std::unique_ptr<ISecretStore> store);

// How long a keyring call may take before it counts as failed (milliseconds).
int SecretTimeoutMs();
void SetSecretTimeoutMs(int ms);

// Runs one call and waits for its report while window events keep running.
SecretResult WaitForSecret(const std::function<void(SecretDone)>& call);

// The keyring through QtKeychain. Its file fallback is never enabled: a secret that cannot
// go to the keyring is not stored at all.
class KeyringStore : public ISecretStore {
public:
    explicit KeyringStore(QString service = QStringLiteral("Lookwise"));
    void Read(const QString& key, SecretDone done) override;
    void Write(const QString& key, const QString& value, SecretDone done) override;
    void Remove(const QString& key, SecretDone done) override;

private:
    QString service_;
};

}  // namespace lw
