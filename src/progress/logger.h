#pragma once
// The statistics client. This half is the local one: it decides isLocal, keeps
// the click statistics (the document the completion panel draws from) and
// records every solve in them. The network half (logger_net.cpp) asks for the
// player id, downloads the document, sends the reports and the record alerts.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire {

class Level;
class Main;

class Logger {
public:
    static bool& isLocal;  // in GameState::current
    // The statistics document in use: a click histogram per level hash (click
    // count as decimal text -> players), and optionally a "best" map.
    static nlohmann::json& clickStats;

    // Where a recorded solve goes to be reported: the network half sets it while
    // it connects, and stops there when no player id is known. Empty, a solve
    // counts in the local histograms only. `cogs` is the solution code.
    using ReportQueue = std::function<void(const std::string& hash, int clicks, const std::string& cogs)>;
    static ReportQueue& queueReport;

    static void connect(Main& game);
    static void startLevel(int id, const std::string& mode);
    static void restartLevel(int id, const std::string& mode);
    // Right after the solve has been stored: passes on to submitScore.
    static void endLevel(int id, const std::string& mode);
    // Records the current level scene's solve: one more player at its click
    // count in its histogram, the document stored as "stats" and flushed, then
    // the report handed to queueReport.
    static void submitScore();
    // A level solved in fewer clicks than its best possible.
    static void alert(const std::string& message);

    // The built-in document, used when the game store has none.
    static std::string STATS();
    // The histogram of the level with this hash, or null when there is none.
    static const nlohmann::json* histogram(const std::string& hash);
    // The solution code of a level's clicks, oldest first, undone ones left out.
    static std::string solutionCode(const Level& level);

private:
    static void loadClickStats(Main& game);
};

}  // namespace vessamire
