/*
 * Serves one connection at a time on a background thread that the constructor starts once the
 * socket is listening. For each connection the thread reads the request head, logs its target,
 * asks the handler for a reply, writes it and closes. The test's thread meanwhile reads the log
 * and the count, so the log sits behind a mutex and the count is atomic. Destruction raises a stop
 * flag and joins the thread before closing the sockets it uses.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for tests that reach it over the
// network: canned replies by request target, and a log of every target asked
// for, in arrival order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vessamire::testing {

class LocalServer {
public:
    struct Reply {
        std::string head;  // status line and headers, without the blank line
        std::string body;
        bool stall = false;  // accept, read, never answer
    };
    // Answers a request target (path and query, as sent).
    using Handler = std::function<Reply(const std::string& target)>;

    // The map moves into the closure and is matched on the exact target, so "/a" and "/a?x=1" need
    // separate entries.
    explicit LocalServer(std::map<std::string, Reply> replies)
        : LocalServer([replies = std::move(replies)](const std::string& target) {
              auto it = replies.find(target);
              return it != replies.end() ? it->second : Reply{"HTTP/1.0 404 Not Found", "no such page"};
          }) {}

    explicit LocalServer(Handler handler) : handler_(std::move(handler)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // sin_port stays 0, so the kernel picks a free port and getsockname reads it back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // On failure port_ stays 0 and no thread starts, hence the joinable() check in the
        // destructor.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        // Read without a lock, since the thread that fills stalled_ has ended by now.
        for (int c : stalled_) ::close(c);
        ::close(fd_);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int requests() const { return requests_; }
    std::vector<std::string> targets() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit lets an idle loop notice stop_ soon.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buf[2048];
            // Searches all the text so far, as the blank line may be split between two reads.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            std::string target = "/";
            auto sp = request.find(' ');
            // "GET /a?b=1 HTTP/1.0" has spaces at 3 and 10, so 6 characters from 4 give "/a?b=1".
            if (sp != std::string::npos) target = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                targets_.push_back(target);
            }
            // Called outside the lock, so a handler may itself call targets().
            Reply r = handler_(target);
            // Counted before the reply is written, so a client holding its answer is already
            // included.
            ++requests_;
            if (r.stall) {
                stalled_.push_back(c);
                continue;
            }
            std::string out = r.head + "\r\nContent-Length: " + std::to_string(r.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + r.body;
            size_t done = 0;
            while (done < out.size()) {
                ssize_t n = ::write(c, out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    Handler handler_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::vector<int> stalled_;
    std::thread thread_;
};

}  // namespace vessamire::testing
