// The program's HTTP client (the classic internet transfer control's place): a synchronous
// fetch of a small text that keeps the windows alive, and one asynchronous GET whose body is
// handed on in pieces of at most 1024 bytes as it arrives. One request at a time; a second
// while one runs is refused as "still executing". Every request has a time-out.
//
// A login travels only in an Authorization header, never in a URL, never in a log, and only
// over https (plain http only to this machine itself, for local test servers). Redirects are
// not followed: an answer that points elsewhere is the answer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace lw {

// The classic transfer errors, mapped from the network's in one place (ClassicInetError).
inline constexpr int InetTimedOut = 35761;        // the request timed out
inline constexpr int InetStillExecuting = 35764;  // still executing a previous request
inline constexpr int InetCannotConnect = 35756;   // cannot connect (no route, refused, no host)
inline constexpr int InetInsecureLogin = 35754;   // a login would travel unencrypted
inline constexpr int InetOther = 12031;           // any other failure of the connection

int ClassicInetError(QNetworkReply::NetworkError error, bool timedOut);

// Whether a login may be sent to url: https, or http to a loopback address.
bool LoginMayGoTo(const QUrl& url);

struct InetLogin {
    QString UserName;
    QString Password;
};

// How a GET ended.
struct InetOutcome {
    int Error = 0;             // a classic number above, 0 when the transfer itself went well
    QString ErrorText;         // the network's words
    int HttpStatus = 0;        // 0 when no answer came
    QString HttpReason;
    qint64 Announced = -1;     // Content-Length, -1 when the server gave none
    qint64 Received = 0;       // body bytes handed on
    bool Cancelled = false;    // stopped by Cancel()

    bool HttpOk() const { return HttpStatus >= 200 && HttpStatus < 300; }
    // The server sent less than it announced (the connection was cut).
    bool ShortOfAnnounced() const { return Announced >= 0 && Received < Announced; }
};

class InternetTransfer : public QObject {
    Q_OBJECT
public:
    InternetTransfer();
    ~InternetTransfer() override;

    // Fetches url and returns the body of a 2xx answer as text, waiting while window events
    // run. A connection that cannot be made gives an empty text (as no network does); a
    // time-out throws LwError 35761, a request while another runs 35764, an unencrypted
    // login 35754, a refused login (401) or any other HTTP error an LwError whose number is
    // the HTTP status and whose description is the server's reason.
    QString OpenURL(const QUrl& url, const std::optional<InetLogin>& login = std::nullopt);

    // Starts a GET and returns at once. Throws LwError 35764 while a request runs, 35754 for
    // an unencrypted login. Body pieces come as BodyPiece, the end as Finished.
    void Execute(const QUrl& url, const std::optional<InetLogin>& login = std::nullopt);
    bool StillExecuting() const;
    // Stops the GET under way (Finished still comes, with Cancelled set).
    void Cancel();

    // Time-outs in milliseconds: the whole of an OpenURL, and a GET's longest silence.
    static void SetTimeouts(int openUrlMs, int transferMs);
    static int OpenUrlTimeoutMs();
    static int TransferTimeoutMs();
    // Certificates trusted besides the system's (a test's throwaway certificate).
    static void SetExtraCaCertificates(const QList<QSslCertificate>& certificates);

signals:
    void BodyPiece(const QByteArray& piece);
    void Finished(const lw::InetOutcome& outcome);

private:
    QNetworkRequest Request(const QUrl& url, const std::optional<InetLogin>& login, int timeoutMs) const;
    void ReadPieces();
    void Finish();

    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    bool busy_ = false;
    bool reading_ = false;
    bool finishPending_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
    qint64 received_ = 0;
};

}  // namespace lw
