// Per-user settings addressed by application, section and key, kept as one INI file per
// application name in the user's config folder (so "Lookwise" and "Tasklane" stay apart).
#pragma once

#include <QString>

namespace lw {

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
void DeleteSetting(const QString& app, const QString& section, const QString& key);

// The folder that holds the INI files. Tests point it at a temporary folder.
QString SettingsFolder();
void SetSettingsFolder(const QString& folder);

}  // namespace lw
