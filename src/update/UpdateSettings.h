// The program's own settings (application "Lookwise", section "Main") that updating reads and
// writes, with the default each has when it is missing.
#pragma once

#include <QString>

namespace lw::settings {

inline const QString HideList = QStringLiteral("HideList");                    // "0"/"1", 0
inline const QString HideCost = QStringLiteral("HideCost");                    // "0"/"1", 0
inline const QString UserName = QStringLiteral("UserName");                    // ""
// An older installation kept the password here in clear; it is read once and moved to the
// keyring. Nothing new is ever written under it.
inline const QString Password = QStringLiteral("Password");
// "1" when the password is in the keyring (the settings file never holds the password).
inline const QString PasswordInKeyring = QStringLiteral("PasswordInKeyring");
inline const QString DstrbtrPriceSource = QStringLiteral("DstrbtrPriceSource");  // "None"
inline const QString DateOfLastReminder = QStringLiteral("DateOfLastReminder");  // "n/a"
inline const QString DtOfPrcRvsnsFlLstInsrtd = QStringLiteral("DtOfPrcRvsnsFlLstInsrtd");  // "1/1/00"

inline const QString NoSource = QStringLiteral("None");
inline const QString ReliableSource = QStringLiteral("Reliable Appliance Parts");

QString Main(const QString& key, const QString& defaultValue = QString());
void SaveMain(const QString& key, const QString& value);
void DeleteMain(const QString& key);

}  // namespace lw::settings
