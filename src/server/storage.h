#pragma once
// Where the server keeps players, reports, rejections and alerts. One small interface with two
// engines behind it (SQLite, PostgreSQL); the server uses it from one thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vessamire::server {

class StorageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database cannot be reached, or a commit's outcome is unknown: no one piece of work is to
// blame, so trying the pieces one by one is no use.
class StorageUnavailable : public StorageError {
    using StorageError::StorageError;
};

// The database answers but takes no writes (a full disk, an I/O error, a file gone read-only).
class StorageCannotWrite : public StorageUnavailable {
    using StorageUnavailable::StorageUnavailable;
};

struct Report {
    int32_t uid = 0;
    std::string level;
    int32_t clicks = 0;
    std::string cogs;
    int64_t time = 0;  // ms since the epoch
};

// A report that did not count. Values are kept as received (clipped to their limits).
struct Rejection {
    std::string uid, level, clicks, cogs;
    std::string reason;
    std::string address;
    int64_t time = 0;
    bool knownLevel = false;  // counted under its level; else with every level nobody knows
};

struct Alert {
    std::string message;
    std::string hash;
    bool hashOk = false;
    std::string level;           // the hash the message names, when it names one
    std::optional<int32_t> clicks;  // the count it claims
    std::string address;
    int64_t time = 0;
};

// One bar of a histogram: `players` players whose best for `level` is `clicks`.
struct BestCount {
    std::string level;
    int32_t clicks = 0;
    int64_t players = 0;
};

// A level from outside the packs that a verified report brought: a code level as its code, kept
// against the player who first reported it; a daily level by its day, with its proven count.
struct CodeLevel {
    std::string level;
    std::string code;
    int32_t uid = 0;
    int64_t time = 0;
};
struct DailyLevel {
    std::string level;
    std::string day;  // "2027-01-10"
    int32_t proven = 0;
};

struct LevelTotals {
    std::string level;
    int64_t verified = 0;  // distinct verified reports
    int64_t rejected = 0;
};

// The totals gathered per level, each named by its level, as a list.
inline std::vector<LevelTotals> listTotals(std::unordered_map<std::string, LevelTotals> byLevel) {
    std::vector<LevelTotals> out;
    for (auto& [level, t] : byLevel) {
        t.level = level;
        out.push_back(std::move(t));
    }
    return out;
}

class Storage {
public:
    virtual ~Storage() = default;

    // Runs `work` in one transaction, committed durably before this returns; rolled back if it throws.
    // It may run `work` a second time when the connection was lost before the commit. Every change
    // is made in here; outside, only reads.
    virtual void transaction(const std::function<void()>& work) = 0;
    // Called between transactions, for upkeep that must not run inside one.
    virtual void upkeep() {}
    // A cheap read; throws when the storage cannot be used.
    virtual void check() = 0;

    // False when the id is taken.
    virtual bool addPlayer(int32_t uid, const std::string& host, int64_t time) = 0;
    virtual bool playerExists(int32_t uid) = 0;
    // False when the same player already reported the same solution of the same level.
    virtual bool addReport(const Report& report) = 0;
    // Several reports, in order: for each, whether it was new (addReport's answer).
    virtual std::vector<bool> addReports(const std::vector<Report>& reports) {
        std::vector<bool> out;
        for (const Report& r : reports) out.push_back(addReport(r));
        return out;
    }
    // Which of these players exist.
    virtual std::unordered_set<int32_t> existingPlayers(const std::vector<int32_t>& uids) {
        std::unordered_set<int32_t> out;
        for (int32_t uid : uids)
            if (playerExists(uid)) out.insert(uid);
        return out;
    }
    virtual void addRejection(const Rejection& rejection) = 0;
    // Drops all but the newest `keep` rejections; their counts per level stay.
    virtual void pruneRejections(int64_t keep) = 0;
    virtual void addAlert(const Alert& alert) = 0;
    // False when the level is kept already.
    virtual bool addCodeLevel(const CodeLevel& level) = 0;
    // The code of a kept code level.
    virtual std::optional<std::string> codeLevel(const std::string& level) = 0;
    // How many code levels this player brought.
    virtual int64_t codeLevelsFrom(int32_t uid) = 0;
    // A day's level kept once.
    virtual void addDailyLevel(const DailyLevel& level) = 0;
    // A write that changes nothing, to learn whether writing works.
    virtual void probeWrite() = 0;

    // A number that changes whenever a transaction changed what the statistics show (any process).
    virtual int64_t resultsGeneration() = 0;
    // Each player counted once per level, at their best count.
    virtual std::vector<BestCount> bestCounts() = 0;
    virtual std::vector<LevelTotals> levelTotals() = 0;
    virtual int64_t playerCount() = 0;
    virtual std::vector<Rejection> recentRejections(int limit) = 0;
    virtual std::vector<Alert> recentAlerts(int limit) = 0;
    virtual int64_t codeLevelCount() = 0;
    // The code levels with the most players counted, at most `limit`.
    virtual std::vector<std::string> mostPlayedCodeLevels(int limit) = 0;
    // The daily levels of `fromDay` and later, the newest first, at most `limit`.
    virtual std::vector<DailyLevel> dailyLevels(const std::string& fromDay, int limit) = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is a SQLite file path.
// Creates or migrates the schema. Throws StorageError. A PostgreSQL statement that takes longer
// than `timeoutMs` counts as the database down.
std::unique_ptr<Storage> openStorage(const std::string& where, int timeoutMs = 5000);

std::unique_ptr<Storage> openSqlite(const std::string& path);
std::unique_ptr<Storage> openPostgres(const std::string& url, int timeoutMs = 5000);

}  // namespace vessamire::server
