#include "mail/frmEmailer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "mail/modGetDefaultMailClient.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"
#include "shared/modWait.h"

namespace lw {

namespace {

const QString BL = QStringLiteral("\n\n");
constexpr int RetryLimit = 10;
// How long the hand-over may take before the mail client counts as having the message: some
// clients keep xdg-email waiting for as long as their compose window is open.
constexpr int HandOverWaitMs = 60000;

// Classic mail error numbers that the hand-over's failures map onto.
constexpr int MailUserAbort = 32001;
constexpr int MailFailure = 32002;
constexpr int MailAttachmentNotFound = 32011;
constexpr int MailAttachmentOpenFailure = 32012;
constexpr int MailUnknownRecipient = 32014;
constexpr int MailInvalidMessage = 32017;
constexpr int MailInvalidRecips = 32025;
constexpr int MailNotSupported = 32026;
constexpr int ComponentMissing = 339;

// Runs xdg-email and turns its outcome into a classic mail error (nothing when it worked).
// Exit codes of xdg-email: 1 bad arguments, 2 a file is missing, 3 no mail handler, 4 the
// handler failed, 5 a file cannot be read.
void HandOver(const QString& program, const QStringList& args) {
    auto* proc = new QProcess;
    std::unique_ptr<QProcess> owned(proc);
    proc->setProgram(program);
    proc->setArguments(args);
    proc->setStandardInputFile(QProcess::nullDevice());
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->start();
    if (!proc->waitForStarted(10000))
        throw LwError(ComponentMissing, QString(), QStringLiteral("xdg-email"));
    if (proc->state() != QProcess::NotRunning) {
        // Let windows repaint while the mail client takes the message.
        QEventLoop loop;
        QObject::connect(proc, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(HandOverWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (proc->state() != QProcess::NotRunning) {
        // Still busy: the client's window is up with the message. Leave it running.
        QObject::connect(proc, &QProcess::finished, proc, &QObject::deleteLater);
        proc->setParent(QCoreApplication::instance());
        owned.release();
        return;
    }
    if (proc->exitStatus() != QProcess::NormalExit)
        throw LwError(MailFailure, QStringLiteral("Unspecified failure has occurred"));
    switch (proc->exitCode()) {
        case 0:
            return;
        case 1:
            throw LwError(MailInvalidMessage, QStringLiteral("Invalid message"));
        case 2:
            throw LwError(MailAttachmentNotFound, QStringLiteral("Attachment not found"));
        case 3:
            throw LwError(MailNotSupported,
                          QStringLiteral("No mail program is set to handle 'mailto' links"));
        case 5:
            throw LwError(MailAttachmentOpenFailure, QStringLiteral("Cannot open attachment"));
        default:
            throw LwError(MailFailure, QStringLiteral("Unspecified failure has occurred"));
    }
}

void ShowComponentMissing() {
    MsgBox(QStringLiteral("Your system is missing the desktop run-time file: xdg-email.") + BL +
               QStringLiteral("This file must be installed to enable programatic sending of "
                              "emails.") +
               BL + QStringLiteral("Normally, the installer for ") + AppTitle +
               QStringLiteral(" would have done this for you.  You may want to run the installer "
                              "again, or consult with Kelbrook."),
           vbOKOnly | vbExclamation,
           QStringLiteral("Cannot Email Without Critical Windows Component"));
}

void ShowSendFailure(const LwError& e) {
    const QString t = AppTitle;
    const int answer = MsgBox(
        QStringLiteral("In response to your Send-Mail request, Windows produced the following "
                       "response:") +
            BL + QStringLiteral("     ") + QString::number(e.Number()) + QStringLiteral(" (") +
            e.Description() + QStringLiteral(")") + BL +
            QStringLiteral("This means there is some fault IN YOUR SYSTEM'S email setup.") + BL +
            QStringLiteral("In seeking solution, please understand that while ") + t +
            QStringLiteral(" is reporting the fault, it's simply describing a problem Windows "
                           "encountered.") +
            BL + QStringLiteral("For clarity, ") + t +
            QStringLiteral(" does not actually send emails to the outside world.  It simply hands "
                           "the item to Windows, asking that it be passed to your email program, "
                           "which does the actual sending.") +
            BL + QStringLiteral("So please understand, solution to this problem is not in ") + t +
            QStringLiteral("; it's within Windows and/or its installed email program setup.") + BL +
            QStringLiteral("Now that you understand the above, would you like help in "
                           "troubleshooting your Windows/Email setup?"),
        vbYesNoCancel | vbExclamation,
        QStringLiteral("Email Failed . . . Important, PLEASE READ!"));
    if (answer != vbYes) return;
    MsgBox(QStringLiteral("Suggested Steps:") + BL +
               QStringLiteral("1.  Make sure a MAPI-compliant email program is properly installed "
                              "(preferably Outlook Express);\n"
                              "2.  Make sure Windows is configured to recognize the above as its "
                              "DEFAULT email program;\n"
                              "3.  Make sure that program is configured to connect correctly to "
                              "your ISP, and that it can successfully send emails.\n"
                              "4.  Make sure no virus protection or similar programs are "
                              "interfering (as a test, try disabling any such program).\n"
                              "5.  Make sure you are not infected with any viruses.\n") +
               QStringLiteral("\nIf all the above is fully addressed, your emails should proceed "
                              "perfectly."),
           vbOKOnly,
           QStringLiteral("Troubleshooting a Failure by Windows to Execute an "
                          "Application-Initiated Email Request"));
}

// xdg-email writes every line break as CR LF itself; a CR of ours would arrive doubled.
QString PlainLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

bool TakeEmailRequest(QString& SendTo, const QString& Subject, const QString& MessageText,
                      bool WhthrToShwBfrSnd, const QStringList& Attachments) {
    auto emailer = std::make_unique<frmEmailer>();
    return emailer->TakeEmailRequest(SendTo, Subject, MessageText, WhthrToShwBfrSnd, Attachments);
}

bool frmEmailer::TakeEmailRequest(QString& SendTo, const QString& Subject,
                                  const QString& MessageText, bool WhthrToShwBfrSnd,
                                  const QStringList& Attachments) {
    double step = 1;
    try {
        if (!WhthrToShwBfrSnd && TrimBlanks(SendTo).isEmpty()) {
            MsgBox(QStringLiteral("Must have an email address to send to."));
            return false;
        }

        step = 2;
        AttachmentList.clear();
        for (const QString& entry : Attachments) {
            if (entry.isEmpty()) continue;
            if (PathExists(entry)) {
                if (AttachmentList.size() >= MaxAttachments) throw LwError(9);
                AttachmentList << entry;
            } else {
                MsgBox(QStringLiteral("Did not find the expected file to attach: ") + entry);
            }
        }

        step = 3;
        QString separator;
        if (SendTo.contains(QLatin1String("\r\n")))
            separator = QStringLiteral("\r\n");
        else if (SendTo.contains(QLatin1Char(',')))
            separator = QStringLiteral(",");
        else if (SendTo.contains(QLatin1Char(';')))
            separator = QStringLiteral(";");
        int count = 1;
        if (!separator.isEmpty()) {
            SendTo.replace(separator, QStringLiteral(";"));
            count = 1 + SendTo.count(QLatin1Char(';'));
        }

        step = 4;
        const QString client = GetDefaultMailClient();
        if (client == QLatin1String("None")) {
            MsgBox(QStringLiteral("To use the Tasklane email feature, you need to set an email "
                                  "program as your desktop's default handler for 'mailto' links "
                                  "(for example with 'xdg-mime default').") +
                       BL + QStringLiteral("(NOTE: The system presently detects '") + client +
                       QStringLiteral("' as your email client.)"),
                   vbOKOnly | vbInformation,
                   QStringLiteral("Can't Send Mail with Present Windows Setup . . ."));
            return false;
        }
        // Every desktop mail client takes several recipients; none resolves names for us.
        bool WhetherToResolve = false;

        step = 5;
        bool anySent = false;
        if (WhthrToShwBfrSnd || count < 2) {
            anySent = SendEmail(SendTo, Subject, MessageText, WhthrToShwBfrSnd, WhetherToResolve);
        } else {
            for (int i = 1; i <= count; ++i) {
                if (SendEmail(NthField(SendTo, QStringLiteral(";"), i), Subject, MessageText,
                              WhthrToShwBfrSnd, WhetherToResolve))
                    anySent = true;
            }
        }
        AttachmentList.clear();
        return anySent;
    } catch (const LwError& e) {
        DoErrorMessage(e, QStringLiteral("frmEmailer.TakeEmailRequest"), step);
        return false;
    }
}

bool frmEmailer::SendEmail(const QString& SendTo, const QString& Subject,
                           const QString& MessageText, bool WhthrToShwBfrSnd,
                           bool& WhetherToResolve) {
    if (TrimBlanks(SendTo).isEmpty() && !WhthrToShwBfrSnd) return false;
    int retries = 0;
    return RunSendSequence(SendTo, Subject, MessageText, WhthrToShwBfrSnd, WhetherToResolve,
                           retries, false);
}

bool frmEmailer::RunSendSequence(const QString& SendTo, const QString& Subject,
                                 const QString& MessageText, bool WhthrToShwBfrSnd,
                                 bool& WhetherToResolve, int& retries, bool secondRun) {
    double step = 1;
    try {
        // Sign-on: the hand-over program must be there.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        if (program.isEmpty())
            throw LwError(ComponentMissing, QString(), QStringLiteral("xdg-email"));

        step = 5;
        QStringList recipients;
        for (const QString& item : SendTo.split(QLatin1Char(';'))) {
            const QString address = TrimBlanks(item);
            if (address.isEmpty()) continue;
            // xdg-email takes only addresses here; anything else (or a leading "-", which it
            // would read as an option) is a recipient the mail system cannot accept.
            if (!address.contains(QLatin1Char('@')) || address.startsWith(QLatin1Char('-')) ||
                address.contains(QLatin1Char('\n')) || address.contains(QLatin1Char('\r')))
                throw LwError(MailInvalidRecips, QStringLiteral("Invalid recipients"));
            recipients << address;
        }

        step = 7;
        QStringList args{QStringLiteral("--utf8")};
        step = 8;
        // xdg-email refuses an empty subject or body argument: leave them out instead.
        if (!Subject.isEmpty()) args << QStringLiteral("--subject") << Subject;
        if (!MessageText.isEmpty())
            args << QStringLiteral("--body") << PlainLineBreaks(MessageText);
        step = 8.5;
        for (const QString& file : AttachmentList) args << QStringLiteral("--attach") << file;
        args << recipients;

        QCoreApplication::processEvents();
        step = 9;
        for (;;) {
            try {
                HandOver(program, args);
                break;
            } catch (const LwError& e) {
                if (e.Number() == MailFailure && retries < RetryLimit) {
                    SleepX(5);
                    ++retries;
                    continue;
                }
                throw;
            }
        }

        step = 10;
        SessionSignOff();
        return true;
    } catch (const LwError& e) {
        if (secondRun) throw;
        const int number = e.Number();
        if (number == MailUserAbort) {
            SessionSignOff();
            return false;
        }
        if (number == ComponentMissing) {
            ShowComponentMissing();
            return false;
        }
        if ((number == MailUnknownRecipient || number == MailInvalidRecips) &&
            retries < RetryLimit) {
            SleepX(5);
            ++retries;
            WhetherToResolve = !WhetherToResolve;
            return RunSendSequence(SendTo, Subject, MessageText, WhthrToShwBfrSnd, WhetherToResolve,
                                   retries, true);
        }
        if (step == 9) {
            QApplication::beep();
            SessionSignOff();
            ShowSendFailure(e);
            return false;
        }
        SessionSignOff();
        DoErrorMessage(e, QStringLiteral("frmEmailer.SendEmail"), step);
        return false;
    }
}

void frmEmailer::SessionSignOff() {}

}  // namespace lw
