#include "server/stats_server.h"

#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "leveldata/level_code.h"
#include "leveldata/md5.h"
#include "server/address.h"
#include "server/dashboard.h"
#include "server/log_limiter.h"
#include "server/query.h"
#include "server/reported_levels.h"
#include "solver/daily.h"

namespace vessamire::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Reply {
    http::status status = http::status::ok;
    std::string type = "text/plain; charset=utf-8";
    std::string body;
    bool page = false;  // the dashboard: its own security headers
    int retryAfter = 0;  // seconds, sent as Retry-After when set
};

Reply text(http::status status, std::string body) { return {status, "text/plain; charset=utf-8", std::move(body)}; }

// How long a client should wait before asking again after the storage failed: long enough for a
// restarted database, short enough that a backlog moves on by itself.
constexpr int kUnavailableRetrySeconds = 5;
Reply unavailable() {
    Reply r = text(http::status::service_unavailable, "storage unavailable; try again later\n");
    r.retryAfter = kUnavailableRetrySeconds;
    return r;
}
Reply tooMany(std::string body, double wait) {
    Reply r = text(http::status::too_many_requests, std::move(body));
    r.retryAfter = std::max(1, static_cast<int>(std::ceil(wait)));
    return r;
}

// /health answers 503 when the storage has not answered within this.
constexpr int kHealthWaitMs = 2000;
// The longest part of a rejected solution code that is kept: enough to see what was sent.
constexpr size_t kRejectedCodeKept = 256;
// Rejections kept for the operator's page; older ones are pruned, their counts stay.
constexpr int64_t kRejectionsKept = 10000;
// Player ids held in memory, twice this at most; the rest are asked of the storage.
constexpr size_t kKnownPlayersCached = 100000;
// The most counts one level's histogram holds in the document: the players of higher counts are
// added to its last, as the game's graph folds a long tail into its last column. With the days
// and code levels it holds bounded too, the document stays far below what the game accepts.
constexpr size_t kDocumentBars = 100;
// The days of daily levels the dashboard shows.
constexpr int kDashboardDays = 30;

std::string clipped(const std::string* v, size_t n) { return v ? std::string(clipUtf8(*v, n)) : std::string(); }

// The claim an alert message makes: "... (HASH) in CLICKS ...".
void readClaim(Alert& a) {
    // Looks at each '(' in turn until one fits. With it at index 5, the hash fills 6 to 37, ')'
    // must be at 38, ' in ' runs from 39 to 42 and the number starts at 43. When nothing fits,
    // level and clicks keep the values they came with.
    const std::string& m = a.message;
    for (size_t open = m.find('('); open != std::string::npos; open = m.find('(', open + 1)) {
        if (open + 34 > m.size() || m[open + 33] != ')') continue;
        std::string hash = m.substr(open + 1, 32);
        if (!isLevelHash(hash)) continue;
        const std::string in = " in ";
        if (m.compare(open + 34, in.size(), in) != 0) continue;
        size_t start = open + 34 + in.size(), end = start;
        while (end < m.size() && end - start < 9 && m[end] >= '0' && m[end] <= '9') ++end;
        if (end == start) continue;
        a.level = hash;
        // At most nine digits were taken, so the value is 999999999 at the largest and std::stoi
        // cannot overflow an int.
        a.clicks = std::stoi(m.substr(start, end - start));
        return;
    }
}

// Token buckets by key: `rate` a second, up to `burst` at once.
class RateLimiter {
public:
    RateLimiter(double rate, double burst) : m_rate(rate), m_burst(burst) {}
    bool enabled() const { return m_rate > 0; }
    // False when the key has no token left; `wait` is then the seconds until it has one.
    bool take(const std::string& key, double* wait = nullptr) {
        if (!enabled()) return true;
        Clock::time_point now = Clock::now();
        // A flood of addresses costs a sweep at most once a second, not one per request.
        if (m_buckets.size() > 100000 && now - m_lastPrune > std::chrono::seconds(1)) {
            m_lastPrune = now;
            prune(now);
        }
        auto [it, added] = m_buckets.try_emplace(key, Bucket{m_burst, now});
        Bucket& b = it->second;
        if (!added) {
            b.tokens = std::min(m_burst, b.tokens + m_rate * std::chrono::duration<double>(now - b.last).count());
            b.last = now;
        }
        if (b.tokens < 1) {
            if (wait) *wait = (1 - b.tokens) / m_rate;
            return false;
        }
        b.tokens -= 1;
        return true;
    }

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    // Buckets that have refilled say nothing a fresh one would not.
    void prune(Clock::time_point now) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            double t = it->second.tokens + m_rate * std::chrono::duration<double>(now - it->second.last).count();
            it = t >= m_burst ? m_buckets.erase(it) : std::next(it);
        }
    }
    double m_rate, m_burst;
    std::unordered_map<std::string, Bucket> m_buckets;
    Clock::time_point m_lastPrune{};
};

}  // namespace

// The statistics document as served: replaced whole, read without waiting for a rebuild.
class DocumentCache {
public:
    // The lock covers only the copy of the pointer. A caller keeps its document alive through that
    // pointer even when set() swaps in a new one meanwhile.
    std::shared_ptr<const std::string> get() {
        std::lock_guard lock(m_mutex);
        return m_document;
    }
    void set(std::shared_ptr<const std::string> d) {
        std::lock_guard lock(m_mutex);
        m_document = std::move(d);
    }

private:
    std::mutex m_mutex;
    // Starts with an empty but valid document, so get() has something to return before the first
    // rebuild.
    std::shared_ptr<const std::string> m_document = std::make_shared<const std::string>("{\"best\":{}}");
};

// Player ids seen lately, so that most reports need no look-up: two generations, the older
// dropped whole when the newer fills, so memory stays bounded however many players there are.
class PlayerCache {
public:
    explicit PlayerCache(size_t perGeneration) : m_perGeneration(perGeneration) {}
    bool has(int32_t uid) const { return m_new.count(uid) || m_old.count(uid); }
    void add(int32_t uid) {
        if (m_new.size() >= m_perGeneration) {
            m_old.swap(m_new);
            m_new.clear();
        }
        m_new.insert(uid);
    }

private:
    size_t m_perGeneration;
    std::unordered_set<int32_t> m_new, m_old;
};

// Whether the writer's last batch failed for want of the storage (a full disk, a database down),
// and since when: what /health reports beside the storage's answer to a read.
class WriteState {
public:
    // `cannotWrite`: the database answered but took no write (a full disk), so a small test write
    // that fits says little while bigger writes are coming.
    void failed(bool cannotWrite) {
        m_cannotWrite = cannotWrite;
        m_failedAt = Clock::now().time_since_epoch().count();
    }
    void wrote() { m_failedAt = 0; }
    bool failing() const { return m_failedAt != 0; }
    bool cannotWrite() const { return m_cannotWrite; }
    bool quietFor(Clock::duration d) const {
        int64_t at = m_failedAt;
        return at != 0 && Clock::now().time_since_epoch().count() - at >= d.count();
    }

private:
    std::atomic<int64_t> m_failedAt{0};
    std::atomic<bool> m_cannotWrite{false};
};

// A report, checked against the level already, waiting for the storage's word on its player.
struct ReportWork {
    Report report;
    Rejection rejection;
    Verdict verdict;
    // A code level's report brings its code, kept with the first verified report of the level.
    std::optional<std::string> code;
    // A report of a level no pack holds, without its data: the code levels kept may hold it.
    bool lookUp = false;
    // A daily level's report: the day's level, kept with its first verified report.
    std::optional<DailyLevel> daily;
};

// The statistics document: per level a histogram of players at their best count, and the best
// map. Pack levels, the daily levels of the last days and the most played code levels; a best is
// never above a proven count (a pack's, a daily level's), and without a proof it is the lowest
// verified count.
std::string statisticsDocument(Storage& storage, const LevelIndex& levels, const Settings& settings, int64_t now) {
    std::unordered_map<std::string, std::optional<int32_t>> shared;  // level -> its proven count, if any
    const int64_t today = daysFromCivil(utcDate(now));
    const std::string firstDay = dateText(civilFromDays(today - settings.documentDays + 1));
    // A day may have two levels when the generator changed between versions of the game.
    for (const DailyLevel& d : storage.dailyLevels(firstDay, 2 * (settings.documentDays + 1)))
        shared.emplace(d.level, d.proven);
    for (const std::string& level : storage.mostPlayedCodeLevels(settings.documentLevels))
        shared.emplace(level, std::nullopt);
    nlohmann::json doc = nlohmann::json::object(), best = nlohmann::json::object();
    std::string current, lastBar;
    nlohmann::json* histogram = nullptr;
    // Rows come by level, then by count, the lowest first.
    for (const BestCount& b : storage.bestCounts()) {
        std::optional<int32_t> proven;
        if (const KnownLevel* level = levels.find(b.level)) proven = level->minClicks;
        else if (auto it = shared.find(b.level); it != shared.end()) proven = it->second;
        else continue;  // a level of a pack this process did not load, or one not served
        if (b.level != current) {
            current = b.level;
            histogram = &doc[b.level];
            *histogram = nlohmann::json::object();
            // The proven count is a floor no solve beats and a best no solve exceeds.
            best[b.level] = proven ? std::min(b.clicks, *proven) : b.clicks;
        }
        if (histogram->size() < kDocumentBars) {
            lastBar = std::to_string(b.clicks);
            (*histogram)[lastBar] = b.players;
        } else {
            (*histogram)[lastBar] = (*histogram)[lastBar].get<int64_t>() + b.players;
        }
    }
    doc["best"] = best;
    return doc.dump();
}

// A thread that talks to storage through a connection of its own. The writer commits everything
// taken in together in one transaction, and only then answers; the reader serves the dashboard and
// rebuilds the document, so that neither holds up a commit.
class Recorder {
public:
    using Work = std::function<std::string(Storage&)>;
    using Done = std::function<void(std::optional<std::string>)>;
    enum class Role { kWriter, kReader };

    Recorder(Storage& storage, const Settings& settings, const LevelIndex& levels, ReportedLevels& shared,
             DocumentCache& cache, Role role, WriteState& writeFailing)
        : m_storage(storage),
          m_settings(settings),
          m_levels(levels),
          m_shared(shared),
          m_cache(cache),
          m_role(role),
          m_writeFailing(writeFailing) {}
    ~Recorder() { stop(); }

    void start() {
        if (rebuilds()) rebuild(true);
        m_thread = std::thread([this] { loop(); });
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }
    void submit(Work work, Done done) { push({std::move(work), std::move(done), std::nullopt}); }
    // Reports are stored together: one look-up for the players the batch names, one insert.
    void submitReport(ReportWork report, Done done) { push({{}, std::move(done), std::move(report)}); }
    void playerAdded(int32_t uid) { m_pendingKnown.push_back(uid); }

private:
    struct Job {
        Work work;
        Done done;
        std::optional<ReportWork> report;
    };

    void push(Job job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    void loop() {
        for (;;) {
            std::vector<Job> batch;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(std::max(50, m_settings.cacheMs)),
                                [&] { return m_stopping || !m_jobs.empty(); });
                while (!m_jobs.empty() && batch.size() < 1024) {
                    batch.push_back(std::move(m_jobs.front()));
                    m_jobs.pop_front();
                }
                if (batch.empty() && m_stopping) return;
            }
            if (!batch.empty()) runBatch(batch);
            try {
                if (m_role == Role::kWriter) upkeep();
                if (rebuilds()) rebuild(false);
            } catch (const std::exception& e) {
                logError(std::string(m_role == Role::kWriter ? "storage upkeep: " : "rebuilding the statistics: ") +
                         e.what());
            }
            serverLog().tick();
        }
    }

    void upkeep() {
        m_storage.upkeep();
        // Rejections beyond the kept sample are pruned now and then, not at every one.
        Clock::time_point now = Clock::now();
        if (now - m_lastPrune < std::chrono::seconds(10)) return;
        m_lastPrune = now;
        m_storage.transaction([&] { m_storage.pruneRejections(kRejectionsKept); });
    }

    // With an interval the reader rebuilds on its own time; with none the writer does, before it
    // answers, so that whoever heard of a change finds it in the next download.
    bool rebuilds() const { return (m_settings.cacheMs == 0) == (m_role == Role::kWriter); }

    enum class Outcome { kDone, kFailed, kUnavailable, kCannotWrite };

    void runJobs(std::vector<Job>& jobs, std::vector<std::optional<std::string>>& results) {
        m_pendingKnown.clear();  // the storage may run this twice
        std::vector<int32_t> ask;
        for (const Job& job : jobs)
            if (job.report && !m_players.has(job.report->report.uid)) ask.push_back(job.report->report.uid);
        std::sort(ask.begin(), ask.end());
        ask.erase(std::unique(ask.begin(), ask.end()), ask.end());
        const std::unordered_set<int32_t> found = ask.empty() ? std::unordered_set<int32_t>() : m_storage.existingPlayers(ask);
        m_pendingKnown.insert(m_pendingKnown.end(), found.begin(), found.end());
        std::vector<Report> reports;
        std::vector<size_t> reportJobs;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!jobs[i].report) {
                results[i] = jobs[i].work(m_storage);
                continue;
            }
            const ReportWork& w = *jobs[i].report;
            Rejection rej = w.rejection;
            std::string reason;
            if (!m_players.has(w.report.uid) && !found.count(w.report.uid)) reason = "unknown player";
            else reason = checkShared(w, rej);
            if (!reason.empty()) {
                rej.reason = reason;
                m_storage.addRejection(rej);
                results[i] = "rejected: " + reason + "\n";
            } else {
                reports.push_back(w.report);
                reportJobs.push_back(i);
            }
        }
        if (reports.empty()) return;
        const std::vector<bool> added = m_storage.addReports(reports);
        for (size_t k = 0; k < reportJobs.size(); ++k)
            results[reportJobs[k]] = added[k] ? "OK\n" : "OK (already counted)\n";
    }

    // A report's verdict with what the storage holds of levels outside the packs: a code level
    // reported without its data is checked on the one kept, a new code level is kept (within the
    // player's share) and a day's level noted. Empty when the report counts, else why not.
    std::string checkShared(const ReportWork& w, Rejection& rej) {
        const Report& r = w.report;
        Verdict verdict = w.verdict;
        if (w.lookUp) {
            std::optional<std::string> code = m_storage.codeLevel(r.level);
            if (!code) return "unknown level";
            rej.knownLevel = true;
            std::string why;
            std::optional<ReportedLevel> level = m_shared.fromCode(r.level, *code, why);
            verdict = level ? verifyOn(level->level, r.clicks, r.cogs) : Verdict{false, "kept level: " + why};
        }
        if (w.code) {
            const bool kept = m_storage.codeLevel(r.level).has_value();
            rej.knownLevel = kept;
            if (!verdict.verified) return verdict.reason;
            if (kept) return {};
            if (m_storage.codeLevelsFrom(r.uid) >= m_settings.playerLevels)
                return "this player brought " + std::to_string(m_settings.playerLevels) + " code levels already";
            m_storage.addCodeLevel({r.level, *w.code, r.uid, r.time});
            return {};
        }
        if (!verdict.verified) return verdict.reason;
        if (w.daily) m_storage.addDailyLevel(*w.daily);
        return {};
    }

    // Runs jobs (the writer's in one transaction).
    Outcome attempt(std::vector<Job>& jobs, std::vector<std::optional<std::string>>& results) {
        Outcome outcome = Outcome::kDone;
        try {
            if (m_role == Role::kWriter) m_storage.transaction([&] { runJobs(jobs, results); });
            else runJobs(jobs, results);
        } catch (const StorageCannotWrite& e) {
            logError(std::string("storage: ") + e.what());
            outcome = Outcome::kCannotWrite;
        } catch (const StorageUnavailable& e) {
            logError(std::string("storage: ") + e.what());
            outcome = Outcome::kUnavailable;
        } catch (const std::exception& e) {
            logError(std::string("storage: ") + e.what());
            outcome = Outcome::kFailed;
        }
        if (outcome == Outcome::kDone)
            for (int32_t uid : m_pendingKnown) m_players.add(uid);
        m_pendingKnown.clear();
        return outcome;
    }

    void runBatch(std::vector<Job>& batch) {
        std::vector<std::optional<std::string>> results(batch.size());
        Outcome outcome = attempt(batch, results);
        if (outcome != Outcome::kDone) results.assign(batch.size(), std::nullopt);
        if (outcome == Outcome::kFailed) {
            // One bad job must not sink the others: each on its own, and a failure answered as such.
            for (size_t i = 0; i < batch.size(); ++i) {
                std::vector<Job> one{batch[i]};
                std::vector<std::optional<std::string>> r(1);
                Outcome o = attempt(one, r);
                results[i] = o == Outcome::kDone ? r[0] : std::nullopt;
                if (o == Outcome::kUnavailable || o == Outcome::kCannotWrite) {
                    outcome = o;
                    break;
                }
            }
        }
        if (m_role == Role::kWriter) {
            // What /health reports: a storage that reads but cannot write is no use either.
            if (outcome == Outcome::kUnavailable || outcome == Outcome::kCannotWrite)
                m_writeFailing.failed(outcome == Outcome::kCannotWrite);
            else if (outcome == Outcome::kDone) m_writeFailing.wrote();
            if (rebuilds()) {
                try {
                    rebuild(false);
                } catch (const std::exception& e) {
                    logError(std::string("rebuilding the statistics: ") + e.what());
                }
            }
        }
        for (size_t i = 0; i < batch.size(); ++i) batch[i].done(std::move(results[i]));
    }

    void rebuild(bool force) {
        Clock::time_point now = Clock::now();
        if (!force && now - m_lastCheck < std::chrono::milliseconds(m_settings.cacheMs)) return;
        m_lastCheck = now;
        int64_t generation = m_storage.resultsGeneration();
        // A new day changes which daily levels the document holds.
        const int64_t day = daysFromCivil(utcDate(nowMs()));
        if (!force && generation == m_generation && day == m_documentDay) return;
        m_generation = generation;
        m_documentDay = day;
        m_cache.set(std::make_shared<const std::string>(statisticsDocument(m_storage, m_levels, m_settings, nowMs())));
    }

    Storage& m_storage;
    const Settings& m_settings;
    const LevelIndex& m_levels;
    ReportedLevels& m_shared;
    DocumentCache& m_cache;
    Role m_role;
    WriteState& m_writeFailing;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;

    PlayerCache m_players{kKnownPlayersCached};
    std::vector<int32_t> m_pendingKnown;

    int64_t m_generation = -1;
    Clock::time_point m_lastCheck{}, m_lastPrune = Clock::now();
    int64_t m_documentDay = 0;
};

// Answers /health on a thread and a connection of its own, so that a slow dashboard or a burst of
// reports cannot hold it up; checks asked for while one runs share the next.
class HealthCheck {
public:
    using Done = std::function<void(bool ok, std::string why)>;
    HealthCheck(Storage& storage, WriteState& writeFailing) : m_storage(storage), m_writeFailing(writeFailing) {}
    ~HealthCheck() { stop(); }
    void start() { m_thread = std::thread([this] { loop(); }); }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }
    void ask(Done done) {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back(std::move(done));
        }
        m_wake.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::vector<Done> waiting;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
                if (m_stopping) return;
                waiting.swap(m_waiting);
            }
            bool ok = true;
            std::string why;
            try {
                m_storage.check();
                // The writer's last batch failed; a small write tells whether writing works again,
                // also when no write comes to try it (a balancer that believes /health sends none).
                // After a full disk that small write may fit where real ones do not: while writes
                // come, their outcome is the answer, and the test write waits for a quiet while.
                if (m_writeFailing.failing()) {
                    why = "storage cannot write\n";
                    if (m_writeFailing.cannotWrite() && !m_writeFailing.quietFor(std::chrono::seconds(5)))
                        throw StorageError("the last write failed");
                    m_storage.transaction([&] { m_storage.probeWrite(); });
                    m_writeFailing.wrote();
                }
                why.clear();
            } catch (const std::exception& e) {
                ok = false;
                if (why.empty()) why = "storage unavailable\n";
                logError(std::string("health: ") + e.what());
            }
            for (Done& d : waiting) d(ok, why);
        }
    }

    Storage& m_storage;
    WriteState& m_writeFailing;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Done> m_waiting;
    bool m_stopping = false;
};

namespace {
class Session;
}

struct StatsServer::Impl {
    Settings settings;
    LevelIndex levels;
    ReportedLevels shared;  // code and daily levels, as reports bring them
    std::unique_ptr<Storage> storage, readStorage, healthStorage;
    DocumentCache document;
    WriteState writeFailing;
    Recorder recorder, reader;
    HealthCheck healthCheck;
    // Sessions still queued in the event loop end when it does, and count themselves out here:
    // these outlive the loop.
    std::atomic<int> connections{0};
    // Open connections by address, so one address cannot take them all.
    std::mutex perAddressMutex;
    std::unordered_map<std::string, int> openByAddress;
    // Sessions waiting for a request, the longest waiting first (event loop only): at the
    // connection cap the first is dropped for a newcomer, so slow sockets cannot crowd others out.
    std::list<std::weak_ptr<Session>> waiting;

    // The dashboard, rendered on the reader at most once per cache interval; requests that come
    // while it renders wait for that render, or for the next one when nothing may be cached.
    struct Page {
        std::mutex mutex;
        std::shared_ptr<const std::string> page;
        Clock::time_point built{};
        bool rendering = false;
        std::vector<std::function<void(Reply)>> current, next;
    } page;

    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::optional<asio::signal_set> signals;
    uint16_t port = 0;
    RateLimiter perAddress, perPlayer, newPlayers;
    std::mt19937_64 random{std::random_device{}()};
    std::atomic<bool> stopped{false};

    Impl(Settings s, LevelIndex l, std::unique_ptr<Storage> st, std::unique_ptr<Storage> rd, std::unique_ptr<Storage> hc)
        : settings(std::move(s)),
          levels(std::move(l)),
          shared(ReportedLevelLimits{settings.maxLevelCode}),
          storage(std::move(st)),
          readStorage(std::move(rd)),
          healthStorage(std::move(hc)),
          recorder(*storage, settings, levels, shared, document, Recorder::Role::kWriter, writeFailing),
          reader(*readStorage, settings, levels, shared, document, Recorder::Role::kReader, writeFailing),
          healthCheck(*healthStorage, writeFailing),
          perAddress(settings.rateAddress, 2.0 * settings.rateAddress),
          perPlayer(settings.ratePlayer / 60.0, settings.ratePlayer),
          newPlayers(settings.newPlayersPerHour / 3600.0, settings.newPlayersPerHour) {}

    bool trusted(const std::string& address) const {
        boost::system::error_code ec;
        auto a = asio::ip::make_address(address, ec);
        if (ec) return false;
        if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
        for (const Network& n : settings.trustedProxies)
            if (n.contains(a)) return true;
        return false;
    }

    void accept();
    void handle(const http::request<http::empty_body>& req, const std::string& peer, std::function<void(Reply)> reply);
    void newPlayer(const Query& q, std::function<void(Reply)> reply);
    void report(const Query& q, const std::string& address, std::function<void(Reply)> reply);
    // A report checked against its level, to the writer.
    void record(ReportWork work, std::function<void(Reply)> reply);
    // Empty when the report's values are well formed, else what is wrong.
    std::string malformedReport(const std::string* version, std::optional<int32_t> player, const std::string* lvl,
                                std::optional<int32_t> count, const std::string* cogs) const;
    void alert(const Query& q, const std::string& address, std::function<void(Reply)> reply);
    void dashboard(std::function<void(Reply)> reply);
    void renderPage();
    void health(std::function<void(Reply)> reply);
    void shutdown();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, StatsServer::Impl& server, std::string address, std::string group)
        : m_stream(std::move(socket)),
          m_server(server),
          m_buffer(32768),
          m_address(std::move(address)),
          m_group(std::move(group)) {
        ++m_server.connections;
    }
    ~Session() {
        if (m_waiting) m_server.waiting.erase(m_waitingAt);
        --m_server.connections;
        if (m_group.empty()) return;
        std::lock_guard lock(m_server.perAddressMutex);
        auto it = m_server.openByAddress.find(m_group);
        if (it != m_server.openByAddress.end() && --it->second <= 0) m_server.openByAddress.erase(it);
    }

    void start() { read(); }

    // Dropped to make room for a newcomer.
    void evict() {
        stopWaiting();
        close();
    }

private:
    void stopWaiting() {
        if (!m_waiting) return;
        m_server.waiting.erase(m_waitingAt);
        m_waiting = false;
    }

    void read() {
        m_parser.emplace();
        m_parser->header_limit(16384);  // room for the longest solution code in the target
        m_parser->body_limit(4096);
        m_stream.expires_after(std::chrono::milliseconds(m_server.settings.timeoutMs));
        m_waitingAt = m_server.waiting.insert(m_server.waiting.end(), weak_from_this());
        m_waiting = true;
        http::async_read(m_stream, m_buffer, *m_parser, beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, size_t) {
        stopWaiting();
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset || ec == asio::error::eof) {
            close();
            return;
        }
        if (ec) {
            // A request we will not read to its end: say why, then hang up.
            m_keepAlive = false;
            m_head = false;
            http::status status = ec == http::error::header_limit ? http::status::request_header_fields_too_large
                                  : ec == http::error::body_limit ? http::status::payload_too_large
                                                                  : http::status::bad_request;
            send(text(status, "bad request: " + ec.message() + "\n"));
            return;
        }
        const auto& req = m_parser->get();
        m_keepAlive = req.keep_alive();
        m_version = req.version();
        m_head = req.method() == http::verb::head;
        m_stream.expires_never();
        auto self = shared_from_this();
        m_server.handle(req, m_address, [self](Reply r) {
            // Replies from the recorder thread come back to the event loop.
            asio::post(self->m_stream.get_executor(), [self, r = std::move(r)]() mutable { self->send(std::move(r)); });
        });
    }

    void send(Reply r) {
        m_response = {};
        m_response.version(m_version);
        m_response.result(r.status);
        m_response.set(http::field::content_type, r.type);
        m_response.set(http::field::cache_control, "no-store");
        if (r.page) {
            m_response.set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
            m_response.set("X-Content-Type-Options", "nosniff");
        } else {
            // The browser build of the game asks from its own origin.
            m_response.set(http::field::access_control_allow_origin, "*");
            // Else the page cannot see how long a 429 or 503 asks it to wait.
            m_response.set(http::field::access_control_expose_headers, "Retry-After");
        }
        m_response.body() = std::move(r.body);
        if (r.status == http::status::method_not_allowed) m_response.set(http::field::allow, "GET, HEAD");
        if (r.retryAfter > 0) m_response.set(http::field::retry_after, std::to_string(r.retryAfter));
        m_response.keep_alive(m_keepAlive);
        m_response.prepare_payload();
        m_stream.expires_after(std::chrono::milliseconds(m_server.settings.timeoutMs));
        if (m_head) {
            // The headers GET would send, Content-Length included, and no body.
            m_serializer.emplace(m_response);
            http::async_write_header(m_stream, *m_serializer,
                                     beast::bind_front_handler(&Session::onWrite, shared_from_this()));
        } else {
            http::async_write(m_stream, m_response, beast::bind_front_handler(&Session::onWrite, shared_from_this()));
        }
    }

    void onWrite(beast::error_code ec, size_t) {
        if (ec || !m_keepAlive) {
            close();
            return;
        }
        read();
    }

    void close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.close();
    }

    beast::tcp_stream m_stream;
    StatsServer::Impl& m_server;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_parser;
    http::response<http::string_body> m_response;
    std::optional<http::response_serializer<http::string_body>> m_serializer;
    std::string m_address, m_group;  // the peer; what it counts under for the cap (empty: not counted)
    std::list<std::weak_ptr<Session>>::iterator m_waitingAt;
    bool m_waiting = false;
    bool m_keepAlive = false;
    bool m_head = false;
    unsigned m_version = 11;
};

}  // namespace

void StatsServer::Impl::accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || stopped) return;
        if (!ec) {
            beast::error_code ec2;
            auto remote = socket.remote_endpoint(ec2);
            std::string address = ec2 ? std::string() : remote.address().to_string();
            // A trusted front server brings every player through a few connections of its own.
            std::string group = trusted(address) ? std::string() : addressGroup(address);
            bool admitted = true;
            if (!group.empty()) {
                std::lock_guard lock(perAddressMutex);
                int& open = openByAddress[group];
                admitted = open < settings.maxPerAddress;
                if (admitted) ++open;
                else if (open == 0) openByAddress.erase(group);
            }
            if (admitted && connections >= settings.maxConnections) {
                // Full: the connection that has waited longest for a request makes room.
                std::shared_ptr<Session> oldest;
                while (!oldest && !waiting.empty())
                    if (!(oldest = waiting.front().lock())) waiting.pop_front();
                if (oldest) oldest->evict();
                else admitted = false;
                if (!admitted && !group.empty()) {
                    std::lock_guard lock(perAddressMutex);
                    if (--openByAddress[group] <= 0) openByAddress.erase(group);
                }
            }
            if (!admitted) {
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                std::make_shared<Session>(std::move(socket), *this, std::move(address), std::move(group))->start();
            }
        } else if (ec == asio::error::no_descriptors) {
            // Out of file descriptors: wait a moment instead of spinning.
            auto timer = std::make_shared<asio::steady_timer>(ioc, std::chrono::milliseconds(50));
            timer->async_wait([this, timer](beast::error_code) { accept(); });
            return;
        }
        accept();
    });
}

void StatsServer::Impl::handle(const http::request<http::empty_body>& req, const std::string& peer,
                               std::function<void(Reply)> reply) {
    if (req.method() != http::verb::get && req.method() != http::verb::head) {
        reply(text(http::status::method_not_allowed, "only GET and HEAD are served\n"));
        return;
    }
    std::string address = peer;
    if (!settings.trustedProxies.empty()) {
        std::vector<std::string> forwarded;
        for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it)
            forwarded.emplace_back(it->value().data(), it->value().size());
        address = clientAddress(peer, forwarded, settings.trustedProxies);
    }
    const std::string group = addressGroup(address);
    double wait = 0;
    if (!perAddress.take(group, &wait)) {
        reply(tooMany("too many requests from this address; try again later\n", wait));
        return;
    }
    std::optional<Query> q = parseTarget(std::string_view(req.target().data(), req.target().size()));
    if (!q) {
        reply(text(http::status::bad_request, "bad request: malformed query\n"));
        return;
    }
    // Storage keeps text as it is, or refuses it (PostgreSQL): either way refused here, alike.
    if (std::string problem = textProblem(*q); !problem.empty()) {
        reply(text(http::status::bad_request, "bad request: " + problem + "\n"));
        return;
    }
    const std::string& root = settings.root;
    if (q->path.compare(0, root.size(), root) != 0) {
        reply(text(http::status::not_found, "not found\n"));
        return;
    }
    std::string path = q->path.substr(root.size());
    // A monitor's HEAD must never make a player, a report or an alert.
    const bool changes = path == "submit.php" || path == "include/alert.php" ||
                         (path == "get.php" && q->get("newuser") && *q->get("newuser") == "1");
    if (req.method() == http::verb::head && changes) {
        reply(text(http::status::method_not_allowed, "only GET makes a player, a report or an alert\n"));
        return;
    }
    if (path == "get.php") {
        const std::string* version = q->get("version");
        if (!version || *version != "j") {
            reply(text(http::status::bad_request, "bad request: unsupported version\n"));
        } else if (q->get("newuser") && *q->get("newuser") == "1") {
            // Each id can carry real solves: one address must not mint enough to skew the histograms.
            if (!newPlayers.take(group, &wait)) reply(tooMany("too many new players from this address; try again later\n", wait));
            else newPlayer(*q, std::move(reply));
        } else if (q->get("getbest") && *q->get("getbest") == "1") {
            reply({http::status::ok, "application/json", *document.get()});
        } else {
            reply(text(http::status::bad_request, "bad request: ask for newuser=1 or getbest=1\n"));
        }
    } else if (path == "submit.php") {
        report(*q, address, std::move(reply));
    } else if (path == "include/alert.php") {
        alert(*q, address, std::move(reply));
    } else if (path.empty() || path == "index.html") {
        dashboard(std::move(reply));
    } else if (path == "health") {
        health(std::move(reply));
    } else {
        reply(text(http::status::not_found, "not found\n"));
    }
}

void StatsServer::Impl::newPlayer(const Query& q, std::function<void(Reply)> reply) {
    const std::string* host = q.get("host");
    std::string h = host ? *host : std::string();
    if (h.size() > settings.maxHostLength) {
        reply(text(http::status::bad_request, "bad request: host too long\n"));
        return;
    }
    std::vector<int32_t> candidates;
    std::uniform_int_distribution<int32_t> pick(1, INT32_MAX);
    for (int i = 0; i < 8; ++i) candidates.push_back(pick(random));
    recorder.submit(
        [this, h, candidates](Storage& s) -> std::string {
            for (int32_t uid : candidates)
                if (s.addPlayer(uid, h, nowMs())) {
                    recorder.playerAdded(uid);
                    return std::to_string(uid);
                }
            throw StorageError("no free player id in eight tries");
        },
        [reply](std::optional<std::string> uid) { reply(uid ? text(http::status::ok, *uid) : unavailable()); });
}

std::string StatsServer::Impl::malformedReport(const std::string* version, std::optional<int32_t> player,
                                               const std::string* lvl, std::optional<int32_t> count,
                                               const std::string* cogs) const {
    // Gives the first problem in this order. After an empty answer, report() can rely on all five
    // values being present and well formed.
    if (!version || *version != "j") return "unsupported version";
    if (!player) return "player id is not a positive 32-bit number";
    if (!lvl || !isLevelHash(*lvl)) return "level is not 32 lower-case hexadecimal digits";
    if (!count) return "clicks is not a number from 0 to " + std::to_string(settings.maxClicks);
    if (!cogs || !isCapitalLetters(*cogs) || cogs->size() > settings.maxCodeLength)
        return "cogs is not capital letters, at most " + std::to_string(settings.maxCodeLength);
    return {};
}

void StatsServer::Impl::report(const Query& q, const std::string& address, std::function<void(Reply)> reply) {
    const std::string *uid = q.get("uid"), *lvl = q.get("lvl"), *clicks = q.get("clicks"), *cogs = q.get("cogs"),
                      *version = q.get("version"), *data = q.get("data"), *daily = q.get("daily");
    Rejection rej{clipped(uid, 16), clipped(lvl, 64), clipped(clicks, 16), clipped(cogs, kRejectedCodeKept),
                  {}, address, nowMs()};
    const KnownLevel* pack = lvl ? levels.find(*lvl) : nullptr;
    rej.knownLevel = pack != nullptr;
    const std::optional<int32_t> player = uid ? parsePlayerId(*uid) : std::nullopt;
    const std::optional<int32_t> count = clicks ? parseClicks(*clicks, settings.maxClicks) : std::nullopt;
    rej.reason = malformedReport(version, player, lvl, count, cogs);
    if (rej.reason.empty() && data && daily) rej.reason = "a report names data or daily, not both";
    if (rej.reason.empty() && daily && !parseDateText(*daily)) rej.reason = "daily is not a date";
    if (!rej.reason.empty()) rej.reason = "malformed: " + rej.reason;
    // A pack's level is the pack's, whatever else the report brings.
    std::optional<ReportedLevel> codeLevel;
    http::status status = http::status::bad_request;
    if (rej.reason.empty() && data && !pack) {
        if (data->size() > settings.maxLevelCode) {
            rej.reason = "level code longer than " + std::to_string(settings.maxLevelCode) + " letters";
            status = http::status::payload_too_large;
        } else {
            codeLevel = shared.fromCode(*lvl, *data, rej.reason);
        }
    }
    if (!rej.reason.empty()) {
        // Never the game's, or a level it cannot have played: kept for the operator, answered as an error.
        std::string why = rej.reason;
        recorder.submit(
            [rej](Storage& s) {
                s.addRejection(rej);
                return std::string();
            },
            [reply, why, status](std::optional<std::string>) { reply(text(status, "bad request: " + why + "\n")); });
        return;
    }
    double wait = 0;
    if (!perPlayer.take(*uid, &wait)) {
        reply(tooMany("too many reports from this player; try again later\n", wait));
        return;
    }
    ReportWork work{{player.value_or(0), *lvl, count.value_or(0), *cogs, rej.time}, rej, {}, std::nullopt, false, std::nullopt};
    if (pack) {
        work.verdict = verifyOn(*pack, work.report.clicks, *cogs);
    } else if (codeLevel) {
        work.verdict = verifyOn(codeLevel->level, work.report.clicks, *cogs);
        work.code = encodeLevelCode(codeLevel->data);  // as the game writes it, whatever was typed
    } else if (daily) {
        // A day's level is made once, off the event loop (the generator may take a tenth of a
        // second): the first report of the day waits on the reader for it.
        auto check = [this, work = std::move(work), date = *daily, reply]() mutable {
            std::string why;
            std::optional<ReportedLevel> day = shared.daily(date, work.report.time, why);
            if (!day) {
                work.verdict = {false, why};
            } else if (day->level.hash != work.report.level) {
                work.verdict = {false, "not the daily level of " + day->name};
            } else {
                work.verdict = verifyOn(day->level, work.report.clicks, work.report.cogs);
                work.daily = DailyLevel{day->level.hash, day->name, day->level.minClicks};
                work.rejection.knownLevel = true;
            }
            record(std::move(work), std::move(reply));
        };
        if (shared.made(*daily)) {
            check();
        } else {
            auto later = std::make_shared<decltype(check)>(std::move(check));
            reader.submit(
                [this, date = *daily, time = rej.time](Storage&) {
                    std::string why;
                    shared.daily(date, time, why);
                    return std::string();
                },
                [later](std::optional<std::string>) { (*later)(); });
        }
        return;
    } else {
        work.lookUp = true;
    }
    record(std::move(work), std::move(reply));
}

void StatsServer::Impl::record(ReportWork work, std::function<void(Reply)> reply) {
    recorder.submitReport(std::move(work), [reply](std::optional<std::string> result) {
        // The game takes any reply as delivered; a rejection is an answer too, not a fault to retry.
        reply(result ? text(http::status::ok, *result) : unavailable());
    });
}

void StatsServer::Impl::alert(const Query& q, const std::string& address, std::function<void(Reply)> reply) {
    const std::string *message = q.get("message"), *hash = q.get("hash");
    if (!message || !hash || message->size() > settings.maxMessageLength || hash->size() > 64) {
        reply(text(http::status::bad_request, "bad request: message and hash are needed, within their limits\n"));
        return;
    }
    Alert a{*message, *hash, md5Hex(*message + settings.alertSalt) == *hash, {}, std::nullopt, address, nowMs()};
    readClaim(a);
    bool ok = a.hashOk;
    recorder.submit(
        [a](Storage& s) {
            s.addAlert(a);
            return std::string();
        },
        [reply, ok](std::optional<std::string> stored) {
            if (!stored) reply(unavailable());
            else if (!ok) reply(text(http::status::forbidden, "rejected: hash does not match\n"));
            else reply(text(http::status::ok, "OK\n"));
        });
}

void StatsServer::Impl::dashboard(std::function<void(Reply)> reply) {
    std::unique_lock lock(page.mutex);
    if (page.page && settings.cacheMs > 0 && Clock::now() - page.built < std::chrono::milliseconds(settings.cacheMs)) {
        std::shared_ptr<const std::string> cached = page.page;
        lock.unlock();
        reply({http::status::ok, "text/html; charset=utf-8", *cached, true});
        return;
    }
    // Nothing may be cached: a render that began before this request may miss what it expects.
    (page.rendering && settings.cacheMs == 0 ? page.next : page.current).push_back(std::move(reply));
    if (page.rendering) return;
    page.rendering = true;
    lock.unlock();
    renderPage();
}

void StatsServer::Impl::renderPage() {
    const Clock::time_point started = Clock::now();
    reader.submit(
        [this](Storage& s) {
            DashboardData d;
            d.now = nowMs();
            d.players = s.playerCount();
            for (const BestCount& b : s.bestCounts()) d.histograms[b.level][b.clicks] = b.players;
            for (const LevelTotals& t : s.levelTotals()) d.totals[t.level] = t;
            d.daily = s.dailyLevels("", kDashboardDays);
            d.codeLevels = s.codeLevelCount();
            d.alerts = s.recentAlerts(20);
            d.rejections = s.recentRejections(20);
            return renderDashboard(levels, d);
        },
        [this, started](std::optional<std::string> rendered) {
            std::vector<std::function<void(Reply)>> answer;
            std::shared_ptr<const std::string> shown;
            bool again = false;
            {
                std::lock_guard lock(page.mutex);
                if (rendered) {
                    page.page = std::make_shared<const std::string>(std::move(*rendered));
                    page.built = started;
                    shown = page.page;
                }
                answer.swap(page.current);
                page.current.swap(page.next);
                again = !page.current.empty();
                page.rendering = again;
            }
            for (auto& reply : answer)
                reply(shown ? Reply{http::status::ok, "text/html; charset=utf-8", *shown, true} : unavailable());
            if (again) renderPage();
        });
}

void StatsServer::Impl::health(std::function<void(Reply)> reply) {
    // A monitor asks this to know whether requests can be served, so the storage is asked too; on a
    // thread of its own, and answered in bounded time however long the storage takes.
    struct Pending {
        explicit Pending(asio::io_context& ioc, std::function<void(Reply)> r) : reply(std::move(r)), timer(ioc) {}
        std::function<void(Reply)> reply;
        asio::steady_timer timer;
        std::atomic<bool> answered{false};
    };
    auto pending = std::make_shared<Pending>(ioc, std::move(reply));
    pending->timer.expires_after(std::chrono::milliseconds(kHealthWaitMs));
    pending->timer.async_wait([pending](beast::error_code ec) {
        if (!ec && !pending->answered.exchange(true))
            pending->reply(text(http::status::service_unavailable, "storage not answering\n"));
    });
    healthCheck.ask([this, pending](bool ok, const std::string& why) {
        if (!pending->answered.exchange(true))
            pending->reply(ok ? text(http::status::ok, "OK\n") : text(http::status::service_unavailable, why));
        // The timer lets go of the connection at once.
        asio::post(ioc, [pending] { pending->timer.cancel(); });
    });
}

void StatsServer::Impl::shutdown() {
    if (stopped.exchange(true)) return;
    asio::post(ioc, [this] {
        beast::error_code ignored;
        acceptor.close(ignored);
        if (signals) signals->cancel(ignored);
        // Work already taken in is committed (and answered) before the loop ends; the reader first,
        // since a daily level it makes hands its report on to the writer.
        reader.stop();
        recorder.stop();
        healthCheck.stop();
        ioc.poll();
        ioc.stop();
    });
}

StatsServer::StatsServer(Settings settings, LevelIndex levels, std::unique_ptr<Storage> storage,
                         std::unique_ptr<Storage> reader, std::unique_ptr<Storage> health)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(levels), std::move(storage), std::move(reader),
                                    std::move(health))) {}

StatsServer::~StatsServer() {
    m_impl->reader.stop();
    m_impl->recorder.stop();
    m_impl->healthCheck.stop();
    serverLog().flush();
}

void StatsServer::listen() {
    Impl& s = *m_impl;
    tcp::resolver resolver(s.ioc);
    beast::error_code ec;
    auto results = resolver.resolve(s.settings.host, std::to_string(s.settings.port), ec);
    if (ec || results.empty()) throw std::runtime_error("cannot resolve " + s.settings.host + ": " + ec.message());
    tcp::endpoint endpoint = results.begin()->endpoint();
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + s.settings.host + ":" + std::to_string(s.settings.port) + ": " +
                                     ec.message());
    s.port = s.acceptor.local_endpoint().port();
    s.recorder.start();
    s.reader.start();
    s.healthCheck.start();
}

std::string StatsServer::address() const {
    const std::string& h = m_impl->settings.host;
    // A colon marks an IPv6 literal, which needs brackets to keep it apart from the port. Before
    // listen() that port is still 0.
    std::string host = h.find(':') != std::string::npos ? "[" + h + "]" : h;
    return "http://" + host + ":" + std::to_string(m_impl->port) + m_impl->settings.root;
}

void StatsServer::run(bool handleSignals) {
    Impl& s = *m_impl;
    if (handleSignals) {
        s.signals.emplace(s.ioc, SIGINT, SIGTERM);
        s.signals->async_wait([this](beast::error_code ec, int) {
            if (!ec) stop();
        });
    }
    s.accept();
    s.ioc.run();
}

void StatsServer::stop() { m_impl->shutdown(); }

}  // namespace vessamire::server
