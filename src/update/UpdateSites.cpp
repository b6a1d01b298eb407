#include "update/UpdateSites.h"

#include "LwBuildSettings.h"

namespace lw {

namespace {
QUrl FromSetting(const char* setting) {
    const QString text = QString::fromUtf8(setting).trimmed();
    return QUrl(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text);
}

UpdateSites Defaults() {
    return UpdateSites{FromSetting(lwbuild::MakerWebHost), FromSetting(lwbuild::DistributorHost)};
}

UpdateSites& Current() {
    static UpdateSites sites = Defaults();
    return sites;
}
}  // namespace

const UpdateSites& Sites() { return Current(); }
void SetSites(const UpdateSites& sites) { Current() = sites; }
void ResetSites() { Current() = Defaults(); }

QUrl SiteFile(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QString MakerHostName() { return Sites().Maker.host(); }
QString DistributorHostName() { return Sites().Distributor.host(); }

}  // namespace lw
