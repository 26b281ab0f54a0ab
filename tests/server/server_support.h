#pragma once
// Helpers for the server tests: a small HTTP client, a test pack, a PostgreSQL cluster of the
// tests' own, and a server running in the test's process.
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "leveldata/solution_code.h"
#include "server/stats_server.h"
#include "support/temp_dir.h"

namespace vessamire::server::testing {

struct HttpReply {
    int status = 0;
    std::string body;
    std::string type;
    std::string length;  // Content-Length
    std::string retryAfter;
    std::string exposed;  // Access-Control-Expose-Headers
};

struct HttpRequest {
    std::string method, target;
};

// Requests one after the other on one kept-alive connection; a reply to HEAD is read without a body,
// so a body sent anyway shows in the next reply.
inline std::vector<HttpReply> httpOnOneConnection(uint16_t port, const std::vector<HttpRequest>& requests) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    beast::flat_buffer buffer;
    std::vector<HttpReply> replies;
    for (const HttpRequest& r : requests) {
        http::request<http::empty_body> req(http::string_to_verb(r.method), r.target, 11);
        req.set(http::field::host, "127.0.0.1");
        http::write(stream, req);
        http::response_parser<http::string_body> parser;
        parser.skip(r.method == "HEAD");
        http::read(stream, buffer, parser);
        const auto& res = parser.get();
        replies.push_back({static_cast<int>(res.result_int()), res.body(), std::string(res[http::field::content_type]),
                           std::string(res[http::field::content_length]), std::string(res[http::field::retry_after]),
                           std::string(res[http::field::access_control_expose_headers])});
    }
    beast::error_code ignored;
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    return replies;
}

// One request on a fresh connection.
inline HttpReply httpGet(uint16_t port, const std::string& target, const std::string& method = "GET") {
    return httpOnOneConnection(port, {{method, target}})[0];
}

// Three small levels:
//   0: two cogs, each with a heart of its own; solved by A B B (3 clicks) or A A A A A B B (7).
//   1: a heart of random orientation, so no replay can check it.
//   2: an end game.
struct TestPack {
    Pack pack;
    CogPosition a{24, 24}, b{72, 72};
    TestPack() {
        std::vector<LevelCog> cogs = {{24, 24}, {72, 72}};
        std::vector<LevelHeart> hearts = {{28, 28, 3}, {76, 76, 2}};
        addLevel(pack, writeLevelData(cogs, hearts), 0, 3);
        std::vector<LevelHeart> random = {{28, 28, -1}};
        addLevel(pack, writeLevelData(std::vector<LevelCog>{{24, 24}}, random), 0, 1);
        addLevel(pack, writeLevelData(std::vector<LevelCog>{{24, 24}}, std::vector<LevelHeart>{{60, 60, 1}}),
                 kEndGameHack, 0);
    }
    const std::string& hash(int i) const { return pack.md5[static_cast<size_t>(i)]; }
    std::string code(std::initializer_list<CogPosition> clicks) const {
        std::vector<CogPosition> v(clicks);
        return Secret2::encodeSolution(v);
    }
};

// A PostgreSQL cluster in a temporary directory, run by an unprivileged user, for the whole test program.
class PostgresCluster {
public:
    // Nullptr with `why` set when PostgreSQL's binaries are not installed (`missing`) or the cluster
    // does not start.
    static PostgresCluster* get(std::string& why, bool& missing) {
        static std::unique_ptr<PostgresCluster> cluster;
        static std::string failure;
        static bool tried = false;
        if (!tried) {
            tried = true;
            cluster.reset(new PostgresCluster());
            if (!cluster->start(failure)) cluster.reset();
        }
        why = failure;
        missing = s_missing;
        return cluster.get();
    }
    ~PostgresCluster() {
        if (!m_dir.empty()) {
            run(m_bin + "/pg_ctl -D " + m_dir + "/data -m immediate stop >/dev/null 2>&1");
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    // The whole cluster stopped (its connections cut) and started again, as an operator's pg_ctl does.
    bool stop() { return run(m_bin + "/pg_ctl -D " + m_dir + "/data -m fast -w stop >/dev/null 2>&1") == 0; }
    bool start() { return run(m_bin + "/pg_ctl -D " + m_dir + "/data -l " + m_dir + "/server.log -w -o \"" + m_opts +
                              "\" start >/dev/null 2>&1") == 0; }
    bool restart() { return run(m_bin + "/pg_ctl -D " + m_dir + "/data -l " + m_dir + "/server.log -m fast -w -o \"" +
                                m_opts + "\" restart >/dev/null 2>&1") == 0; }

    // Sends `sig` to the cluster's postmaster and every backend (SIGSTOP: a database host gone quiet).
    bool signalAll(int sig) {
        std::ifstream pidFile(m_dir + "/data/postmaster.pid");
        pid_t postmaster = 0;
        if (!(pidFile >> postmaster) || postmaster <= 0) return false;
        std::vector<pid_t> pids{postmaster};
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            // pid (comm) state ppid ...
            size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == postmaster) pids.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
        }
        bool ok = true;
        for (pid_t pid : pids) ok = ::kill(pid, sig) == 0 && ok;
        return ok;
    }

    // A URL for a database of its own.
    std::string freshDatabase() {
        std::string name = "t" + std::to_string(++m_databases) + "_" + std::to_string(::getpid());
        run(m_bin + "/createdb -h " + m_dir + " -p " + std::to_string(m_port) + " -U " + m_user + " " + name);
        return "postgresql:///" + name + "?host=" + m_dir + "&port=" + std::to_string(m_port) + "&user=" + m_user;
    }

private:
    std::string prefix() const { return ::geteuid() == 0 ? "runuser -u " + m_user + " -- " : ""; }
    int run(const std::string& cmd) { return std::system((prefix() + cmd).c_str()); }

    bool start(std::string& why) {
        for (const char* v : {"17", "16", "15", "14", "13"}) {
            std::string bin = std::string("/usr/lib/postgresql/") + v + "/bin";
            if (std::filesystem::exists(bin + "/initdb")) {
                m_bin = bin;
                break;
            }
        }
        if (m_bin.empty()) {
            why = "PostgreSQL binaries (initdb, pg_ctl) are not installed";
            s_missing = true;
            return false;
        }
        m_user = ::geteuid() == 0 ? "nobody" : std::string(std::getenv("USER") ? std::getenv("USER") : "postgres");
        std::string t = "/tmp/vessamire-pg-XXXXXX";
        if (!::mkdtemp(t.data())) {
            why = "mkdtemp failed";
            return false;
        }
        m_dir = t;
        if (::geteuid() == 0 && std::system(("chown nobody " + m_dir).c_str()) != 0) {
            why = "cannot hand the cluster directory to nobody";
            return false;
        }
        m_port = static_cast<int>(20000 + ::getpid() % 20000);
        std::string log = m_dir + "/log";
        if (run(m_bin + "/initdb -N -A trust -U " + m_user + " -D " + m_dir + "/data >" + log + " 2>&1") != 0) {
            why = "initdb failed: " + vessamire::testing::readFile(log);
            return false;
        }
        m_opts = "-c listen_addresses='' -c unix_socket_directories=" + m_dir + " -p " + std::to_string(m_port) +
                 " -c fsync=off -c max_connections=50";
        // The server writes its own log, as the unprivileged user.
        if (!start()) {
            why = "pg_ctl start failed: " + vessamire::testing::readFile(m_dir + "/server.log");
            return false;
        }
        return true;
    }

    static inline bool s_missing = false;
    std::string m_bin, m_dir, m_user, m_opts;
    int m_port = 0;
    int m_databases = 0;
};

// The database of a test run on each storage: a fresh PostgreSQL database (the test is
// skipped where PostgreSQL is not installed), or a SQLite file in `dir`.
inline void databaseFor(const std::string& storage, vessamire::testing::TempDir& dir, std::string& db) {
    if (storage != "postgresql") {
        db = dir.file("stats.db");
        return;
    }
    std::string why;
    bool missing = false;
    PostgresCluster* pg = PostgresCluster::get(why, missing);
    if (missing) GTEST_SKIP() << "PostgreSQL tests skipped: " << why;
    ASSERT_TRUE(pg) << why;
    db = pg->freshDatabase();
}

// A server in this process on a free port, stopped when this goes.
class RunningServer {
public:
    RunningServer(Settings settings, const Pack& pack, const std::string& db) {
        settings.host = "127.0.0.1";
        settings.port = 0;
        settings.db = db;
        LevelIndex levels;
        levels.addPack("test", pack);
        const int timeout = settings.dbTimeoutMs;
        m_server = std::make_unique<StatsServer>(settings, std::move(levels), openStorage(db, timeout),
                                                 openStorage(db, timeout), openStorage(db, timeout));
        m_server->listen();
        std::string a = m_server->address();
        port = static_cast<uint16_t>(std::stoi(a.substr(a.rfind(':') + 1)));
        m_thread = std::thread([this] { m_server->run(); });
    }
    ~RunningServer() {
        m_server->stop();
        m_thread.join();
    }
    HttpReply get(const std::string& target) const { return httpGet(port, target); }

    uint16_t port = 0;

private:
    std::unique_ptr<StatsServer> m_server;
    std::thread m_thread;
};

}  // namespace vessamire::server::testing
