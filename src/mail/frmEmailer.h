// Hands one mail (recipients, subject, text, attachments) to the user's own mail client,
// whose compose window shows it for the user to review and send. The program never talks to
// a mail server itself. The hand-over is xdg-email (found on PATH), given one mailto URL that
// holds the whole message, never through a shell.
#pragma once

#include <QString>
#include <QStringList>

namespace lw {

class frmEmailer {
public:
    static constexpr int MaxAttachments = 20;

    // SendTo holds one or more recipients separated by CR LF, "," or ";"; it is normalised in
    // place to ";". Without the compose window, each recipient gets a message of its own.
    // True when at least one message was handed over.
    bool TakeEmailRequest(QString& SendTo, const QString& Subject, const QString& MessageText,
                          bool WhthrToShwBfrSnd, const QStringList& Attachments);
    // Hands one message over (with every file of AttachmentList). WhetherToResolve is kept for
    // the classic contract: a retry after a refused recipient switches it.
    bool SendEmail(const QString& SendTo, const QString& Subject, const QString& MessageText,
                   bool WhthrToShwBfrSnd, bool& WhetherToResolve);
    // Ends the mail session; there is none to keep between hand-overs here.
    void SessionSignOff();

    QStringList AttachmentList;  // full paths, at most MaxAttachments

private:
    bool RunSendSequence(const QString& SendTo, const QString& Subject, const QString& MessageText,
                         bool WhthrToShwBfrSnd, bool& WhetherToResolve, int& retries,
                         bool secondRun);
};

// Whether text is one mail address, local@domain, and nothing else (no name, no second
// address, no "?", "mailto:", blanks or line breaks).
bool IsMailAddress(const QString& address);

// The RFC 6068 mailto URL of a message: addresses, subject, body (line breaks as CR LF) and
// attached files, percent-encoded as UTF-8.
QString MailtoUrl(const QStringList& recipients, const QString& subject, const QString& body,
                  const QStringList& attachments = QStringList());

// One request on a fresh frmEmailer, released at the end.
bool TakeEmailRequest(QString& SendTo, const QString& Subject, const QString& MessageText,
                      bool WhthrToShwBfrSnd, const QStringList& Attachments = QStringList());

}  // namespace lw
