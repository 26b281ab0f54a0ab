// The statistics client's network half: the player id, the daily download of
// the statistics document, the report queue and the record alerts. Every
// request goes through the host's HTTP, whose replies arrive between frames.
#include <exception>
#include <optional>
#include <stdexcept>

#include "progress/logger.h"
#include "progress/saved_data.h"
#include "progress/scores.h"
#include "progress/secret.h"
#include "progress/stats_protocol.h"
#include "context/dumpable.h"
#include "context/game.h"
#include "context/game_state.h"
#include "engine/engine.h"
#include "engine/host.h"

namespace vessamire {

std::string& Logger::DB = GameState::current.logger.DB;
std::string& Logger::uid = GameState::current.logger.uid;
bool& Logger::httpActive = GameState::current.logger.httpActive;

namespace {

constexpr double kDayMs = 1000.0 * 60 * 60 * 24;

GameState::LoggerState& net() { return Game::state().logger; }

// The persisted queue of reports, or null when the store has none to work on.
nlohmann::json* persistedQueue() {
    nlohmann::json& data = Game::store().data;
    if (!data.is_object()) return nullptr;
    nlohmann::json& q = data[saved::HTTP_QUEUE];
    if (!q.is_array()) q = nlohmann::json::array();
    return &q;
}

nlohmann::json statsDump() {
    auto& s = net();
    nlohmann::json queueA = nlohmann::json::array();
    for (auto& r : s.queueA) queueA.push_back(r.q);
    nlohmann::json persisted = nlohmann::json::array();
    const nlohmann::json& data = Game::store().data;
    if (data.is_object()) {
        auto it = data.find(saved::HTTP_QUEUE);
        if (it != data.end() && it->is_array()) persisted = *it;
    }
    nlohmann::json last;
    if (data.is_object() && data.contains(saved::LAST_STATS_DOWNLOAD)) last = data[saved::LAST_STATS_DOWNLOAD];
    return {{"DB", s.DB},
            {"uid", s.uid.empty() ? nlohmann::json() : nlohmann::json(s.uid)},
            {"httpActive", s.httpActive},
            {"queueA", queueA},
            {"httpQueue", persisted},
            {"lastStatsDownload", last},
            {"bestApplied", s.bestApplied}};
}

// A report the server answers with one of these is one it will never take
// (malformed, or too long for it); sent again and again it would hold every
// later report behind it, so it counts as answered. A busy server's or a
// missing page's answer is worth another try.
bool refusedForGood(int status) { return status == 400 || status == 413 || status == 414 || status == 431; }

// Our server's answer to a report from an id it does not hold (its database
// was replaced, or restored from before the id was issued). Kept, that id would
// lose every later solve too: the player gets a new one.
bool unknownPlayer(const std::string& reply) { return reply.rfind("rejected: unknown player", 0) == 0; }

void forgetPlayerId(const std::string& query) {
    // A report queued under an older id says nothing about today's.
    if (Logger::uid.empty() || !stats::isReportFrom(query, Logger::uid)) return;
    Game::log("logger: the server does not know player " + Logger::uid + "; asking for a new id");
    Logger::uid.clear();
    Store& store = Game::store();
    if (store.data.is_object()) {
        store.data.erase(saved::UID);
        store.flush();
    }
    Logger::getUID();
}

// Delivered reports are taken off the disk in batches: a restart then sends again at
// most this many, and a long backlog does not cost a write per report.
constexpr int kRemovalsPerWrite = 64;

// The removals not yet on disk go there with the frame's write.
void writeRemovals() {
    auto& s = net();
    if (s.removalsUnwritten == 0) return;
    s.removalsUnwritten = 0;
    Game::store().flush();
}

void delivered() {
    if (++net().removalsUnwritten >= kRemovalsPerWrite) writeRemovals();
}

// A busy server (429) or one whose storage is away (503) says when to come back.
bool asksToWait(const HttpResult& r) { return !r.ok && (r.status == 429 || r.status == 503); }

}  // namespace

void Logger::connectServer(Engine&) {
    dump::add("stats", statsDump);
    DB = stats::baseUrl(Game::settings.statsUrl);
}

void Logger::connectRest(Engine& game) {
    updateBest();

    // With no server set nothing is asked for; solves count in the local histograms.
    const nlohmann::json& data = Game::store().data;
    if (data.is_object()) {
        auto stored = data.find(saved::UID);
        if (stored != data.end() && stored->is_string()) uid = stored->get<std::string>();
    }
    if (uid.empty() && !DB.empty()) getUID();

    // A clock set back before the last download waits until it has passed it by a day.
    const double last = saved::readNumber(data, saved::LAST_STATS_DOWNLOAD, 0);
    if (!DB.empty() && (game.host().nowMs() - last > kDayMs || net().storedRefused)) getScores();

    // A solve is reported only with a player id; a report must survive a quit,
    // so it goes to disk with the solve (recordSolve), before it is sent.
    queueReport = [](const std::string& hash, int clicks, const std::string& cogs, const std::string& extra) {
        if (uid.empty()) return;
        persist(stats::reportQuery(uid, hash, clicks, cogs, extra));
    };

    Scores::init();
}

void Logger::magic(const std::string& query, std::function<void(const std::string&)> handler) {
    if (handler) {
        net().queueA.push_back({query, std::move(handler)});
    } else if (nlohmann::json* q = persistedQueue()) {
        q->push_back(query);
        Game::store().flush();
    }
    if (!httpActive && !net().waiting) doQueuedMagic();
}

void Logger::persist(const std::string& query) {
    if (nlohmann::json* q = persistedQueue()) q->push_back(query);
    net().reportWaiting = true;
}

void Logger::sendQueued() {
    if (!net().reportWaiting) return;
    net().reportWaiting = false;
    if (!httpActive && !net().waiting) doQueuedMagic();
}

void Logger::waitAndGoOn(const HttpResult& r) {
    auto& s = net();
    const int seconds = stats::retrySeconds(r.header("Retry-After"));
    Game::log("logger: " + r.error + ", asked again in " + std::to_string(seconds) + " s");
    s.waiting = true;
    // Counted in frames, as every wait of the game: a clock set back cannot stretch it.
    Game::engine().tweens.alarm(seconds * 60.0, [] {
        auto& s = net();
        s.waiting = false;
        if (!s.httpActive) doQueuedMagic();
    });
}

void Logger::doQueuedMagic() {
    auto& s = net();
    // Without a server the queue stays where it is: reports wait in the store.
    if (DB.empty()) {
        httpActive = false;
        return;
    }
    std::string query;
    nlohmann::json* persisted = persistedQueue();
    if (!s.queueA.empty()) {
        query = s.queueA.front().q;
        s.inFlightFromA = true;
    } else {
        // A hand-edited entry that is no text cannot be sent: it is dropped.
        while (persisted && !persisted->empty() && !persisted->front().is_string()) {
            persisted->erase(persisted->begin());
            Game::log("logger: dropped a queued report that is no text");
        }
        if (!persisted || persisted->empty()) {
            httpActive = false;
            writeRemovals();
            return;
        }
        query = persisted->front().get<std::string>();
        s.inFlightFromA = false;
    }
    httpActive = true;
    Game::host().httpGet(DB + query, [query](const HttpResult& r) {
        auto& s = net();
        const bool refusedReport = !r.ok && !s.inFlightFromA && refusedForGood(r.status);
        if (!r.ok && !refusedReport) {
            // Stopped, the head kept: the next queued request retries it first, or,
            // when the server said when, the queue goes on by itself then.
            s.httpActive = false;
            writeRemovals();
            if (asksToWait(r)) {
                waitAndGoOn(r);
                return;
            }
            Game::log("logger: " + r.error);
            return;
        }
        if (refusedReport) Game::log("logger: report refused, " + r.error);
        if (s.inFlightFromA) {
            if (s.queueA.empty()) {
                s.httpActive = false;
                return;
            }
            auto handler = s.queueA.front().f;
            try {
                if (handler) handler(r.body);
            } catch (const std::exception& e) {
                s.httpActive = false;
                writeRemovals();
                Game::log(std::string("logger: ") + e.what());
                return;
            }
            s.queueA.pop_front();
        } else if (nlohmann::json* q = persistedQueue(); q && !q->empty()) {
            q->erase(q->begin());
            delivered();
            if (r.ok && unknownPlayer(r.body)) forgetPlayerId(query);
        }
        doQueuedMagic();
    });
}

void Logger::getUID() {
    Engine& game = Game::engine();
    const std::string host =
        stats::hostText(game.host().loadAddress(), game.host().manufacturer(), game.host().osDescription());
    magic(stats::idQuery(host), [](const std::string& reply) {
        auto id = stats::playerId(reply);
        if (!id) throw std::runtime_error("UID not set");
        uid = *id;
        Game::store().data[saved::UID] = uid;
        Game::store().flush();
    });
}

void Logger::getScores() {
    magic(stats::downloadQuery(), [](const std::string& reply) {
        std::string why;
        bool notJson = false;
        std::optional<nlohmann::json> doc = stats::readDocument(reply, why, notJson);
        if (notJson) throw std::runtime_error("statistics are no JSON object");
        if (!doc) {
            // The server's own answer, the same when asked again: taken off the queue so
            // that the reports behind it go on; the download is due again at the next start.
            Game::log("logger: statistics refused (" + why + "); the previous ones are kept");
            return;
        }
        clickStats = std::move(*doc);
        Game::store().data[saved::STATS] = clickStats;
        Game::store().data[saved::LAST_STATS_DOWNLOAD] = Game::host().nowMs();
        updateBest();
    });
}

void Logger::updateBest() {
    if (!clickStats.is_object()) return;
    auto best = clickStats.find("best");
    if (best == clickStats.end() || !best->is_object()) return;
    auto pack = Game::state().levelPacks.find("normal");
    if (pack == Game::state().levelPacks.end()) return;
    Pack& p = pack->second;
    for (size_t i = 0; i < p.md5.size() && i < p.minClicksArray.size(); ++i) {
        auto it = best->find(p.md5[i]);
        if (it == best->end()) continue;
        // Higher or lower, the server's count stands; what reads as no number is passed over.
        if (auto count = stats::bestCount(*it)) p.minClicksArray[i] = *count;
    }
    net().bestApplied = true;
}

void Logger::alert(const std::string& message) {
    // Outside the queue and without a player id; its reply and errors are ignored.
    const std::string endpoint = stats::alertEndpoint(Game::settings.alertUrl);
    if (endpoint.empty()) return;
    Game::host().httpGet(endpoint + stats::alertQuery(message, Secret::SALT), [](const HttpResult&) {});
}

}  // namespace vessamire
