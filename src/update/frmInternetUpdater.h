// The hidden helper behind the update button: the check of the maker's and the distributor's
// web sites with its downloads, and the revision of Parts with a distributor's price file. A
// QObject that is never shown; created on first use, it lives for the rest of the run.
//
// A download is written as it arrives into a temporary file beside its final name and renamed
// into place only when it succeeded, so a failed download leaves no partial file behind.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "update/InternetTransfer.h"

class QSaveFile;

namespace lw {

class frmInternetUpdater : public QObject {
    Q_OBJECT
public:
    frmInternetUpdater();
    ~frmInternetUpdater() override;

    // The web update check (the update button without Ctrl).
    void ManageUpdateRequestLW();
    // Start the two downloads; each returns at once.
    void InitiateMainLwUpdate();
    void InitiatePriceRevisionsUpdate();

    // Applies the local price file Dstrbtr.Prc to Parts: every price cleared, then the
    // distributor's written in, with the gauge showing how far it has come.
    void RevisePricesPerDistributorFile();

    // The hand-over to the install step after a main download.
    void CloseDownDoUpdateAndWaitForRestart(const QString& UnzipToPath, const QString& UnzipDefault);

    // Form values.
    QString RequestKind;           // "MainLwUpdate" or "DstrbtrPriceFile"
    bool DownloadSucceeded = false;
    qint64 MainUpdateSize = 0;
    qint64 PriceFileSize = 0;
    QString UnzipTarget;           // filled by the install step

    InternetTransfer& Inet1() { return *inet_; }

private:
    void Inet1_Piece(const QByteArray& piece);
    void Inet1_Finished(const InetOutcome& outcome);
    bool StartDownload(const QString& kind, const QUrl& url, const QString& finalPath, bool withLogin,
                       const QString& procName);
    void WaitForTransfer();
    void DownloadFailedMain(qint64 size, const QByteArray& head);
    void TimerOn();

    std::unique_ptr<InternetTransfer> inet_;
    std::unique_ptr<QSaveFile> file_;
    QString finalPath_;
    QByteArray head_;      // the first bytes of the body, to tell an error page by its text
    qint64 written_ = 0;
    bool writeFailed_ = false;
    bool gaugeShown_ = false;
};

frmInternetUpdater& InternetUpdater();
// Releases it (tests start afresh); the next use creates a new one.
void UnloadInternetUpdater();

// The install step after a main download (InstallDownloadedUpdate unless a test watches the
// call instead): it returns only when the program did not end.
using InstallHandOver =
    std::function<void(QString& UnzipTarget, const QString& UnzipToPath, const QString& UnzipDefault)>;
void SetInstallHandOver(InstallHandOver handOver);

}  // namespace lw
