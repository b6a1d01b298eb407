/*
 * Installs a downloaded main update in four stages. It shows the user one message about what comes
 * next, checks the update's signature against the build's public key, then starts either
 * LookwiseUpdater (after leaving it a two-line hand-over file) or the update itself. It ends the
 * program once a start gives a process id. UnzipFolderProposedBy reads the folder an update will
 * propose from the same descriptor it verified, and SameFolder decides whether the user must be
 * told to change that folder. An LwError thrown inside InstallDownloadedUpdate is reported through
 * DoErrorMessage with the last step value reached, so each step assignment marks where the error
 * came from.
 */
#include "update/UpdateInstall.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <cerrno>

#include "LwBuildSettings.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"
#include "shared/StartupContext.h"
#include "lwsfx/SfxPayload.h"
#include "signature/UpdateSignature.h"

namespace lw {

namespace {

const QString kProduct = QStringLiteral("Lookwise");
// The procedure name DoErrorMessage receives together with the step, so a report names this
// routine.
const QString kProc = QStringLiteral("frmInternetUpdater.CloseDownUpdateAndWaitForRestart");
// BL separates paragraphs in the messages; DQ quotes the folder names in the instruction.
const QString BL = QStringLiteral("\n\n");
const QChar DQ = QLatin1Char('"');

// Writes the program's path and the update's path as file-system-encoded bytes, each followed by
// CRLF. QSaveFile writes to a temporary file and replaces path only on commit, so a failed open, a
// short write or a failed commit leaves any earlier hand-over file as it was, and each of these
// throws what ErrorFromFile builds.
void WriteHandOver(const QString& path, const QString& programPath, const QString& updatePath) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw ErrorFromFile(f, path);
    const QByteArray text = QFile::encodeName(programPath) + "\r\n" +
                            QFile::encodeName(updatePath) + "\r\n";
    if (f.write(text) != text.size()) throw ErrorFromFile(f, path);
    if (!f.commit()) throw ErrorFromFile(f, path);
}

// Starts program detached in folder; the process id, never 0 on success.
qint64 StartDetached(const QString& program, const QString& folder) {
    qint64 pid = 0;
    // A start that reports success but gives a pid of 0 counts as a failure, so this function
    // never returns 0.
    if (QProcess::startDetached(program, {}, folder, &pid) && pid != 0) return pid;
    // After a failed start, the error number comes from the file's state: 53 when it does not
    // exist, 70 when it is a folder or not executable, and 75 for anything else.
    const QFileInfo info(program);
    if (!info.exists()) throw LwError(53, QString(), program);
    if (info.isDir() || !info.isExecutable()) throw LwError(70, QString(), program);
    throw LwError(75, QString(), program);
}

}  // namespace

// Only an exact "~" or a leading "~/" is expanded: "~/upd" becomes home + "/upd", since mid(1)
// keeps the slash. Anything else, "~user" included, is returned unchanged.
QString DefaultUnzipFolder() {
    const QString setting = QString::fromUtf8(lwbuild::DefaultUnzipDir);
    if (setting == QLatin1String("~")) return QDir::homePath();
    if (setting.startsWith(QLatin1String("~/"))) return QDir::homePath() + setting.mid(1);
    return setting;
}

QString UnzipFolderProposedBy(const QString& updatePath) {
    // Non-blocking, so a FIFO put where the update should be cannot hang the look.
    const int fd = ::open(QFile::encodeName(updatePath).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A file that cannot be opened gets the default without any verification attempt.
    if (fd < 0) return DefaultUnzipFolder();
    // The default stays unless the signature holds, the payload reads within the verified content
    // length, and it names a non-empty folder.
    QString folder = DefaultUnzipFolder();
    // The folder is read from the same open file whose signature held, so what is named is what
    // the maker signed.
    const lwsig::Verdict verdict = lwsig::VerifyFile(fd, lwbuild::SigningPublicKey);
    lwsfx::SfxPayload payload;
    std::string error;
    if (verdict.Ok() && lwsfx::ReadSfxPayload(fd, verdict.contentLength, payload, error) &&
        !payload.defaultFolder.empty())
        folder = QString::fromStdString(
            lwsfx::ExpandHome(payload.defaultFolder, QDir::homePath().toStdString()));
    ::close(fd);
    return folder;
}

bool SameFolder(const QString& a, const QString& b) {
    // Two empty texts match; an empty and a non-empty text never do.
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty();
    // cleanPath drops a closing "/", "." and ".." as text, so "/a/b/" and "/a/c/../b" match
    // without touching the disk.
    if (QDir::cleanPath(a) == QDir::cleanPath(b)) return true;
    // Otherwise both are resolved through links. canonicalFilePath is empty for a path that does
    // not exist, so missing folders match only through the textual test above.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

void InstallDownloadedUpdate(QString& UnzipTarget, const QString& UnzipToPath,
                             const QString& UnzipDefault) {
    // A double, so sub-steps such as 3.3 and 6.1 can be reported.
    double step = 1;
    try {
        // Set only while empty, so the first non-empty UnzipToPath stays the target for later
        // calls even when they pass another.
        if (!UnzipToPath.isEmpty() && UnzipTarget.isEmpty()) UnzipTarget = UnzipToPath;

        step = 2;
        const StartupContext& c = Ctx();
        const QString updatePath = c.LwUpdatePath;
        // OprtvAppPath is joined with no separator added.
        const QString updaterPath = c.OprtvAppPath + QStringLiteral("LookwiseUpdater");
        // A missing update ends the install after a message; nothing is started and the program
        // keeps running.
        if (!PathExists(updatePath)) {
            MsgBox(QStringLiteral("Inexplicably, the system is unable to find the '") + updatePath +
                       QStringLiteral("' as, presumably, should have just been downloaded.  "
                                      "Please consult with KelBrook."),
                   vbOKOnly, QStringLiteral("Update Anomaly"));
            return;
        }

        step = 3;
        const QString closing =
            kProduct + QStringLiteral(" will now close itself, so Windows will permit replacement "
                                      "of the program file.  Simultaneously, it will open the "
                                      "Lookwise Self-Extractor.");
        QString instruction;
        // There are three cases. Without an UnzipToPath the user gets the standard instruction. An
        // UnzipToPath that differs from the default brings the instruction to change the box from
        // UnzipDefault to UnzipTarget. One that matches the default only asks for Enter.
        if (UnzipToPath.isEmpty()) {
            instruction = QStringLiteral("When that appears (and IF your installation is a "
                                         "standard one), just hit 'Enter' on your keyboard to "
                                         "'Unzip' the update.");
        } else if (!SameFolder(UnzipToPath, UnzipDefault)) {
            // Compared as folders: the program's folder, told with its closing "/", is the
            // update's own default when the program lies there, and the user must not be told
            // to change a folder into itself. Folder names are told exactly as they are: on
            // this file system a name in another case is another folder.
            instruction = QStringLiteral("In your case, the default 'Unzip To' path is NOT what's "
                                         "needed.  Prior to Unzipping, YOU'LL NEED TO CHANGE IT, "
                                         "as follows:") +
                          BL + QStringLiteral("     from ") + DQ + UnzipDefault + DQ +
                          QStringLiteral(" to ") + DQ + UnzipTarget + DQ;
        } else {
            instruction = QStringLiteral("When that appears, please 'Enter' on your keyboard (to "
                                         "'Unzip' the update).");
        }

        step = 3.3;
        // Checked here only to word the restart line; step 6 checks again before choosing what to
        // start.
        const bool haveUpdater = PathExists(updaterPath);
        const QString restart =
            haveUpdater ? QStringLiteral("After unzipping, please hit 'Enter' again to close the "
                                         "Lookwise Self-Extractor utility, and re-start ") +
                              kProduct + QStringLiteral(".")
                        : QStringLiteral("Then, you can re-start ") + kProduct + QStringLiteral(".");

        step = 4;
        // Pending events are handled on both sides of the blocking message box.
        QCoreApplication::processEvents();
        MsgBox(closing + BL + instruction + BL + restart, vbOKOnly,
               QStringLiteral("Updating ") + kProduct + QStringLiteral(", Step 2"));
        QCoreApplication::processEvents();

        step = 5;
        const lwsig::Verdict verdict =
            lwsig::VerifyFile(QFile::encodeName(updatePath).toStdString(), lwbuild::SigningPublicKey);
        // After a failed check, the file is deleted if possible and the message says whether it
        // was; nothing is started.
        if (!verdict.Ok()) {
            // Never left where the updater or a user could run it.
            const bool deleted = QFile::remove(updatePath);
            MsgBox(QStringLiteral("The downloaded update '") + updatePath +
                       QStringLiteral("' failed verification: ") +
                       QString::fromStdString(verdict.reason) +
                       (deleted ? QStringLiteral(".  It has been deleted and will not be run, and ")
                                : QStringLiteral(".  It will not be run, and ")) +
                       kProduct + QStringLiteral(" keeps running as it is.") + BL +
                       QStringLiteral("Please try the update again.  If this happens again, "
                                      "please consult with KelBrook."),
                   vbOKOnly | vbExclamation, QStringLiteral("Update Failed Verification"));
            return;
        }

        step = 6;
        qint64 taskId = 0;
        // With the updater present, it gets the hand-over file in its own folder and is started
        // there. Without it, the update file itself is made executable and started from that same
        // folder.
        if (PathExists(updaterPath)) {
            step = 6.1;
            WriteHandOver(c.OprtvAppPath + QStringLiteral("TrnsfrUpdtInfo.TXT"), c.PrgrmPath,
                          updatePath);
            step = 6.2;
            taskId = StartDetached(updaterPath, c.OprtvAppPath);
        } else {
            step = 6.3;
            // A download arrives without the right to run; its signature has just been checked.
            QFile update(updatePath);
            // Owner execute rights are added to the existing permissions; a failure throws before
            // anything is started.
            if (!update.setPermissions(update.permissions() | QFileDevice::ExeOwner |
                                       QFileDevice::ExeUser))
                throw ErrorFromFile(update, updatePath);
            taskId = StartDetached(updatePath, c.OprtvAppPath);
        }
        // Both branches take the id from StartDetached, which throws rather than return 0, so this
        // is reached only after a real start.
        if (taskId != 0) EndProgram();
    } catch (const LwError& e) {
        // Any LwError from the steps above is reported with its step, and the function returns
        // with the program still running.
        DoErrorMessage(e, kProc, step);
    }
}

}  // namespace lw
