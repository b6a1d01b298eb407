// A real HTTP (or HTTPS) server on 127.0.0.1, on a free port, run by the test on a thread of
// its own and stopped at the end; it records every request it was sent. Also a port where
// nothing listens, and a listener that accepts connections and never answers.
#pragma once

#include <QUrl>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace lwtest {

class HttpTestServer {
public:
    // Plain HTTP, or HTTPS with the certificate and key files given.
    HttpTestServer();
    HttpTestServer(const std::string& certPath, const std::string& keyPath);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Routes are added here before Start.
    httplib::Server& Routes() { return *server_; }
    // Binds, starts the thread and waits until it serves. False when it could not.
    bool Start();
    int Port() const { return port_; }
    QUrl Base() const;

    struct Seen {
        std::string path;
        std::string target;         // as requested, query included
        std::string authorization;  // the Authorization header, "" when none
    };
    std::vector<Seen> Requests() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    bool tls_ = false;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// A port on 127.0.0.1 where nothing listens (a connection is refused).
int ClosedPort();

// Accepts connections on 127.0.0.1 (the kernel does) and never reads or answers.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = -1;
};

// A throwaway self-signed certificate for 127.0.0.1 made with openssl(1) in folder; false
// (with why) when openssl is missing or fails.
bool MakeThrowawayCertificate(const std::string& folder, std::string& certPath, std::string& keyPath,
                              std::string& why);

}  // namespace lwtest
