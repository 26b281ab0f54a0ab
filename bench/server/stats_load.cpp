// A load generator for vessamire-stats: N keep-alive connections, each sending its next request as
// soon as the last was answered, for a fixed time. Prints requests a second and latency percentiles.
//
//   stats_load --port P --mode static|download|dashboard|report|sample [--connections 100] [--seconds 10]
//              [--players 20000] [--acked FILE]
//
// "report" makes its players first, then sends distinct verified reports of the shipped pack's
// first levels (the solver's solutions); with --acked every report that got a reply is written to
// FILE as "uid level cogs" (the kill test checks them against the database). "sample" makes a small
// realistic history for looking at the dashboard: players dropping off level by level, detours of
// four extra clicks, a few forged reports and a record alert, the daily levels of the last three
// days and a level shared by its code.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "leveldata/level_code.h"
#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "leveldata/solution_code.h"
#include "server/shipped_pack.h"
#include "solver/daily.h"
#include "solver/generator.h"
#include "solver/solver.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Command-line options land in one Shared, which the setup functions, the clients and the final
// printout all use. Reports and the sample need makeSolutions and makePlayers to run first,
// because each submission pairs a made uid with a solved level. The sample then goes out through
// blocking one-shot requests, and the program ends. The other modes start Client objects that loop
// from send to received and back on one io_context. A single thread runs that loop, so clients
// append to the shared vectors and counters without a lock. Once no client has work left, main
// sorts the latencies and prints the result.
struct Options {
    uint16_t port = 0;
    std::string mode = "static";
    int connections = 100;
    double seconds = 10;
    int players = 20000;
    std::string acked;
};

// `positions` holds the same clicks as `code`, unencoded, so that sample can put extra clicks in
// front and encode the longer list.
struct Solution {
    std::string level, code;
    int clicks;
    std::vector<vessamire::CogPosition> positions;
};

// Options, uids and solutions are settled before the first client starts. Clients keep a reference
// to this object, so it must outlive the io_context's run.
struct Shared {
    Options opt;
    std::vector<std::string> uids;
    std::vector<Solution> solutions;
    std::atomic<size_t> next{0};
    Clock::time_point end;
    std::vector<double> latencies;  // ms
    size_t errors = 0, non200 = 0;
    std::vector<std::string> acked;

    // The next request's target; empty when the reports have run out.
    std::string target(size_t& report) {
        if (opt.mode == "static") return "/health";
        if (opt.mode == "download") return "/get.php?getbest=1&version=j";
        if (opt.mode == "dashboard") return "/";
        report = next++;
        size_t total = uids.size() * solutions.size();
        // This also covers an empty solutions list: total is then 0, and the remainder below is
        // never taken.
        if (report >= total) return {};
        // The remainder picks the level and the quotient the player: with 20 solutions, report 45
        // is solution 5 for uids[2]. One player's levels are all handed out before the next
        // player's.
        const Solution& s = solutions[report % solutions.size()];
        const std::string& uid = uids[report / solutions.size()];
        return "/submit.php?uid=" + uid + "&lvl=" + s.level + "&clicks=" + std::to_string(s.clicks) + "&cogs=" + s.code +
               "&version=j";
    }
};

class Client : public std::enable_shared_from_this<Client> {
public:
    Client(asio::io_context& ioc, Shared& shared) : m_stream(ioc), m_shared(shared) {}
    void start(const tcp::endpoint& at) {
        // After start returns, the shared pointer in the pending handler is all that keeps the
        // client alive. A client that begins no new operation is destroyed, and its connection
        // closes with it.
        m_stream.async_connect(at, [self = shared_from_this()](beast::error_code ec) {
            if (ec) {
                ++self->m_shared.errors;
                return;
            }
            self->send();
        });
    }

private:
    void send() {
        // The deadline is checked only before sending, so a request already under way is still
        // awaited and counted after it.
        if (Clock::now() >= m_shared.end) return;
        m_target = m_shared.target(m_report);
        if (m_target.empty()) return;
        // The request is a member because async_write goes on using it after send has returned.
        m_req = {http::verb::get, m_target, 11};
        m_req.set(http::field::host, "127.0.0.1");
        m_req.keep_alive(true);
        // Taken before the write, so the latency covers sending, the server's work and reading the
        // whole reply.
        m_started = Clock::now();
        http::async_write(m_stream, m_req, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) {
                ++self->m_shared.errors;
                return;
            }
            // Each reply is parsed into a fresh message, but m_buffer is kept, since a read may
            // leave bytes in it that belong to what follows.
            self->m_res = {};
            http::async_read(self->m_stream, self->m_buffer, self->m_res,
                             [self](beast::error_code ec, size_t) { self->received(ec); });
        });
    }
    void received(beast::error_code ec) {
        if (ec) {
            ++m_shared.errors;
            return;
        }
        m_shared.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - m_started).count());
        // A reply with another status still counts in the latencies and the client carries on, but
        // its report is not listed as acked.
        if (m_res.result() != http::status::ok) ++m_shared.non200;
        else if (m_shared.opt.mode == "report" && !m_shared.opt.acked.empty()) {
            // m_report is still this reply's number, as a client has one request out at a time.
            // The remainder and quotient must match those in Shared::target.
            const Solution& s = m_shared.solutions[m_report % m_shared.solutions.size()];
            m_shared.acked.push_back(m_shared.uids[m_report / m_shared.solutions.size()] + " " + s.level + " " + s.code);
        }
        send();
    }

    beast::tcp_stream m_stream;
    Shared& m_shared;
    beast::flat_buffer m_buffer;
    http::request<http::empty_body> m_req;
    http::response<http::string_body> m_res;
    std::string m_target;
    size_t m_report = 0;
    Clock::time_point m_started;
};

void makePlayers(Shared& sh) {
    // Keep-alive on a few connections: a player a request.
    asio::io_context ioc;
    beast::tcp_stream s(ioc);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), sh.opt.port));
    // Players are made one after another on a single connection, and the reply's body is the uid.
    // Any other status throws, and nothing here catches it, so no load is sent with players
    // missing.
    for (int i = 0; i < sh.opt.players; ++i) {
        http::request<http::empty_body> req{http::verb::get, "/get.php?newuser=1&version=j&host=load", 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(s, req);
        beast::flat_buffer b;
        http::response<http::string_body> res;
        http::read(s, b, res);
        if (res.result() != http::status::ok) throw std::runtime_error("newuser: " + res.body());
        sh.uids.push_back(res.body());
    }
}

void makeSolutions(Shared& sh) {
    vessamire::Pack pack = vessamire::readPack(vessamire::server::shippedPack());
    // The limit counts solutions kept, so skipped levels do not use up any of the twenty.
    for (size_t i = 0; i < pack.levels.size() && sh.solutions.size() < 20; ++i) {
        if (pack.special[i] & vessamire::kEndGameHack) continue;
        vessamire::Board board = vessamire::Board::fromLevelData(pack.levels[i], pack.special[i]);
        vessamire::SolveResult r = vessamire::solve(board);
        std::vector<vessamire::CogPosition> clicks;
        // The solver names cogs by index, while the solution code is made from their positions.
        for (int cog : r.solution) clicks.push_back({board.cogs()[cog].x, board.cogs()[cog].y});
        sh.solutions.push_back({pack.md5[i], vessamire::Secret2::encodeSolution(clicks), r.clicks, clicks});
    }
}

// Opens a connection for this one request. The status is not looked at, so sample carries on
// whatever the server answers to its forged reports.
std::string getOne(uint16_t port, const std::string& target) {
    asio::io_context ioc;
    beast::tcp_stream s(ioc);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    http::write(s, req);
    beast::flat_buffer b;
    http::response<http::string_body> res;
    http::read(s, b, res);
    return res.body();
}

void sample(Shared& sh) {
    const uint16_t port = sh.opt.port;
    for (size_t i = 0; i < sh.solutions.size(); ++i) {
        const Solution& s = sh.solutions[i];
        // Three players fewer per level, but at least three: with --players 100, level 0 gets 100
        // and level 10 gets 70.
        int players = std::max(3, sh.opt.players - 3 * static_cast<int>(i));
        for (int p = 0; p < players; ++p) {
            // Some players take detours: a cog turned four more times ends where it began.
            int detours = p % 5 == 0 ? 2 : p % 3 == 0 ? 1 : 0;
            std::vector<vessamire::CogPosition> clicks;
            // The extra clicks come before the solution, in fours on one cog, so the solution
            // starts from an unchanged board. Player 0 adds eight, player 3 four and player 1
            // none.
            for (int d = 0; d < 4 * detours; ++d) clicks.push_back(s.positions.back());
            clicks.insert(clicks.end(), s.positions.begin(), s.positions.end());
            getOne(port, "/submit.php?uid=" + sh.uids[static_cast<size_t>(p)] + "&lvl=" + s.level + "&clicks=" +
                             std::to_string(clicks.size()) + "&cogs=" + vessamire::Secret2::encodeSolution(clicks) +
                             "&version=j");
        }
        if (i % 4 == 1)  // a forged count
            getOne(port, "/submit.php?uid=" + sh.uids[0] + "&lvl=" + s.level + "&clicks=" + std::to_string(s.clicks - 1) +
                             "&cogs=" + s.code + "&version=j");
    }
    // This uid is written in, not one that makePlayers got from the server.
    getOne(port, "/submit.php?uid=123&lvl=" + sh.solutions[0].level + "&clicks=1&cogs=AAAA&version=j");
    // The daily levels of the last three days, fewer players each day back, and one shared by code.
    const int64_t today = vessamire::daysFromCivil(vessamire::utcDate(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()));
    for (int back = 0; back < 3; ++back) {
        // Counting back in day numbers and converting afterwards keeps the dates right across
        // month and year ends.
        const vessamire::CivilDate day = vessamire::civilFromDays(today - back);
        const vessamire::GeneratedLevel g = vessamire::generateLevel(vessamire::dailyKnobs(day));
        const std::string hash = vessamire::md5Hex(vessamire::writeLevelData(g.cogs, g.hearts));
        // With --players 100 this gives 100, 50 and 33 players for today and the two days before.
        const int players = std::max(3, sh.opt.players / (back + 1));
        for (int p = 0; p < players; ++p) {
            // Every fourth player starts with four clicks on the first cog, a full turn that
            // leaves the board as it was.
            std::vector<vessamire::CogPosition> clicks(p % 4 == 0 ? 4 : 0, {g.cogs[0].x, g.cogs[0].y});
            for (int c : g.solution) clicks.push_back({g.cogs[c].x, g.cogs[c].y});
            std::string extra = "&daily=" + vessamire::dateText(day);
            getOne(port, "/submit.php?uid=" + sh.uids[static_cast<size_t>(p)] + "&lvl=" + hash + "&clicks=" + std::to_string(clicks.size()) +
                             "&cogs=" + vessamire::Secret2::encodeSolution(clicks) + "&version=j" + extra);
        }
    }
    // A level from a fixed seed. Its reports carry the level data itself, encoded in `data`, where
    // the daily ones carry a date.
    vessamire::GeneratorKnobs knobs;
    knobs.seed = 7;
    const vessamire::GeneratedLevel g = vessamire::generateLevel(knobs);
    const std::string data = vessamire::writeLevelData(g.cogs, g.hearts);
    std::vector<vessamire::CogPosition> clicks;
    for (int c : g.solution) clicks.push_back({g.cogs[c].x, g.cogs[c].y});
    for (int p = 0; p < 3; ++p)
        getOne(port, "/submit.php?uid=" + sh.uids[static_cast<size_t>(p)] + "&lvl=" + vessamire::md5Hex(data) +
                         "&clicks=" + std::to_string(clicks.size()) + "&cogs=" + vessamire::Secret2::encodeSolution(clicks) +
                         "&version=j&data=" + vessamire::encodeLevelCode(data));
}

}  // namespace

int main(int argc, char** argv) {
    Shared sh;
    Options& o = sh.opt;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") o.port = static_cast<uint16_t>(std::stoi(v));
        else if (a == "--mode") o.mode = v;
        else if (a == "--connections") o.connections = std::stoi(v);
        else if (a == "--seconds") o.seconds = std::stod(v);
        else if (a == "--players") o.players = std::stoi(v);
        else if (a == "--acked") o.acked = v;
        else {
            std::cerr << "stats_load: unknown option " << a << "\n";
            return 2;
        }
    }
    // Port 0 stands for a port that was not given.
    if (!o.port || (o.mode != "static" && o.mode != "download" && o.mode != "dashboard" && o.mode != "report" &&
                    o.mode != "sample")) {
        std::cerr << "usage: stats_load --port P --mode static|download|dashboard|report|sample [--connections N] [--seconds S]\n";
        return 2;
    }
    if (o.mode == "report" || o.mode == "sample") {
        makeSolutions(sh);
        makePlayers(sh);
    }
    if (o.mode == "sample") {
        sample(sh);
        return 0;
    }
    std::cerr << "stats_load: sending" << std::endl;
    asio::io_context ioc{1};
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), o.port);
    Clock::time_point start = Clock::now();
    // The end time is set before any client starts, so connecting uses up part of the period.
    sh.end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    for (int i = 0; i < o.connections; ++i) std::make_shared<Client>(ioc, sh)->start(at);
    // Returns when every client has stopped, at the deadline, on an error or when the reports run
    // out. The elapsed time therefore includes the last replies.
    ioc.run();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double>& l = sh.latencies;
    std::sort(l.begin(), l.end());
    // Needs the sorted list. With 10 latencies, p50 is index 5, the sixth smallest; the min keeps
    // the index inside the list.
    auto pct = [&](double p) { return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<size_t>(p * l.size()))]; };
    std::printf("%-8s %3d connections  %8zu requests in %.2f s  %9.0f /s  p50 %.2f ms  p99 %.2f ms  max %.2f ms"
                "  non-200 %zu  errors %zu\n",
                o.mode.c_str(), o.connections, l.size(), elapsed, l.size() / elapsed, pct(0.5), pct(0.99),
                l.empty() ? 0.0 : l.back(), sh.non200, sh.errors);
    // Written once the run is over, so replies collected before a connection failed are still
    // listed.
    if (!o.acked.empty()) {
        std::ofstream out(o.acked);
        for (const std::string& a : sh.acked) out << a << "\n";
    }
    return 0;
}
