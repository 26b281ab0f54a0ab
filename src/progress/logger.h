#pragma once
// The statistics client. This half is the local one: it decides isLocal, keeps
// the click statistics (the document the completion panel draws from) and
// records every solve in them. The network half (logger_net.cpp) asks for the
// player id, downloads the document, sends the reports and the record alerts.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "progress/stats_protocol.h"

namespace vessamire {

class Engine;
struct HttpResult;
struct Solve;

class Logger {
public:
    static bool& isLocal;  // in GameState::current
    // The statistics document in use: a click histogram per level hash (click
    // count as decimal text -> players), and optionally a "best" map.
    static nlohmann::json& clickStats;

    // Where a recorded solve goes to be reported: the network half sets it while
    // it connects, and stops there when no player id is known. Empty, a solve
    // counts in the local histograms only. `cogs` is the solution code.
    using ReportQueue =
        std::function<void(const std::string& hash, int clicks, const std::string& cogs, const std::string& extra)>;
    static ReportQueue& queueReport;

    // The network half (logger_net.cpp). DB: the statistics server's base URL,
    // ending in "/", or empty when none is set (nothing is sent). uid: the
    // player id, empty while none is known. httpActive: a request is in flight.
    static std::string& DB;
    static std::string& uid;
    static bool& httpActive;
    static constexpr const char* VERSION = stats::VERSION;
    // Queues a query ("magic": the one way anything goes to the server): with a
    // handler it goes to the in-memory queue and its reply is handed over (a
    // handler that throws stops the queue); without one it is a report for the
    // game store's persisted queue, flushed at once. Starts the next request
    // when none is in flight.
    static void magic(const std::string& query, std::function<void(const std::string&)> handler = {});
    // Puts a report on the persisted queue in memory only; the caller flushes,
    // then sends it with sendQueued, which starts the next request when a
    // report was put there and none is in flight.
    static void persist(const std::string& query);
    static void sendQueued();
    static void getUID();
    static void getScores();
    // The best map of the document replaces the normal pack's best-possible counts.
    static void updateBest();

    static void connect(Engine& game);
    static void startLevel(int id, const std::string& mode);
    static void restartLevel(int id, const std::string& mode);
    // A solve's part in the statistics: one more player at its click count in
    // its histogram, the document stored as "stats" in the game store's data,
    // then the report handed to queueReport. Flushes nothing (recordSolve does).
    static void countSolve(const Solve& solve);
    // A level solved in fewer clicks than its best possible.
    static void alert(const std::string& message);

    // The built-in document, used when the game store has none.
    static std::string STATS();
    // The histogram of the level with this hash, or null when there is none.
    static const nlohmann::json* histogram(const std::string& hash);

private:
    static void loadClickStats(Engine& game);
    // Before the document is read: the server's address and the dump. After
    // it: the best map, the player id, the daily download, the scoreboard.
    static void connectServer(Engine& game);
    static void connectRest(Engine& game);
    static void doQueuedMagic();
    // After a 429 or 503: the queue waits as long as the server asked, then goes on.
    static void waitAndGoOn(const HttpResult& reply);
};

}  // namespace vessamire
