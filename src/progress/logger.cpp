#include "progress/logger.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "content/embedded.h"
#include "context/game.h"
#include "context/game_state.h"
#include "engine/engine.h"
#include "progress/saved_data.h"
#include "progress/solve.h"

namespace vessamire {

bool& Logger::isLocal = GameState::current.isLocal;
nlohmann::json& Logger::clickStats = GameState::current.logger.clickStats;
Logger::ReportQueue& Logger::queueReport = GameState::current.logger.queueReport;

std::string Logger::STATS() {
    auto doc = assets::find("STATS");
    return doc ? std::string(*doc) : std::string("{}");
}

void Logger::connect(Engine& game) {
    isLocal = game.host().loadAddress().rfind("file://", 0) == 0;
    connectServer(game);
    loadClickStats(game);
    connectRest(game);
}

void Logger::loadClickStats(Engine&) {
    // The stored document, or the built-in one (not written to the store here).
    nlohmann::json& data = Game::store().data;
    if (data.is_object()) {
        auto it = data.find(saved::STATS);
        if (it != data.end() && it->is_object()) {
            // One downloaded before downloads were checked may be far larger than a document
            // can be: kept, it would make every write of the store slow. It goes, and the
            // next download brings one that fits.
            const size_t size = it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
            if (size <= stats::kMaxDocumentBytes) {
                clickStats = *it;
                return;
            }
            Game::log("logger: the stored statistics are " + std::to_string(size) + " bytes, more than " +
                      std::to_string(stats::kMaxDocumentBytes) + "; dropped until the next download");
            data.erase(it);
            Game::state().logger.storedRefused = true;
        }
    }
    // A damaged built-in document throws: the start-up catches it and goes on without the rest.
    clickStats = nlohmann::json::object();
    nlohmann::json builtIn = nlohmann::json::parse(STATS());
    if (!builtIn.is_object()) throw std::runtime_error("STATS is not an object");
    clickStats = std::move(builtIn);
}

// The server keeps no per-attempt state: starting and restarting are not reported.
void Logger::startLevel(int, const std::string&) {}
void Logger::restartLevel(int, const std::string&) {}

// The result points into clickStats itself and dangles once the document is replaced, as
// getScores() does.
const nlohmann::json* Logger::histogram(const std::string& hash) {
    if (!clickStats.is_object()) return nullptr;
    auto it = clickStats.find(hash);
    if (it == clickStats.end() || !it->is_object()) return nullptr;
    return &*it;
}

void Logger::countSolve(const Solve& solve) {
    const std::string& hash = solve.hash;
    const int clicks = solve.clicks;

    // One more player at this count; a damaged entry starts afresh.
    if (!clickStats.is_object()) clickStats = nlohmann::json::object();
    nlohmann::json& hist = clickStats[hash];
    if (!hist.is_object()) hist = nlohmann::json::object();
    nlohmann::json& players = hist[std::to_string(clicks)];
    if (players.is_number() && players.get<double>() > 0 && std::isfinite(players.get<double>()))
        players = players.is_number_float() ? nlohmann::json(players.get<double>() + 1)
                                            : nlohmann::json(players.get<long long>() + 1);
    else
        players = 1;

    Game::store().data[saved::STATS] = clickStats;

    if (queueReport) queueReport(hash, clicks, solve.code, solve.reportExtra);
}

}  // namespace vessamire
