/*
 * Runs the web update check, the two downloads and the price revision through one updater object.
 * ManageUpdateRequestLW reads a date tag from the maker's site and, for the reliable price source
 * only, an info file from the distributor. It then offers a main update or a price download by
 * comparing dates, keeping a step number for any error report. StartDownload opens a QSaveFile and
 * starts the transfer; Inet1_Piece writes each body piece and moves the gauge, and Inet1_Finished
 * commits only a whole download, otherwise it discards the file and says why.
 * RevisePricesPerDistributorFile checks the local price file, asks the user, closes the catalogue
 * and runs RevisePrices, whose callbacks drive a gauge.
 */
#include "update/frmInternetUpdater.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSaveFile>
#include <cmath>
#include <exception>
#include <memory>

#include "catalogue/PriceFile.h"
#include "catalogue/PriceRevision.h"
#include "catalogue/modLwInTl.h"
#include "output/frmPrcnt.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"
#include "shared/StartupContext.h"
#include "shared/modWait.h"
#include "shared/UpdateValues.h"
#include "update/ClassicDates.h"
#include "update/UpdateCommands.h"
#include "update/UpdateInstall.h"
#include "update/UpdateLink.h"
#include "update/UpdateSettings.h"
#include "update/UpdateSites.h"
#include "update/WebLogin.h"
#include "update/frmAboutLW.h"

namespace lw {

namespace {

// Holds the one updater. InternetUpdater creates it on first use and UnloadInternetUpdater
// destroys it.
std::unique_ptr<frmInternetUpdater>& Instance() {
    static std::unique_ptr<frmInternetUpdater> instance;
    return instance;
}

const QString kRevise = QStringLiteral("frmInternetUpdater.RevisePricesPerDistributorFile");

// Turns any exception into an LwError for DoErrorMessage. An LwError passes through unchanged,
// out-of-memory becomes number 7, and anything else becomes number 51 carrying the exception's
// text.
LwError AsLwError(const std::exception& e) {
    if (auto* lwe = dynamic_cast<const LwError*>(&e)) return *lwe;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

// Why the price file at path cannot be applied, in the user's words; empty when it can be.
QString PriceFileProblem(const QString& path) {
    // A dangling link fails exists() but is still a symlink, so it falls through to the isFile
    // test and is reported as not a file rather than as missing.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QStringLiteral("No distributor price file was found at '%1', so there are no prices "
                              "to insert.").arg(path);
    if (!info.isFile())
        return QStringLiteral("'%1' is not a distributor price file (it is a folder or some other "
                              "special file), so there are no prices to insert.").arg(path);
    // A file shorter than one PriceRecordLength record holds no price at all; for example, an
    // empty file is reported as holding 0 bytes.
    if (info.size() < static_cast<qint64>(PriceRecordLength))
        return QStringLiteral("The distributor price file '%1' holds only %2 bytes, too few for even "
                              "one record, so there are no prices to insert.")
            .arg(path)
            .arg(info.size());
    return QString();
}

// Moves the gauge: a new value only when the percentage changes, and pending window events
// on a time slice rather than on every record.
class GaugeDriver {
public:
    // The slice timer starts at construction, so a Set whose percentage has not changed can pump
    // events once 15 ms have passed.
    GaugeDriver() { slice_.start(); }
    void Show(const QString& caption) {
        frmPrcnt& g = Prcnt();
        g.setWindowTitle(caption);
        g.gagPrcnt->setValue(0);
        last_ = 0;
        g.show();
        g.raise();
        QCoreApplication::processEvents();
    }
    void Set(std::int64_t done, std::int64_t total) {
        // Integer percentage capped at 100, with a total of zero or less counting as done. For
        // example, 1,234 of 5,000 gives 123400 / 5000 = 24.
        const int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(100, done * 100 / total)) : 100;
        if (percent != last_) {
            last_ = percent;
            Prcnt().gagPrcnt->setValue(percent);
        } else if (slice_.elapsed() >= 15) {
            QCoreApplication::processEvents();
        } else {
            return;
        }
        // Restarted after either a new gauge value or an event pump, so the 15 ms is always
        // measured from the last visible work.
        slice_.restart();
    }

private:
    QElapsedTimer slice_;
    // Starting at -1 makes the first Set always write the gauge, even if Show was not called; Show
    // itself resets this to 0.
    int last_ = -1;
};

void HideGauge() {
    Prcnt().hide();
    UnloadPrcnt();
}

void Tell(const QString& text) { MsgBox(text, vbOKOnly | vbExclamation); }

// Maps each RevisionFault to exactly one message. The three price-file faults rebuild their text
// from the file at pricePath. BadRecord reports step 4 with the record numbers, and the remaining
// faults use the step RevisePrices returned.
void ReportFailure(const RevisionResult& r, const QString& pricePath) {
    const QString path = QString::fromStdString(r.Path);
    switch (r.Fault) {
        case RevisionFault::DifferentVersion:
            MsgBox(QStringLiteral(
                "It appears the current Specific-to-Distributor Price file was made for a different "
                "version of the Lookwise Parts file than you presently have loaded.  With this as "
                "the case, we can't recommend using the former to revise prices in the latter."));
            return;
        case RevisionFault::PriceFileMissing:
        case RevisionFault::PriceFileNotAFile:
        case RevisionFault::PriceFileTooShort:
            // The text is worked out again from the file as it is now, so it describes what the
            // user will find.
            Tell(PriceFileProblem(pricePath));
            return;
        case RevisionFault::Busy:
            Tell(QStringLiteral("Another price revision of this catalogue is under way.  Please try "
                                "again when it has finished."));
            return;
        case RevisionFault::Changed:
            Tell(QStringLiteral("The file '%1' was changed by another program while the prices were "
                                "being revised, so the revision was abandoned; it made no change to "
                                "your Parts file.  Please try again.").arg(path));
            return;
        case RevisionFault::BadRecord:
            DoErrorMessage(LwError(63, QStringLiteral("Bad record number")), kRevise, 4,
                           QStringLiteral("Price record %1 names part record %2, but the Parts file "
                                          "holds records 1 to %3 only.  Your Parts file was left "
                                          "as it was.")
                               .arg(r.BadPriceRecord)
                               .arg(r.BadPartRecord)
                               .arg(r.PartsCount));
            return;
        case RevisionFault::BadTrailerDate:
            DoErrorMessage(LwError(13, QStringLiteral("Type mismatch")), kRevise, r.Step);
            return;
        case RevisionFault::PartsMissing:
            DoErrorMessage(LwError(53, QString(), path), kRevise, r.Step);
            return;
        case RevisionFault::PartsNotAFile:
            DoErrorMessage(LwError(75, QString(), path), kRevise, r.Step);
            return;
        case RevisionFault::Io:
            DoErrorMessage(ErrorFromErrno(r.Errno, path), kRevise, r.Step);
            return;
        case RevisionFault::None:
            return;
    }
}

const QString kMainKind = QStringLiteral("MainLwUpdate");
const QString kPriceKind = QStringLiteral("DstrbtrPriceFile");
const QString kCheck = QStringLiteral("frmInternetUpdater.ManageUpdateRequestLW");

// Filled by SetInstallHandOver. While it is empty, CloseDownDoUpdateAndWaitForRestart calls
// InstallDownloadedUpdate directly.
InstallHandOver& HandOver() {
    static InstallHandOver handOver;
    return handOver;
}

// A case-insensitive match on settings::NoSource, the setting value that means no distributor
// price source.
bool IsNone(const QString& source) { return source.compare(settings::NoSource, Qt::CaseInsensitive) == 0; }

// Item n of a comma-separated line as a date; a type mismatch when it is none.
QDate ItemDate(const QString& line, int n, bool dropLineBreaks = false) {
    // CmmaItm takes a non-const QString, so it is given a copy and line stays as the caller passed
    // it.
    QString text = line;
    QString item = CmmaItm(text, n);
    // Used for the last item of the distributor's info line, which can carry the line ending.
    if (dropLineBreaks) item.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const auto d = ParseClassicDate(item);
    if (!d) throw LwError(13, QStringLiteral("Type mismatch"));
    return d->date();
}

// Item n as a whole number; an absent item is 0.
qint64 ItemNumber(const QString& line, int n) {
    QString text = line;
    const QString item = CmmaItm(text, n).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).trimmed();
    if (item.isEmpty()) return 0;
    bool ok = false;
    const double v = item.toDouble(&ok);
    // Text that is not a number, or a value outside 0 to 9e15, gives a type mismatch. A fraction
    // is rounded, so "2048.6" gives 2049.
    if (!ok || v < 0 || v > 9.0e15) throw LwError(13, QStringLiteral("Type mismatch"));
    return static_cast<qint64>(std::llround(v));
}

// The transfer's own failures, each with its message; false for any other number.
bool TellTransferFailure(int number) {
    // InetCannotConnect has its own advice here, but ManageUpdateRequestLW sends that number to
    // DoErrorMessage instead of calling this.
    switch (number) {
        case InetTimedOut:
            MsgBox(QStringLiteral("The system timed out while trying to connect to the internet.  "
                                  "Please check your connection setup, then try again."));
            return true;
        case InetStillExecuting:
            MsgBox(QStringLiteral("Your internet connection is still attempting to execute a previous "
                                  "request.  Please try again when it's had sufficient time to do so."));
            return true;
        case InetCannotConnect:
            MsgBox(QStringLiteral("The system is having trouble connecting to the internet.  We suggest you "
                                  "first make a connection to the internet separately (i.e., open a "
                                  "browser like Internet Explorer or Netscape), then try again."));
            return true;
        case InetInsecureLogin:
            MsgBox(QStringLiteral("Lookwise will not send your web-site login to %1, because that address "
                                  "does not use a secure (https) connection.  Please contact Kelbrook.")
                       .arg(MakerHostName()),
                   vbOKOnly | vbExclamation);
            return true;
        default:
            return false;
    }
}

// After the message, opens the About window, the one place where the web-site login is entered.
void TellLoginRejected() {
    MsgBox(QStringLiteral("It appears your username and/or password were rejected.") + QStringLiteral("\n\n") +
               QStringLiteral("Please be sure they're accurate, then try again."),
           vbOKOnly, QStringLiteral("Update Authentication Failed"));
    ShowAboutWindow(false);
}

}  // namespace

// Every body piece and the end of each transfer arrive through these two connections; they are the
// only path by which a download reaches disk.
frmInternetUpdater::frmInternetUpdater() : inet_(std::make_unique<InternetTransfer>()) {
    setObjectName(QStringLiteral("frmInternetUpdater"));
    connect(inet_.get(), &InternetTransfer::BodyPiece, this, &frmInternetUpdater::Inet1_Piece);
    connect(inet_.get(), &InternetTransfer::Finished, this, &frmInternetUpdater::Inet1_Finished);
}

// Disconnects first so that no signal from the cancelled transfer reaches this object while it is
// being destroyed. Then it discards any unfinished temporary file, leaving the final path
// untouched.
frmInternetUpdater::~frmInternetUpdater() {
    inet_->disconnect(this);
    inet_->Cancel();
    if (file_) file_->cancelWriting();
}

frmInternetUpdater& InternetUpdater() {
    if (!Instance()) Instance() = std::make_unique<frmInternetUpdater>();
    return *Instance();
}

void UnloadInternetUpdater() { Instance().reset(); }

void SetInstallHandOver(InstallHandOver handOver) { HandOver() = std::move(handOver); }

// Turns the reminder timer back on and, when the lookup view is showing, puts the focus in the
// model box. Each link is skipped when it is unset.
void frmInternetUpdater::TimerOn() {
    if (Link().SetReminderTimer) Link().SetReminderTimer(true);
    if (Link().FocusModelBox && Link().LookupShowing && Link().LookupShowing()) Link().FocusModelBox();
}

// The step value (1 to 6) marks how far the check got, and it is passed to DoErrorMessage when an
// exception escapes.
void frmInternetUpdater::ManageUpdateRequestLW() {
    double step = 1;
    bool MainUpdateOffered = false;
    UpdateValues& u = UpdateValuesOf();
    try {
        if (Link().SetReminderTimer) Link().SetReminderTimer(false);
        SetPriceRevisionDate();

        step = 2;
        const std::optional<QString> password = ReadPasswordNow();
        if (!password) {  // the keyring failed and the user has been told
            TimerOn();
            return;
        }
        const InetLogin login{StoredUserName(), *password};
        // An empty reply is taken to mean no connection. The tag's first item is the web data
        // date; its second is the main download size, used for the gauge and the 95 % test.
        const QString tag = inet_->OpenURL(SiteFile(Sites().Maker, QStringLiteral("/DateTagForLwUpdate.htm")), login);
        if (tag.isEmpty()) {
            // The reminder timer stays off until the login is next saved.
            MsgBox(QStringLiteral("No connection to the internet appears to be present.  Please provide "
                                  "some means of connection, then try again."));
            return;
        }
        const QDate webDataDate = ItemDate(tag, 1);
        MainUpdateSize = ItemNumber(tag, 2);

        step = 3;
        // The price source is read from the settings on each check, so a change made in the About
        // window applies to the next check.
        u.PriceSourceName = settings::Main(settings::DstrbtrPriceSource, settings::NoSource);
        const QString source = u.PriceSourceName;
        QDate webPriceDate, priceMatchDate;  // the zero date unless the distributor says
        // Only the reliable source is asked for an info file. Its items are the price file's date,
        // its size, and the main data date it was made for. For any other source webPriceDate
        // stays invalid, so step 5 offers nothing.
        if (source.compare(settings::ReliableSource, Qt::CaseInsensitive) == 0) {
            // No login ever goes to the distributor.
            const QString nfo = inet_->OpenURL(SiteFile(Sites().Distributor, QStringLiteral("/usprice/Dstrbtr.Nfo")));
            webPriceDate = ItemDate(nfo, 1);
            PriceFileSize = ItemNumber(nfo, 2);
            priceMatchDate = ItemDate(nfo, 3, true);
        }

        step = 4;
        const QDate dataDate = Ctx().DataDate;
        // An unknown local data date always offers the update; otherwise the web date must lie at
        // least one day boundary after the local one.
        if (!dataDate.isValid() || DayBoundaries(dataDate, webDataDate) >= 1) {
            const QString dated = QStringLiteral("A new Lookwise download is available from the KelBrook website "
                                                 "(dated %1, compared to your current data date of %2).")
                                      .arg(ShortDate(webDataDate), ShortDate(dataDate));
            // With no price source there is nothing to match, so the plain offer is made.
            // Otherwise the offer warns unless the distributor's prices were made for this web
            // data date.
            const bool matched = priceMatchDate == webDataDate || IsNone(source);
            MainUpdateOffered = true;
            const int answer =
                matched ? MsgBox(dated + QStringLiteral("  Do you wish to update now?"), vbYesNoCancel,
                                 QStringLiteral("Main System Update Ready"))
                        : MsgBox(dated +
                                     QStringLiteral("  However, at present there is no matching price information, "
                                                    "with which to customize your displayed prices, as available "
                                                    "from ") +
                                     source +
                                     QStringLiteral(".  Do you wish to update regardless to the more current KelBrook "
                                                    "data regardless?") +
                                     QStringLiteral("\n\n") +
                                     QStringLiteral("Note:  this will leave you with the default Lookwise prices for "
                                                    "the time being -- until ") +
                                     source +
                                     QStringLiteral(" posts an up-to-date price customization file to their website."),
                                 vbYesNoCancel, QStringLiteral("New KelBrook data, but not yet new from ") + source);
            if (answer == vbYes) {
                // WaitForTransfer blocks until the transfer stops. DownloadSucceeded was cleared
                // by StartDownload and is set only by Inet1_Finished, so a download that failed to
                // start also reads as failed here.
                InitiateMainLwUpdate();
                WaitForTransfer();
                if (!DownloadSucceeded) {
                    TimerOn();
                    return;
                }
                // Named as the update's own "Unzip To" box will show it, so what the user is told
                // to change is what they see.
                if (matched)
                    CloseDownDoUpdateAndWaitForRestart(Ctx().OprtvAppPath,
                                                       UnzipFolderProposedBy(Ctx().LwUpdatePath));
                else
                    CloseDownDoUpdateAndWaitForRestart(QString(), QString());
            }
        }

        step = 5;
        // A stored price date that does not parse counts as 1 January 2000, so any valid later web
        // price date is offered.
        const auto localPrice = ParseClassicDate(u.PriceRevisionDate);
        const QDate localPriceDate = localPrice ? localPrice->date() : QDate(2000, 1, 1);
        if (!IsNone(source) && webPriceDate.isValid() && DayBoundaries(localPriceDate, webPriceDate) >= 1) {
            const QString offer = QStringLiteral(" (dated %1, compared to your existing price-revisions date of %2)")
                                      .arg(ShortDate(webPriceDate), u.PriceRevisionDate);
            const QString title = QStringLiteral("Price-Revisions Update Ready");
            // The price file is offered only when it was made for dataDate. That value was read at
            // step 4, before any main download could change Ctx().DataDate.
            if (priceMatchDate == dataDate) {
                const int answer = MsgBox(QStringLiteral("A new specific-to-distributor price file is available from ") +
                                              source + offer + QStringLiteral(".  Do you wish to update now?"),
                                          vbYesNoCancel, title);
                if (answer == vbYes) {
                    InitiatePriceRevisionsUpdate();
                    WaitForTransfer();
                    if (DownloadSucceeded) {
                        // The revision takes over from here, so this path returns without TimerOn;
                        // RevisePricesPerDistributorFile turns the timer on itself when it
                        // succeeds.
                        RevisePricesPerDistributorFile();
                        return;
                    }
                }
            } else {
                MsgBox(QStringLiteral("While a new specific-to-distributor price-revisions file is available from ") +
                           source + offer +
                           QStringLiteral(", it doesn't match the main Lookwise data that you currently have on hand") +
                           (MainUpdateOffered ? QString()
                                              : QStringLiteral(" (and on which, incidentally, no update shows as "
                                                               "being currently available)")) +
                           QStringLiteral(".  Either you should contact one or the other supplier, or wait until "
                                          "corresponding data becomes available."),
                       vbOKOnly, title);
            }
            TimerOn();
            return;
        }

        step = 6;
        // Reached only when step 5 did not return. "Nothing new" is said only when no main update
        // was offered earlier.
        if (!MainUpdateOffered) {
            MsgBox(QStringLiteral("The download as currently available on the KelBrook website is not newer than "
                                  "what you currently have installed.") +
                       (IsNone(source) ? QString()
                                       : QStringLiteral("  Nor is any more recent price-data available from ") + source +
                                             QStringLiteral(", as compared to what's currently on-site locally.")),
                   vbOKOnly, QStringLiteral("No new data available"));
        }
        TimerOn();
    } catch (const LwError& e) {
        if (e.Number() == 401)
            TellLoginRejected();  // the site refused the login before any download
        else if (e.Number() == InetCannotConnect || !TellTransferFailure(e.Number()))
            DoErrorMessage(e, kCheck, step);
        TimerOn();
    } catch (const std::exception& e) {
        DoErrorMessage(AsLwError(e), kCheck, step);
        TimerOn();
    }
}

// Holds the check here until the transfer reports it is no longer executing.
void frmInternetUpdater::WaitForTransfer() {
    while (inet_->StillExecuting()) SleepX(1);
}

// Clears DownloadSucceeded first, so any failure leaves it false. Returns true once the transfer
// has started. It returns false when the password could not be read or an LwError came up; in that
// case the transfer is cancelled, the temporary file discarded, and the user told.
bool frmInternetUpdater::StartDownload(const QString& kind, const QUrl& url, const QString& finalPath,
                                       bool withLogin, const QString& procName) {
    DownloadSucceeded = false;
    if (Link().SetReminderTimer) Link().SetReminderTimer(false);
    RequestKind = kind;
    try {
        std::optional<InetLogin> login;
        if (withLogin) {
            const std::optional<QString> password = ReadPasswordNow();
            if (!password) return false;
            login = InetLogin{StoredUserName(), *password};
        }
        // The older file goes first; the new one takes its name only once it is whole.
        if (QFileInfo(finalPath).isFile() && !QFile::remove(finalPath))
            throw LwError(70, QStringLiteral("Permission denied"), finalPath);
        // Resets the per-download state that Inet1_Piece and Inet1_Finished read.
        finalPath_ = finalPath;
        head_.clear();
        written_ = 0;
        writeFailed_ = false;
        gaugeShown_ = false;
        file_ = std::make_unique<QSaveFile>(finalPath);
        // Without the direct-write fallback, the data never goes straight into finalPath; it
        // reaches that name only through commit.
        file_->setDirectWriteFallback(false);
        if (!file_->open(QIODevice::WriteOnly)) throw ErrorFromFile(*file_, finalPath);
        inet_->Execute(url, login);
        return true;
    } catch (const LwError& e) {
        inet_->Cancel();
        if (file_) file_->cancelWriting();
        file_.reset();
        if (!TellTransferFailure(e.Number())) DoErrorMessage(e, procName);
        return false;
    }
}

void frmInternetUpdater::InitiateMainLwUpdate() {
    StartDownload(kMainKind, SiteFile(Sites().Maker, QStringLiteral("/downloads/LW/LwUpdate.exe")),
                  Ctx().LwUpdatePath, true, QStringLiteral("frmInternetUpdater.InitiateMainLwUpdate"));
}

void frmInternetUpdater::InitiatePriceRevisionsUpdate() {
    StartDownload(kPriceKind, SiteFile(Sites().Distributor, QStringLiteral("/usprice/Dstrbtr.Prc")),
                  Ctx().DstrbtrPrcPath, false, QStringLiteral("frmInternetUpdater.InitiatePriceRevisionsUpdate"));
}

void frmInternetUpdater::Inet1_Piece(const QByteArray& piece) {
    // Pieces that arrive while no download file is open are ignored. The gauge appears with the
    // first piece that is written.
    if (!file_) return;
    if (!gaugeShown_) {
        gaugeShown_ = true;
        frmPrcnt& g = Prcnt();
        g.setWindowTitle(RequestKind == kMainKind
                             ? QStringLiteral("Downloading LwUpdate.exe . . .")
                             : QStringLiteral("Downloading a Specific-to-Distributor Price File for ") +
                                   UpdateValuesOf().PriceSourceName);
        g.gagPrcnt->setValue(0);
        g.show();
        g.raise();
    }
    // Keeps only the first 1000 bytes, enough for DownloadFailedMain to recognise an error page by
    // its text.
    if (head_.size() < 1000) head_.append(piece.left(1000 - head_.size()));
    // After one short write, later writes are skipped, but written_ still counts every byte
    // received. The size tests follow the transfer, while writeFailed_ decides the outcome.
    if (!writeFailed_ && file_->write(piece) != piece.size()) writeFailed_ = true;
    written_ += piece.size();
    const qint64 size = RequestKind == kMainKind ? MainUpdateSize : PriceFileSize;
    // The gauge moves only when a size is known and the count has not passed it. For example, 600
    // bytes of an announced 500 gives 120, and the gauge is left where it was.
    if (size > 0 && written_ * 100 / size <= 100) Prcnt().gagPrcnt->setValue(static_cast<int>(written_ * 100 / size));
}

void frmInternetUpdater::Inet1_Finished(const InetOutcome& outcome) {
    if (!file_) return;
    if (gaugeShown_) HideGauge();
    const bool main = RequestKind == kMainKind;
    const qint64 size = main ? MainUpdateSize : PriceFileSize;
    // Whole: no failure of the transfer, a success status, all the server announced, and at
    // least 95 % of the size the site's information file gave.
    const bool whole = outcome.Error == 0 && !outcome.Cancelled && outcome.HttpOk() &&
                       !outcome.ShortOfAnnounced() && written_ * 100 >= size * 95;
    // With a size of 2,000,000 from the site, at least 1,900,000 bytes are needed; a size of 0
    // always passes the 95 % test. Commit is what moves the temporary file to its final name.
    if (whole && !writeFailed_ && file_->commit()) {
        file_.reset();
        DownloadSucceeded = true;
        // After a main download the data date is taken from the models file's modification time.
        // After a price download the price date is taken from the new file's modification time.
        if (main)
            Ctx().DataDate = QFileInfo(Ctx().ModelsPath).lastModified().date();
        else
            UpdateValuesOf().PriceRevisionDate = GeneralDate(QFileInfo(finalPath_).lastModified());
        return;
    }
    file_->cancelWriting();
    file_.reset();
    // A write failure is reported as disk full or write error, ahead of any transfer fault.
    if (writeFailed_) {
        DoErrorMessage(LwError(61, QStringLiteral("Disk full or write error"), finalPath_),
                       main ? QStringLiteral("frmInternetUpdater.InitiateMainLwUpdate")
                            : QStringLiteral("frmInternetUpdater.InitiatePriceRevisionsUpdate"));
        return;
    }
    // A cancel is silent, and a transfer failure gets its own message. Only a main download goes
    // on to the failure diagnosis; a price download that failed for another reason says nothing
    // here.
    if (outcome.Cancelled) return;
    if (TellTransferFailure(outcome.Error)) return;
    if (main) DownloadFailedMain(written_, head_);
}

void frmInternetUpdater::DownloadFailedMain(qint64 size, const QByteArray& head) {
    // size is the count of bytes received. Bodies of 100 bytes or fewer, or 900 or more, are
    // treated as a login problem. A 512-byte body containing "Authorization Required" is a
    // rejected login; any other 512-byte body is shown to the user as the server's text.
    if (size <= 100 || size >= 900) {
        MsgBox(QStringLiteral("It appears the download failed.  Perhaps your user name and password were not "
                              "accepted.  Please check on their accuracy in the 'About Tasklane' form, then try again."));
        ShowAboutWindow(false);
        return;
    }
    const QString text = QString::fromUtf8(head);
    if (text.contains(QLatin1String("Authorization Required"), Qt::CaseInsensitive)) {
        TellLoginRejected();
        return;
    }
    MsgBox(QStringLiteral("The download failed -- evidently owing to a fault in availability at Kelbrook's server.") +
           QStringLiteral("\n\n") + QStringLiteral("Here is the specific return text:") + QStringLiteral("\n\n") + text);
}

void frmInternetUpdater::CloseDownDoUpdateAndWaitForRestart(const QString& UnzipToPath,
                                                           const QString& UnzipDefault) {
    // A hand-over set by SetInstallHandOver takes the call in place of InstallDownloadedUpdate;
    // UnzipTarget is passed by reference for the install step to fill.
    if (HandOver())
        HandOver()(UnzipTarget, UnzipToPath, UnzipDefault);
    else
        InstallDownloadedUpdate(UnzipTarget, UnzipToPath, UnzipDefault);
}

void frmInternetUpdater::RevisePricesPerDistributorFile() {
    const QString pricePath = Ctx().DstrbtrPrcPath;
    // A missing or unusable price file is said at once, before anything is asked or changed.
    if (const QString problem = PriceFileProblem(pricePath); !problem.isEmpty()) {
        Tell(problem);
        return;
    }
    UpdateValues& u = UpdateValuesOf();
    // Cancelling here returns before the timer is touched or the catalogue closed.
    if (MsgBox(QStringLiteral("Now ready to insert prices from ") + u.PriceSourceName +
                   QStringLiteral(" into your Lookwise Parts list"),
               vbOKCancel) != vbOK)
        return;

    double step = 1;
    try {
        if (Link().SetReminderTimer) Link().SetReminderTimer(false);
        // The catalogue is closed before Parts is rewritten, so no open copy of the file is in use
        // while prices change.
        CloseCatalogue();
        u.PriceSourceName = settings::Main(settings::DstrbtrPriceSource, settings::NoSource);
        // The date recorded as applied below must be a date (a file copied in since the last
        // look would otherwise be recorded as "[no file present]").
        if (!IsClassicDate(u.PriceRevisionDate)) SetPriceRevisionDate();

        step = 2;
        GaugeDriver gauge;
        RevisionCallbacks cb;
        // Moves step to 3, 4 and then 5 as the phases pass, so an error names its phase. The
        // zeroing and inserting phases each reopen the gauge at 0 with their own caption.
        cb.Phase = [&](RevisionPhase p) {
            if (p == RevisionPhase::Zeroing) {
                step = 3;
                gauge.Show(QStringLiteral("Begin by Zeroing-Out All Existing Prices"));
            } else if (p == RevisionPhase::Inserting) {
                step = 4;
                gauge.Show(QStringLiteral("Now Inserting Prices From ") + u.PriceSourceName);
            } else if (p == RevisionPhase::Synced) {
                step = 5;
            }
        };
        cb.Progress = [&](RevisionPhase, std::int64_t done, std::int64_t total) { gauge.Set(done, total); };
        // Paths are handed over as standard strings. The result carries the fault, the counts, the
        // failing step and the path involved.
        const RevisionResult r =
            RevisePrices(Ctx().PartsPath.toStdString(), pricePath.toStdString(), cb);
        // A search while the prices went in may have opened the old file again.
        CloseCatalogue();
        HideGauge();
        if (!r.Ok()) {
            ReportFailure(r, pricePath);
            return;
        }

        step = 5;
        MsgBox(QStringLiteral("Converted %1 part listings to %2 prices.")
                   .arg(QString::number(r.Converted), u.PriceSourceName));
        // The applied date is saved only after a successful revision, so a failed one leaves the
        // last-inserted date as it was.
        settings::SaveMain(settings::DtOfPrcRvsnsFlLstInsrtd, u.PriceRevisionDate);
        if (Link().SetReminderTimer) Link().SetReminderTimer(true);
        if (Link().RedrawLookup) Link().RedrawLookup();
        if (Link().FocusModelBox) Link().FocusModelBox();
    } catch (const std::exception& e) {
        HideGauge();
        DoErrorMessage(AsLwError(e), kRevise, step);
    }
}

}  // namespace lw
