// The shared error reporter. Every routine that traps a failure hands it here with its own
// name ("frmPartsLookup.Form_Load") and the step it had reached.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "shared/LwError.h"

namespace lw {

// A step number as the routine counts them (0.5, 2.1, 14.3); printed as a plain decimal.
using Step = std::optional<double>;
QString StepText(double step);

// Arguments after the error follow the classic reporter's order.
void DoErrorMessage(const LwError& error, const QString& ProcName, Step step = std::nullopt,
                    QString ExtraInfo = QString(), const QString& AdvisoryTitle = QString(),
                    bool Repeated = false, bool TerminateAfter = false,
                    const QString& FileLabel = QString(), bool QuietOnly = false,
                    bool InformOnly = false, const QString& DescriptionText = QString());

// How a report reaches the user's mail client. The program wires the mail hand-over in at
// start (this layer cannot link the mail layer); with none installed a report goes nowhere.
using MailHandOver =
    std::function<bool(QString& sendTo, const QString& subject, const QString& text)>;
void SetReportMailer(MailHandOver mailer);

// What the reporter keeps for the life of the program; tests reset it.
struct ErrorReporterState {
    bool Busy = false;      // a report is under way: errors meanwhile are dropped
    QString UserName;       // as last entered
    QString BusinessName;
};
ErrorReporterState& ReporterState();

}  // namespace lw
