// A desktop session bus of the test's own, with a real secret service on it when asked: a
// gnome-keyring unlocked with a throwaway password, nothing at all, or a stand-in that takes
// the secret service's name and never answers (a keyring waiting for its unlock password).
// Its files live in a private temporary folder; every process it started is stopped by pid.
//
// The D-Bus address is read once per process by the secret-service library, so one session
// per test process: ctest runs each test in its own. A second session in the same process
// reports a problem and the test skips.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace lwtest {

class PrivateDesktopSession {
public:
    enum class Keyring { Unlocked, None, NeverAnswers };
    explicit PrivateDesktopSession(Keyring keyring);
    ~PrivateDesktopSession();
    PrivateDesktopSession(const PrivateDesktopSession&) = delete;
    PrivateDesktopSession& operator=(const PrivateDesktopSession&) = delete;

    // Empty when the session is up; else why not (the test skips with it).
    QString Problem() const { return problem_; }

private:
    bool StartBus();
    bool StartKeyring();
    bool StartSilentService();
    bool WaitForSecretsName();

    QTemporaryDir root_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> service_;
    QString address_;
    QString problem_;
};

}  // namespace lwtest
