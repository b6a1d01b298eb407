#include "update/frmInternetUpdater.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <exception>
#include <memory>

#include "catalogue/PriceFile.h"
#include "catalogue/PriceRevision.h"
#include "catalogue/modLwInTl.h"
#include "output/frmPrcnt.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/StartupContext.h"
#include "shared/UpdateValues.h"
#include "update/ClassicDates.h"
#include "update/UpdateCommands.h"
#include "update/UpdateLink.h"
#include "update/UpdateSettings.h"

namespace lw {

namespace {

std::unique_ptr<frmInternetUpdater>& Instance() {
    static std::unique_ptr<frmInternetUpdater> instance;
    return instance;
}

const QString kRevise = QStringLiteral("frmInternetUpdater.RevisePricesPerDistributorFile");

LwError AsLwError(const std::exception& e) {
    if (auto* lwe = dynamic_cast<const LwError*>(&e)) return *lwe;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

// Why the price file at path cannot be applied, in the user's words; empty when it can be.
QString PriceFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QStringLiteral("No distributor price file was found at '%1', so there are no prices "
                              "to insert.").arg(path);
    if (!info.isFile())
        return QStringLiteral("'%1' is not a distributor price file (it is a folder or some other "
                              "special file), so there are no prices to insert.").arg(path);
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
        const int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(100, done * 100 / total)) : 100;
        if (percent != last_) {
            last_ = percent;
            Prcnt().gagPrcnt->setValue(percent);
        } else if (slice_.elapsed() >= 15) {
            QCoreApplication::processEvents();
        } else {
            return;
        }
        slice_.restart();
    }

private:
    QElapsedTimer slice_;
    int last_ = -1;
};

void HideGauge() {
    Prcnt().hide();
    UnloadPrcnt();
}

void Tell(const QString& text) { MsgBox(text, vbOKOnly | vbExclamation); }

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

}  // namespace

frmInternetUpdater::frmInternetUpdater() { setObjectName(QStringLiteral("frmInternetUpdater")); }
frmInternetUpdater::~frmInternetUpdater() = default;

frmInternetUpdater& InternetUpdater() {
    if (!Instance()) Instance() = std::make_unique<frmInternetUpdater>();
    return *Instance();
}

void UnloadInternetUpdater() { Instance().reset(); }

void frmInternetUpdater::ManageUpdateRequestLW() {
    MsgBox(QStringLiteral("Checking the web for updates is not available in this version.  Hold "
                          "Ctrl while pressing the update button to apply a distributor price "
                          "file that is already in the program's folder."));
}

void frmInternetUpdater::RevisePricesPerDistributorFile() {
    const QString pricePath = Ctx().DstrbtrPrcPath;
    // A missing or unusable price file is said at once, before anything is asked or changed.
    if (const QString problem = PriceFileProblem(pricePath); !problem.isEmpty()) {
        Tell(problem);
        return;
    }
    UpdateValues& u = UpdateValuesOf();
    if (MsgBox(QStringLiteral("Now ready to insert prices from ") + u.PriceSourceName +
                   QStringLiteral(" into your Lookwise Parts list"),
               vbOKCancel) != vbOK)
        return;

    double step = 1;
    try {
        if (Link().SetReminderTimer) Link().SetReminderTimer(false);
        CloseCatalogue();
        u.PriceSourceName = settings::Main(settings::DstrbtrPriceSource, settings::NoSource);
        // The date recorded as applied below must be a date (a file copied in since the last
        // look would otherwise be recorded as "[no file present]").
        if (!IsClassicDate(u.PriceRevisionDate)) SetPriceRevisionDate();

        step = 2;
        GaugeDriver gauge;
        RevisionCallbacks cb;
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
