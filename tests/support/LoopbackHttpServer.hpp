// A small HTTP server on 127.0.0.1 (a free port) for tests of clients: every request gets the reply set
// last, which may be slow, cut off mid-body or anything a bad server sends. Requests are answered one
// at a time on the server's own thread and their heads are kept for the test to read.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvr::test {

struct HttpReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};         // before anything is sent (Stop ends it early)
    std::size_t dropAfter = std::string::npos;  // send only this many body bytes, then close
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~LoopbackHttpServer() { Stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool Ok() const { return port_ != 0; }
    int Port() const { return port_; }
    std::string Url(const std::string& path = "/rc.json") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void Reply(HttpReply reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Requests whose client went away while the reply was delayed.
    int HangUps() const {
        std::lock_guard lock(mutex_);
        return hangUps_;
    }
    // Closes the port: later connections are refused.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        for (auto& t : connections_) t.join();
        connections_.clear();
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
    }

private:
    bool Stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void Loop() {
        while (!Stopping()) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            connections_.emplace_back([this, client] {
                Answer(client);
                ::close(client);
            });
        }
    }

    void Answer(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<size_t>(n));
        }
        HttpReply reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
            reply = reply_;
        }
        // The delay, in slices: it ends early when the server stops or the client hangs up.
        for (auto due = std::chrono::steady_clock::now() + reply.delay;
             std::chrono::steady_clock::now() < due;) {
            std::unique_lock lock(mutex_);
            if (cv_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping_; })) return;
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && ::recv(client, buffer, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
                ++hangUps_;
                return;
            }
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
        if (reply.status != 304) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.body.substr(0, reply.dropAfter);
        for (size_t sent = 0; sent < out.size();) {
            ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    static const char* Reason(int status) {
        switch (status) {
            case 200: return "OK";
            case 304: return "Not Modified";
            case 404: return "Not Found";
            default: return "Status";
        }
    }

    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    HttpReply reply_;
    std::vector<std::string> requests_;
    bool stopping_ = false;
    int hangUps_ = 0;
    std::thread thread_;
    std::vector<std::thread> connections_;  // the accepting thread adds, Stop joins once it has ended
};

}  // namespace qvr::test
