/*
 * Keeps the update sites in one instance built on first use. The sites come from the build
 * settings, or from LW_UPDATE_SITES when that variable names two URLs on this machine. SetSites
 * and ResetSites overwrite that instance, and SiteFile's callers and the host-name functions read
 * whatever it holds at the time.
 */
#include "update/UpdateSites.h"

#include <QHostAddress>
#include <QStringList>

#include "LwBuildSettings.h"

namespace lw {

namespace {
QUrl FromSetting(const char* setting) {
    const QString text = QString::fromUtf8(setting).trimmed();
    return QUrl(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text);
}

bool OnThisMachine(const QUrl& url) {
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (url.host() == QLatin1String("localhost")) return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

UpdateSites Defaults() {
    UpdateSites sites{FromSetting(lwbuild::MakerWebHost), FromSetting(lwbuild::DistributorHost)};
    // A test of the whole program points both sites at servers of its own on this machine
    // ("maker-url|distributor-url"); nothing beyond this machine can be named this way.
    const QStringList local = QString::fromUtf8(qgetenv("LW_UPDATE_SITES")).split(QLatin1Char('|'));
    // Anything but exactly two parts leaves the build's sites in force; an unset variable splits
    // into one empty part.
    if (local.size() == 2) {
        const UpdateSites test{QUrl(local[0]), QUrl(local[1])};
        // Both parts must be local, or neither is taken.
        if (OnThisMachine(test.Maker) && OnThisMachine(test.Distributor)) sites = test;
    }
    return sites;
}

UpdateSites& Current() {
    // Built on the first call; a later change to the environment takes effect only through
    // ResetSites.
    static UpdateSites sites = Defaults();
    return sites;
}
}  // namespace

const UpdateSites& Sites() { return Current(); }
void SetSites(const UpdateSites& sites) { Current() = sites; }
void ResetSites() { Current() = Defaults(); }

QUrl SiteFile(const QUrl& base, const QString& path) {
    QUrl url = base;
    // Closing slashes of the base path are dropped, so base path "/dl/" and path "/x.bin" give
    // "/dl/x.bin".
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QString MakerHostName() { return Sites().Maker.host(); }
QString DistributorHostName() { return Sites().Distributor.host(); }

}  // namespace lw
