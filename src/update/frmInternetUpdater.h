// The hidden helper behind the update button: the check of the maker's and the distributor's
// web sites with its downloads, and the revision of Parts with a distributor's price file. A
// QObject that is never shown; created on first use, it lives for the rest of the run.
#pragma once

#include <QObject>
#include <QString>

namespace lw {

class frmInternetUpdater : public QObject {
    Q_OBJECT
public:
    frmInternetUpdater();
    ~frmInternetUpdater() override;

    // The web update check (the update button without Ctrl).
    void ManageUpdateRequestLW();

    // Applies the local price file Dstrbtr.Prc to Parts: every price cleared, then the
    // distributor's written in, with the gauge showing how far it has come.
    void RevisePricesPerDistributorFile();
};

frmInternetUpdater& InternetUpdater();
// Releases it (tests start afresh); the next use creates a new one.
void UnloadInternetUpdater();

}  // namespace lw
