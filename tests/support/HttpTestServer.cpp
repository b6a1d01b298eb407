#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <httplib.h>

#include "support/ChildProcess.h"

namespace lwtest {

HttpTestServer::HttpTestServer() : server_(std::make_unique<httplib::Server>()) {}

HttpTestServer::HttpTestServer(const std::string& certPath, const std::string& keyPath)
    : server_(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())), tls_(true) {}

HttpTestServer::~HttpTestServer() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

bool HttpTestServer::Start() {
    // Noted before the answer goes out, so a test that has the answer finds the request.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({req.path, req.target, req.get_header_value("Authorization")});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    // One request per connection: an idle kept-alive connection would hold stop() up.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Going on before it runs would let stop() hang.
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server_->is_running();
}

QUrl HttpTestServer::Base() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port_));
}

std::vector<HttpTestServer::Seen> HttpTestServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

namespace {
int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}
}  // namespace

int ClosedPort() {
    int port = -1;
    const int fd = BindLoopback(port);
    if (fd >= 0) ::close(fd);  // bound, never listening, now free: connections are refused
    return port;
}

SilentListener::SilentListener() {
    fd_ = BindLoopback(port_);
    if (fd_ >= 0 && ::listen(fd_, 8) != 0) {
        ::close(fd_);
        fd_ = -1;
        port_ = -1;
    }
}

SilentListener::~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
}

bool MakeThrowawayCertificate(const std::string& folder, std::string& certPath, std::string& keyPath,
                              std::string& why) {
    certPath = folder + "/cert.pem";
    keyPath = folder + "/key.pem";
    const auto run = RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                                 "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                 "-keyout", keyPath, "-out", certPath});
    if (run.exit != 0) {
        why = "openssl could not make a certificate: " + run.err;
        return false;
    }
    return true;
}

}  // namespace lwtest
