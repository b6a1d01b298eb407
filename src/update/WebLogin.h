// The login for the maker's web site: the user name in the settings, the password in the
// desktop's keyring. The settings file holds only a marker that a password is in the keyring.
// A password an older installation left in clear under "Password" is used as it is and moved
// into the keyring (and removed from the file) the next time the login is saved. With no
// keyring the password lives for this session only, and the user is told so once.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace lw {

QString StoredUserName();

// Whether a password is stored, or known for this session; never asks the keyring.
bool PasswordStored();

// Whether both parts of the login are there (what turns the update reminders on).
bool UpdateCredentialsStored();

// The password, reported once: the one known this session, an old clear value, or the
// keyring's. nullopt when the keyring could not be read (the user has been told).
void ReadPassword(std::function<void(const std::optional<QString>&)> done);

// The same, waiting for the keyring while window events keep running.
std::optional<QString> ReadPasswordNow();

// Saves the password: into the keyring (an empty one removes it). Returns at once; the
// session knows the new password from now on whatever the keyring answers.
void SavePassword(const QString& password);

// Forgets what this session knows (tests start afresh).
void ResetWebLogin();

// The key the password has in the keyring.
inline const QString PasswordKey = QStringLiteral("Main/Password");

}  // namespace lw
