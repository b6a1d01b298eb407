#include "frame/ProgramHooks.h"

#include <QString>

#include "catalogue/modLwInTl.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "mail/frmEmailer.h"
#include "shared/frmOptions.h"

namespace lw {

void InstallProgramHooks() {
    CatalogueHooks hooks;
    hooks.ShowMessage = [](const std::string& title, const std::string& text) {
        MsgBox(QString::fromStdString(text), vbOKOnly, QString::fromStdString(title));
    };
    hooks.ReportError = [](const std::string& procName, int number, const std::string& description) {
        DoErrorMessage(LwError(number, QString::fromStdString(description)),
                       QString::fromStdString(procName));
    };
    SetCatalogueHooks(std::move(hooks));
    // Dialogs of the shared layer place themselves by the frame's rules and size.
    FramePlacementHooks().CenterForm = CenterForm;
    FramePlacementHooks().FrameWdth = [] { return Ctx().FrameWdth; };
    FramePlacementHooks().FrameHght = [] { return Ctx().FrameHght; };
    // Error reports go out through the user's own mail program, compose window shown.
    SetReportMailer([](QString& sendTo, const QString& subject, const QString& text) {
        return TakeEmailRequest(sendTo, subject, text, true, QStringList());
    });
}

}  // namespace lw
