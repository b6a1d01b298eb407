/*
 * Keeps the web-site password for the session in one LoginState. Each read chooses, in order,
 * between the session value, a clear value still in the settings and the keyring. Keyring reads
 * and writes answer through callbacks. Each callback checks the session value first, so a save
 * made while a request was pending decides the outcome. The PasswordInKeyring marker is set only
 * after a successful keyring write, and removed when the keyring is found not to hold the
 * password, when a write fails, or when an empty password is saved.
 */
#include "update/WebLogin.h"

#include <QEventLoop>
#include <QPointer>
#include <memory>

#include "platform/Prompt.h"
#include "platform/SecretStore.h"
#include "update/UpdateSettings.h"

namespace lw {

namespace {

struct LoginState {
    // An empty optional means not yet known; an empty string means known to be none.
    std::optional<QString> session;  // the password as this session knows it
    // Shared by reads and saves, so the user sees at most one keyring message per session.
    bool told = false;               // the user has heard that the keyring failed
};

LoginState& State() {
    static LoginState state;
    return state;
}

QString ClearPassword() { return settings::Main(settings::Password); }
// Only the exact text "1" counts as marked.
bool Marked() { return settings::Main(settings::PasswordInKeyring) == QLatin1String("1"); }

void TellOnce(const QString& text) {
    if (State().told) return;
    State().told = true;
    MsgBox(text, vbOKOnly | vbExclamation, QStringLiteral("Lookwise: Password Not Saved"));
}

QString Why(const SecretResult& r) {
    return r.detail.isEmpty() ? QStringLiteral("no answer") : r.detail;
}

}  // namespace

QString StoredUserName() { return settings::Main(settings::UserName); }

bool PasswordStored() {
    // Once the session knows a value, that alone decides, whatever the settings say.
    if (State().session) return !State().session->isEmpty();
    return Marked() || !ClearPassword().isEmpty();
}

bool UpdateCredentialsStored() { return !StoredUserName().isEmpty() && PasswordStored(); }

void ReadPassword(std::function<void(const std::optional<QString>&)> done) {
    LoginState& s = State();
    if (s.session) {
        done(*s.session);
        return;
    }
    const QString clear = ClearPassword();
    // A clear value is used and remembered for the session, but it stays in the settings until a
    // save moves it.
    if (!clear.isEmpty()) {
        s.session = clear;
        done(clear);
        return;
    }
    // With neither a clear value nor the marker there is no password; the keyring is not asked and
    // the session remembers nothing.
    if (!Marked()) {
        done(QString());
        return;
    }
    SecretStore().Read(PasswordKey, [done](const SecretResult& r) {
        LoginState& st = State();
        if (st.session) {  // saved meanwhile: that is the password now
            done(*st.session);
            return;
        }
        switch (r.status) {
            case SecretResult::Ok:
                st.session = r.value;
                done(r.value);
                return;
            case SecretResult::NotFound:
                // Removed from the keyring behind our back: no password is stored.
                settings::DeleteMain(settings::PasswordInKeyring);
                // Remembering an empty password lets later reads answer without the keyring.
                st.session = QString();
                done(QString());
                return;
            default:
                // Nothing is remembered, so the next read asks the keyring again, though the user
                // is told only once.
                TellOnce(QStringLiteral(
                             "Lookwise could not read your web-site password from the desktop's "
                             "keyring (%1).\n\nIf you need it, please enter it again in the About "
                             "window; until the keyring works again it will be kept for this "
                             "session only, never in a file.")
                             .arg(Why(r)));
                done(std::nullopt);
                return;
        }
    });
}

std::optional<QString> ReadPasswordNow() {
    // The outer optional records whether done has run. ReadPassword may call done before
    // returning, and then the loop is never entered.
    auto result = std::make_shared<std::optional<std::optional<QString>>>();
    QEventLoop loop;
    // The guard keeps a callback that comes after the loop is gone from touching it.
    QPointer<QEventLoop> guard(&loop);
    ReadPassword([result, guard](const std::optional<QString>& p) {
        *result = p;
        if (guard) guard->quit();
    });
    if (!*result) loop.exec();
    return **result;
}

void SavePassword(const QString& password) {
    LoginState& s = State();
    // The session takes the new value at once, so reads made before the keyring answers return it.
    s.session = password;
    if (password.isEmpty()) {
        settings::DeleteMain(settings::PasswordInKeyring);
        settings::DeleteMain(settings::Password);
        // The keyring's answer to the removal is ignored; the marker and the clear copy are
        // already gone.
        SecretStore().Remove(PasswordKey, [](const SecretResult&) {});
        return;
    }
    SecretStore().Write(PasswordKey, password, [password](const SecretResult& r) {
        LoginState& st = State();
        // Only the answer to the most recent save acts, so an earlier write that finishes late
        // changes nothing; a ResetWebLogin in between also silences it.
        if (st.session != password) return;  // a later save decides
        if (r.status == SecretResult::Ok) {
            settings::SaveMain(settings::PasswordInKeyring, QStringLiteral("1"));
            // Moved: only now that the keyring holds it does the clear copy go.
            settings::DeleteMain(settings::Password);
            return;
        }
        // The keyring may still hold an older password; the marker must not point at it. An
        // old clear copy is kept only while it is still this password.
        settings::DeleteMain(settings::PasswordInKeyring);
        if (ClearPassword() != password) settings::DeleteMain(settings::Password);
        TellOnce(QStringLiteral(
                     "Lookwise could not store your web-site password in the desktop's keyring "
                     "(%1).\n\nYour password will be kept for this session only; it has not been "
                     "written to any file.  Next time, please enter it again in the About window.")
                     .arg(Why(r)));
    });
}

// Clears the session value and the told flag; the settings and the keyring are left as they are.
void ResetWebLogin() { State() = LoginState{}; }

}  // namespace lw
