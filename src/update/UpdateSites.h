// Where updates come from: the maker's web site (date tag and update file, behind the user's
// login) and the distributor's (price information and price file, no login). The hosts are
// build settings; a bare host name means https. Tests point both at local servers.
#pragma once

#include <QString>
#include <QUrl>

namespace lw {

struct UpdateSites {
    QUrl Maker;
    QUrl Distributor;
};

// The sites in force (from the build settings unless a test replaced them).
const UpdateSites& Sites();
void SetSites(const UpdateSites& sites);
void ResetSites();

// A file on a site: base + path (path begins with "/").
QUrl SiteFile(const QUrl& base, const QString& path);

// The host names the user's messages name.
QString MakerHostName();
QString DistributorHostName();

}  // namespace lw
