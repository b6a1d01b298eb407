#include "mail/frmEmailer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QFileInfo>
#include <QUrl>
#include <memory>
#include <optional>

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
// How long the hand-over is watched before the mail counts as handed over: long enough to see
// xdg-email refuse it at once, short enough that nothing waits on a mail program that keeps
// xdg-email running while its compose window is open. A failure after that is still told.
constexpr int HandOverGraceMs = 2000;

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

void ShowSendFailure(const LwError& e);

// The classic mail error for how xdg-email ended (none when it worked). Exit codes of
// xdg-email: 1 bad arguments, 2 a file is missing, 3 no mail handler, 4 the handler failed,
// 5 a file cannot be read.
std::optional<LwError> ExitError(int exitCode, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit)
        return LwError(MailFailure, QStringLiteral("Unspecified failure has occurred"));
    switch (exitCode) {
        case 0: return std::nullopt;
        case 1: return LwError(MailInvalidMessage, QStringLiteral("Invalid message"));
        case 2: return LwError(MailAttachmentNotFound, QStringLiteral("Attachment not found"));
        case 3:
            return LwError(MailNotSupported,
                           QStringLiteral("No mail program is set to handle 'mailto' links"));
        case 5: return LwError(MailAttachmentOpenFailure, QStringLiteral("Cannot open attachment"));
        default: return LwError(MailFailure, QStringLiteral("Unspecified failure has occurred"));
    }
}

// Runs xdg-email with the one mailto URL. A failure within the grace time is thrown as its
// classic mail error; after it, the mail is with the mail program, and a failure exit that
// still comes is told to the user then.
void HandOver(const QString& program, const QString& url) {
    auto proc = std::make_unique<QProcess>();
    proc->setProgram(program);
    proc->setArguments({url});
    proc->setStandardInputFile(QProcess::nullDevice());
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->start();
    if (!proc->waitForStarted(10000))
        throw LwError(ComponentMissing, QString(), QStringLiteral("xdg-email"));
    if (proc->state() != QProcess::NotRunning) {
        // Let windows repaint while the mail program takes the message.
        QEventLoop loop;
        QObject::connect(proc.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(HandOverGraceMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (proc->state() != QProcess::NotRunning) {
        QProcess* running = proc.release();
        running->setParent(QCoreApplication::instance());
        QObject::connect(running, &QProcess::finished, running,
                         [running](int exitCode, QProcess::ExitStatus status) {
                             running->deleteLater();
                             if (const auto e = ExitError(exitCode, status)) {
                                 QApplication::beep();
                                 ShowSendFailure(*e);
                             }
                         });
        return;
    }
    if (const auto e = ExitError(proc->exitCode(), proc->exitStatus())) throw *e;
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

}  // namespace

bool IsMailAddress(const QString& address) {
    if (address.contains(QLatin1String("mailto:"), Qt::CaseInsensitive)) return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')) || at == address.size() - 1)
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    // Letters of any script count; among ASCII only what an address may hold outside quotes.
    static const QString localMarks = QStringLiteral("!#$%&'*+/=^_`{|}~-.");
    for (QChar c : local) {
        if (c.unicode() > 127 ? !c.isLetterOrNumber() : !(c.isLetterOrNumber() || localMarks.contains(c)))
            return false;
    }
    if (local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.'))) return false;
    for (QChar c : domain) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.'))) return false;
    }
    return !domain.startsWith(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.')) &&
           !domain.contains(QLatin1String(".."));
}

QString MailtoUrl(const QStringList& recipients, const QString& subject, const QString& body,
                  const QStringList& attachments) {
    // Every line break goes as CR LF, whatever the text used.
    auto crlf = [](QString text) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return text;
    };
    // UTF-8, every byte but the unreserved ones percent-encoded (the address keeps its "@").
    auto encode = [](const QString& text, const QByteArray& keep = QByteArray()) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
    };
    QStringList to;
    for (const QString& r : recipients) to << encode(r, "@");
    QStringList fields;
    if (!subject.isEmpty()) fields << QStringLiteral("subject=") + encode(crlf(subject));
    if (!body.isEmpty()) fields << QStringLiteral("body=") + encode(crlf(body));
    for (const QString& file : attachments)
        fields << QStringLiteral("attach=") + encode(QFileInfo(file).absoluteFilePath());
    QString url = QStringLiteral("mailto:") + to.join(QLatin1Char(','));
    if (!fields.isEmpty()) url += QLatin1Char('?') + fields.join(QLatin1Char('&'));
    return url;
}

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
            // Only an address goes into the mail: anything else is a recipient the mail
            // system cannot accept, refused before it reaches a command line.
            if (!IsMailAddress(address))
                throw LwError(MailInvalidRecips, QStringLiteral("Invalid recipients"));
            recipients << address;
        }

        // The whole message goes as one mailto URL built here: xdg-email passes its other
        // arguments through the shell's echo, which eats backslash sequences, while a URL
        // of percent-encoded UTF-8 reaches the mail program character for character.
        step = 7;
        const QString url = MailtoUrl(recipients, Subject, MessageText, AttachmentList);

        QCoreApplication::processEvents();
        step = 9;
        for (;;) {
            try {
                HandOver(program, url);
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
