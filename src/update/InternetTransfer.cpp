/*
 * Implements the one-request-at-a-time HTTP client. A process-wide Settings object holds the
 * time-outs and extra CA certificates that every request built by Request picks up. OpenURL blocks
 * in a local event loop until the reply finishes or its deadline timer aborts it, then turns the
 * result into text or an LwError. Execute wires the reply's readyRead and finished signals to
 * ReadPieces and Finish, which hand the body on as BodyPiece signals and end with one Finished
 * signal carrying an InetOutcome. busy_ keeps the two paths from overlapping.
 */
#include "update/InternetTransfer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include "shared/LwError.h"

namespace lw {

namespace {

// Read afresh by each request, so a change affects only requests started after it.
struct Settings {
    int openUrlMs = 30000;
    int transferMs = 60000;
    QList<QSslCertificate> extraCas;
};

Settings& Config() {
    static Settings s;
    return s;
}

// Resets the busy flag however the request ends.
struct BusyFlag {
    bool& flag;
    explicit BusyFlag(bool& f) : flag(f) { flag = true; }
    ~BusyFlag() { flag = false; }
};

// These errors mean no connection could be made at all; OpenURL turns them into an empty answer
// rather than an error.
bool IsConnectionFailure(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::UnknownNetworkError:
            return true;
        default:
            return false;
    }
}

}  // namespace

// timedOut comes from the caller's own deadline and is checked first, so the abort that deadline
// caused is not reported as some other failure.
int ClassicInetError(QNetworkReply::NetworkError error, bool timedOut) {
    if (timedOut) return InetTimedOut;
    if (error == QNetworkReply::NoError) return 0;
    // A time-out the network layer enforces itself arrives as a cancellation.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError ||
        error == QNetworkReply::ProxyTimeoutError)
        return InetTimedOut;
    if (IsConnectionFailure(error)) return InetCannotConnect;
    return InetOther;
}

bool LoginMayGoTo(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) return true;
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void InternetTransfer::SetTimeouts(int openUrlMs, int transferMs) {
    Config().openUrlMs = openUrlMs;
    Config().transferMs = transferMs;
}
int InternetTransfer::OpenUrlTimeoutMs() { return Config().openUrlMs; }
int InternetTransfer::TransferTimeoutMs() { return Config().transferMs; }
void InternetTransfer::SetExtraCaCertificates(const QList<QSslCertificate>& certificates) {
    Config().extraCas = certificates;
}

InternetTransfer::InternetTransfer() : manager_(new QNetworkAccessManager(this)) {
    // A login goes only where it was sent: no redirect is followed, no login is reused.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Disconnecting before the abort keeps the abort's finished signal from reaching Finish on an
// object that is being destroyed.
InternetTransfer::~InternetTransfer() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

QNetworkRequest InternetTransfer::Request(const QUrl& url, const std::optional<InetLogin>& login,
                                          int timeoutMs) const {
    QNetworkRequest request(url);
    // The per-request attributes repeat the manager's redirect policy and keep credentials and
    // answers out of any cache, so every call goes to the network.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The extra CAs are added to the default configuration rather than replacing it, so the
    // system's roots stay trusted.
    if (!Config().extraCas.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(Config().extraCas);
        request.setSslConfiguration(ssl);
    }
    if (login) {
        // Basic credentials are user:password in UTF-8, then base64: a:b gives YTpi.
        const QByteArray pair = (login->UserName + QLatin1Char(':') + login->Password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    return request;
}

QString InternetTransfer::OpenURL(const QUrl& url, const std::optional<InetLogin>& login) {
    if (busy_) throw LwError(InetStillExecuting, QStringLiteral("Still executing last request"));
    if (login && !LoginMayGoTo(url))
        throw LwError(InetInsecureLogin, QStringLiteral("A login may go only to an https address"));
    // BusyFlag clears busy_ on every exit, including each throw below.
    BusyFlag busy(busy_);
    QNetworkReply* reply = manager_->get(Request(url, login, OpenUrlTimeoutMs()));
    bool timedOut = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The abort makes the reply finish, and that finish quits the loop.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(OpenUrlTimeoutMs());
    // A reply that has already finished will not emit finished again, so the loop is skipped
    // instead of waiting for a signal that has passed.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Everything needed is copied out first, because deleteLater destroys the reply once control
    // returns to an event loop.
    reply->deleteLater();

    const int classic = ClassicInetError(error, timedOut);
    if (classic == InetTimedOut) throw LwError(InetTimedOut, QStringLiteral("Request timed out"));
    // Nothing to be reached is what no network looks like: an empty answer.
    if (classic == InetCannotConnect) return QString();
    // The HTTP status is checked before the classic error, so a 401 throws LwError(401, reason)
    // rather than the generic number.
    if (status >= 300) throw LwError(status, reason.isEmpty() ? errorText : reason);
    if (classic != 0) throw LwError(InetOther, errorText);
    return QString::fromUtf8(body);
}

void InternetTransfer::Execute(const QUrl& url, const std::optional<InetLogin>& login) {
    if (busy_) throw LwError(InetStillExecuting, QStringLiteral("Still executing last request"));
    if (login && !LoginMayGoTo(url))
        throw LwError(InetInsecureLogin, QStringLiteral("A login may go only to an https address"));
    busy_ = true;
    cancelled_ = false;
    timedOut_ = false;
    finishPending_ = false;
    received_ = 0;
    reply_ = manager_->get(Request(url, login, TransferTimeoutMs()));
    connect(reply_, &QNetworkReply::readyRead, this, &InternetTransfer::ReadPieces);
    connect(reply_, &QNetworkReply::finished, this, &InternetTransfer::Finish);
}

bool InternetTransfer::StillExecuting() const { return busy_; }

void InternetTransfer::Cancel() {
    if (!reply_) return;
    cancelled_ = true;
    reply_->abort();
}

void InternetTransfer::ReadPieces() {
    // Whoever handles a piece may let events run (the gauge does); a piece that arrives then
    // is read by this loop, in order, not by a nested call.
    if (reading_) return;
    reading_ = true;
    // reply_ is checked on every round, because the QPointer becomes null if the reply is
    // destroyed while a handler lets events run.
    while (reply_ && reply_->bytesAvailable() > 0) {
        const QByteArray piece = reply_->read(1024);
        if (piece.isEmpty()) break;
        received_ += piece.size();
        emit BodyPiece(piece);
    }
    reading_ = false;
    // A finished signal that arrived while a handler had events running was held back; it is
    // delivered now, after the last piece.
    if (finishPending_) {
        finishPending_ = false;
        Finish();
    }
}

void InternetTransfer::Finish() {
    // When a BodyPiece handler reenters Finish, Finish waits for the outer ReadPieces loop to end,
    // so Finished never comes before a piece.
    if (reading_) {
        finishPending_ = true;
        return;
    }
    if (!reply_) return;
    // Drains whatever is still buffered first, so Received counts every piece handed on.
    ReadPieces();
    if (!reply_) return;
    InetOutcome out;
    out.Cancelled = cancelled_;
    // A cancelled transfer reports Error 0; Cancelled alone tells the caller what happened.
    out.Error = cancelled_ ? 0 : ClassicInetError(reply_->error(), timedOut_);
    out.ErrorText = reply_->errorString();
    out.HttpStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.HttpReason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    out.Announced = length.isValid() ? length.toLongLong() : -1;
    out.Received = received_;
    // An HTTP error status is the server's answer, not a failure of the transfer.
    if (out.HttpStatus >= 300 && out.Error == InetOther) out.Error = 0;
    // reply_ and busy_ are cleared before the signal, so a Finished handler may start a new
    // Execute at once.
    reply_->disconnect(this);
    reply_->deleteLater();
    reply_ = nullptr;
    busy_ = false;
    emit Finished(out);
}

}  // namespace lw
