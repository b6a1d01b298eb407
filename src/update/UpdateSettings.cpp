/*
 * Reads, writes and deletes keys in the "Main" section by passing the fixed application and
 * section names to the platform settings functions.
 */
#include "update/UpdateSettings.h"

#include "platform/Settings.h"

namespace lw::settings {

namespace {
const QString App = QStringLiteral("Lookwise");
const QString Section = QStringLiteral("Main");
}  // namespace

QString Main(const QString& key, const QString& defaultValue) {
    return GetSetting(App, Section, key, defaultValue);
}
void SaveMain(const QString& key, const QString& value) { SaveSetting(App, Section, key, value); }
void DeleteMain(const QString& key) { DeleteSetting(App, Section, key); }

}  // namespace lw::settings
