#include "platform/Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace lw {

namespace {
QString& Folder() {
    static QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Lookwise";
    return folder;
}

QSettings Open(const QString& app) {
    QDir().mkpath(Folder());
    return QSettings(Folder() + "/" + app + ".ini", QSettings::IniFormat);
}

QString KeyOf(const QString& section, const QString& key) { return section + "/" + key; }
}  // namespace

QString SettingsFolder() { return Folder(); }
void SetSettingsFolder(const QString& folder) { Folder() = folder; }

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue) {
    return Open(app).value(KeyOf(section, key), defaultValue).toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value) {
    QSettings s = Open(app);
    s.setValue(KeyOf(section, key), value);
    s.sync();
}

void DeleteSetting(const QString& app, const QString& section, const QString& key) {
    QSettings s = Open(app);
    s.remove(KeyOf(section, key));
    s.sync();
}

}  // namespace lw
