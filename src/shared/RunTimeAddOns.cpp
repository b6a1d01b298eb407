#include "shared/RunTimeAddOns.h"

#include <QFile>

#include "LwBuildSettings.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"

namespace lw {

namespace {

const QString kProcName = QStringLiteral("modSharedItems.ManageRunTimeAddOns");
const QString kBlank = QStringLiteral("\n\n");
const QString kNeededWarningTitle = QStringLiteral("Upgrade Assistance Needed . . . Warning");
const QString kNeededWarning = QStringLiteral(
    "Absent success in installing this newly required file, certain new features in Tasklane "
    "will be unavailable.  You may encounter errors, or even total operational failure.");

ComponentRegistrar& Registrar() {
    static ComponentRegistrar registrar;
    return registrar;
}

QString FolderForMessage(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

void TellCopyRefused(const QString& componentFile, const QString& systemFolder) {
    MsgBox(QStringLiteral("This version of Tasklane requires a new Windows runtime file: ") +
               componentFile + kBlank + QStringLiteral("It needs to be installed in your '") +
               FolderForMessage(systemFolder) + QStringLiteral("' folder.") + kBlank +
               QStringLiteral("However, your system is not permitting Tasklane to copy it there.") +
               kBlank +
               QStringLiteral("This is mostly likely because under the present log-in you lack "
                              "administrator rights on this machine.") +
               kBlank +
               QStringLiteral("To remedy the problem, we suggest you log out, then log back in as "
                              "a user with administrative rights, and run Tasklane.  This should "
                              "allow it to install the new file, then you may log out again and "
                              "log back in normally."),
           vbOKOnly, QStringLiteral("Upgrade Assistance Required . . ."));
    MsgBox(kNeededWarning, vbOKOnly | vbExclamation, kNeededWarningTitle);
}

// Registration has no meaning for component files here: the command that would register the
// component goes to the registrar hook (a no-op that always succeeds by default).
void Register(const QString& source, const QString& systemCopy) {
    const QString ending = source.right(3).toLower();
    QString command;
    if (ending == QStringLiteral("exe"))
        command = systemCopy + QStringLiteral(" /regserver");
    else if (ending == QStringLiteral("dll") || ending == QStringLiteral("ocx"))
        command = QStringLiteral("regsvr32 ") + systemCopy;
    else
        return;
    if (Registrar()) Registrar()(command);
}

}  // namespace

RunTimeAddOnsState& AddOnsState() {
    static RunTimeAddOnsState state;
    return state;
}

void SetComponentRegistrar(ComponentRegistrar registrar) { Registrar() = std::move(registrar); }

bool ManageRunTimeAddOns(const QString& ComponentFile, bool TalkToUser, bool EvenIfPresent,
                         bool RegisterAfterCopy) {
    double step = 1;
    try {
        for (;;) {  // the user's "Yes, unzipped" starts the check again from the top
            step = 1;
            const QString programCopy = OperativeFolder() + ComponentFile;
            QString sharedCopy;
            QString source = programCopy;
            QString systemCopy;

            step = 2;
            try {
                const QString sharedFolder = AddOnsState().SharedComponentsFolder;
                if (!sharedFolder.isEmpty()) {
                    sharedCopy = sharedFolder + QLatin1Char('/') + ComponentFile;
                    if (sharedCopy.compare(programCopy, Qt::CaseInsensitive) != 0) {
                        if (PathExists(sharedCopy)) {
                            source = sharedCopy;
                        } else if (CopyFileVerified(programCopy, sharedCopy, 0, false, true)) {
                            QFile::remove(programCopy);
                            source = sharedCopy;
                        }
                    }
                }
                systemCopy = JoinPath(SystemFolderPath(), ComponentFile);
            } catch (const LwError&) {
                // Go on with the program copy as the source.
                source = programCopy;
                if (systemCopy.isEmpty()) systemCopy = JoinPath(SystemFolderPath(), ComponentFile);
            }

            step = 3;
            if (PathExists(systemCopy) && !EvenIfPresent) return true;

            if (PathExists(source)) {
                step = 5;
                bool copied = false;
                bool failed = false;
                try {
                    if (IsFileOlder(systemCopy, source, std::nullopt, 30)) {
                        copied = CopyFileVerified(source, systemCopy, 0, true, true);
                        failed = !copied;
                    }
                } catch (const LwError&) {
                    failed = true;
                }
                if (failed) {
                    if (TalkToUser) TellCopyRefused(ComponentFile, SystemFolderPath());
                    return false;
                }
                if (copied && RegisterAfterCopy) {
                    step = 5.5;
                    try {
                        Register(source, systemCopy);
                    } catch (...) {
                        return false;
                    }
                }
                return true;
            }

            step = 6;
            if (!TalkToUser) return true;
            MsgBox(QStringLiteral("This version of Tasklane requires a new Windows runtime file: ") +
                       ComponentFile + kBlank +
                       QStringLiteral("Normally, it would have been unzipped with the update and "
                                      "auto-installed for you.") +
                       kBlank + QStringLiteral("However, it's nowhere in sight.") + kBlank +
                       QStringLiteral("To remedy this, we're going to connect you to the website, "
                                      "and open the needed download.") +
                       kBlank +
                       QStringLiteral("You'll need to 'run' the download (in fact, you may need to "
                                      "choose 'run' twice).") +
                       kBlank +
                       QStringLiteral("After you see the 'Winzip Self-Extractor' box, your job is "
                                      "simply to click on the 'Unzip' button, then close the "
                                      "download."),
                   vbOKOnly, QStringLiteral("Upgrade Assistance Required . . ."));
            HostAction(QStringLiteral("OpenAddress"),
                       QStringLiteral("https://") + QString::fromUtf8(lwbuild::MakerWebHost) +
                           QStringLiteral("/AddedWinComponents.exe"));
            const int answer =
                MsgBox(QStringLiteral("Have you unzipped the download, per prior instructions?") +
                           kBlank +
                           QStringLiteral("(Hint, please don't answer 'Yes' until in fact you've "
                                          "done so.)"),
                       vbYesNoCancel | vbQuestion, QStringLiteral("Upgrade Assistance Needed . . ."));

            step = 6.5;
            if (answer != vbYes) {
                MsgBox(kNeededWarning, vbOKOnly | vbExclamation, kNeededWarningTitle);
                return true;
            }
            if (PathExists(ComponentFile)) {
                CopyFileVerified(ComponentFile, systemCopy, 0, false, false);
                continue;
            }
            if ((!sharedCopy.isEmpty() && PathExists(sharedCopy)) || PathExists(programCopy))
                continue;
            MsgBox(QStringLiteral("It does not appear you did the unzip.") + kBlank +
                       QStringLiteral("In this circumstance, certain new features in Tasklane will "
                                      "be unavailable.  You may encounter errors, or even total "
                                      "operational failure."),
                   vbOKOnly | vbExclamation, QStringLiteral("File Not Downloaded"));
            return true;
        }
    } catch (const LwError& e) {
        DoErrorMessage(e, kProcName, step);
        return false;
    }
}

}  // namespace lw
