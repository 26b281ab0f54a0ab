// SQLite: one file in WAL mode, every statement prepared once and bound, commits synchronous.
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/schema.h"
#include "server/storage.h"

namespace vessamire::server {

namespace {

// The schema's column types in this engine's words.
constexpr schema::Types kTypes{"INTEGER PRIMARY KEY", "INTEGER", "INTEGER"};

// Past this the log is truncated (copied into the database and cut to nothing) before more goes in.
constexpr off_t kWalBound = 64 << 20;

// A full disk, an I/O error, a database that went read-only or stays locked: no one piece of work
// is to blame, so the batch is not tried again piece by piece.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
    std::string msg = what + sqlite3_errmsg(db);
    // The low byte is the primary result code, the rest its detail: SQLITE_IOERR_WRITE is 778, and
    // 778 & 0xff is 10, SQLITE_IOERR. Without the mask, extended codes would fall through to the
    // default.
    switch (rc & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
            throw StorageCannotWrite(msg);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_PROTOCOL:
            throw StorageUnavailable(msg);
        default:
            throw StorageError(msg);
    }
}

// Owns one prepared statement. The order of use is reset(), then bind() for each placeholder from
// left to right, then step() or run(), with the columns read while step() has returned true. Every
// failure of binding or stepping is thrown through fail(), so the calls can be chained unchecked.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db) {
        if (int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); rc != SQLITE_OK) fail(db, rc, "sqlite prepare: ");
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Makes the statement ready for another run. The result of sqlite3_reset is ignored because it
    // repeats the error of the last step, which step() has already thrown. Bindings outlive a
    // reset, hence the separate clearing; a placeholder not bound afterwards is NULL.
    Statement& reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_next = 1;
        return *this;
    }
    Statement& bind(int64_t v) {
        check(sqlite3_bind_int64(m_stmt, m_next++, v));
        return *this;
    }
    Statement& bind(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not live until the
        // statement is stepped.
        check(sqlite3_bind_text(m_stmt, m_next++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindNull() {
        check(sqlite3_bind_null(m_stmt, m_next++));
        return *this;
    }
    // True while a row is there.
    bool step() {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(m_db, rc, "sqlite: ");
    }
    void run() {
        while (step()) {
        }
    }
    // Columns count from 0, although placeholders count from 1. NULL reads as 0 here and as an
    // empty string in text(), so a nullable column needs isNull() first, before a read can convert
    // the value.
    int64_t integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::string text(int col) const {
        const unsigned char* t = sqlite3_column_text(m_stmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(m_stmt, col)))
                 : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(m_db, rc, "sqlite bind: ");
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_next = 1;
};

// Storage on one main connection, with a thread that checkpoints through a second one. The main
// connection is opened with SQLITE_OPEN_NOMUTEX and the statement cache has no lock, so callers
// must not use this object from two threads at once. Writes that belong together go through
// transaction(), and upkeep() is to be called between transactions.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path) : m_wal(path + "-wal") {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands out a connection even when opening fails; it carries the
            // message and must still be closed. Closing a null one does nothing.
            std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw StorageError("cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(m_db, 5000);
        try {
            exec("PRAGMA journal_mode=WAL");
            exec("PRAGMA synchronous=FULL");
            exec("PRAGMA foreign_keys=ON");
            // Checkpoints run on their own connection so that no commit waits for one.
            exec("PRAGMA wal_autocheckpoint=0");
            // The same 64 MiB as kWalBound: 64 << 20 is 67108864. Change the two together.
            exec("PRAGMA journal_size_limit=67108864");
            migrate();
        } catch (...) {
            // The destructor does not run when the constructor throws, so the connection is closed
            // here. Statements go first, since sqlite3_close refuses a connection that still has
            // some.
            m_statements.clear();
            sqlite3_close(m_db);
            throw;
        }
        // Started last, when the file and its schema exist, because the thread opens the database
        // without SQLITE_OPEN_CREATE.
        m_checkpointer = std::thread([this, path] { checkpoints(path); });
    }
    // The flag is set under the mutex so that the thread cannot miss it between its test and its
    // wait. The thread is joined before anything it could use goes away, and the statements are
    // finalized before the connection closes.
    ~SqliteStorage() override {
        {
            std::lock_guard lock(m_checkpointMutex);
            m_closing = true;
        }
        m_checkpointWake.notify_one();
        m_checkpointer.join();
        m_statements.clear();
        sqlite3_close(m_db);
    }

    // Commits everything `work` writes, or nothing. IMMEDIATE takes the write lock at the start,
    // so a locked database fails before `work` has run. Calls must not be nested, as SQLite
    // refuses a BEGIN inside a transaction.
    void transaction(const std::function<void()>& work) override {
        m_changed = false;
        try {
            exec("BEGIN IMMEDIATE");
            work();
            // The results counter moves in the same transaction as the rows, and by one however
            // many there were. A batch of nothing but repeated reports leaves it alone.
            if (m_changed) stmt(schema::kNextResultsGeneration).reset().run();
            exec("COMMIT");
        } catch (...) {
            // The cause goes up, not the rollback's complaint (SQLite may have rolled back itself).
            rollback();
            m_truncate = true;
            throw;
        }
    }

    // The background checkpoints have copied most of the log; finishing here, with no transaction
    // of ours open, lets the next commit start the log over instead of growing it for ever. A log
    // past its bound, or left by a failed write (a full disk), is cut down to nothing, so that it
    // cannot keep the space it took.
    void upkeep() override {
        auto now = std::chrono::steady_clock::now();
        if (now - m_lastCheckpoint < std::chrono::seconds(1)) return;
        m_lastCheckpoint = now;
        struct stat st {};
        if (m_truncate || (::stat(m_wal.c_str(), &st) == 0 && st.st_size > kWalBound)) {
            // If the log cannot be truncated now, m_truncate stays as it was and a call at least a
            // second later tries again.
            if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
                m_truncate = false;
        } else {
            sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }

    bool addPlayer(int32_t uid, const std::string& host, int64_t time) override {
        stmt("INSERT INTO players (uid, host, created) VALUES (?, ?, ?) ON CONFLICT DO NOTHING")
            .reset().bind(uid).bind(host).bind(time).run();
        // A row skipped by ON CONFLICT DO NOTHING counts as no change, so this is false for a
        // known uid, whose first host and time are kept. It must be read before another write on
        // this connection.
        return sqlite3_changes(m_db) > 0;
    }
    bool playerExists(int32_t uid) override {
        Statement& s = stmt("SELECT 1 FROM players WHERE uid = ?").reset().bind(uid);
        bool found = s.step();
        // The query stopped on its row, and without this reset the read would stay open.
        s.reset();
        return found;
    }
    // False when the player has already reported the same cogs for the level; nothing is then
    // changed, not even the best. The player must exist, since ON CONFLICT does not cover the
    // foreign key. A best only goes down: after 9 clicks, a report of 12 leaves 9 and one of 7
    // replaces it.
    bool addReport(const Report& r) override {
        stmt("INSERT INTO reports (uid, level, clicks, cogs, time) VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")
            .reset().bind(r.uid).bind(r.level).bind(r.clicks).bind(r.cogs).bind(r.time).run();
        if (sqlite3_changes(m_db) == 0) return false;
        stmt("INSERT INTO bests (level, uid, clicks) VALUES (?, ?, ?) ON CONFLICT (level, uid) "
             "DO UPDATE SET clicks = excluded.clicks WHERE excluded.clicks < bests.clicks")
            .reset().bind(r.level).bind(r.uid).bind(r.clicks).run();
        m_changed = true;
        return true;
    }
    // The rejection keeps the level as it was reported, while its count goes to one shared row
    // when the level is not known. Pruning rejections does not lower these counts.
    void addRejection(const Rejection& r) override {
        stmt("INSERT INTO rejections (uid, level, clicks, cogs, reason, address, time) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .reset().bind(r.uid).bind(r.level).bind(r.clicks).bind(r.cogs).bind(r.reason).bind(r.address)
            .bind(r.time).run();
        stmt("INSERT INTO rejection_totals (level, count) VALUES (?, 1) "
             "ON CONFLICT (level) DO UPDATE SET count = rejection_totals.count + 1")
            .reset().bind(r.knownLevel ? r.level : std::string()).run();
        m_changed = true;
    }
    void pruneRejections(int64_t keep) override {
        // Works by id rather than by counting rows: with 1000 the highest id and `keep` 200, ids
        // up to 800 go. In an empty table MAX(id) is NULL, the comparison is never true and
        // nothing is deleted.
        stmt("DELETE FROM rejections WHERE id <= (SELECT MAX(id) FROM rejections) - ?").reset().bind(keep).run();
    }
    void probeWrite() override { stmt(schema::kProbeWrite).reset().run(); }
    void addAlert(const Alert& a) override {
        Statement& s = stmt(
            "INSERT INTO alerts (message, hash, hash_ok, level, clicks, address, time) VALUES (?, ?, ?, ?, ?, ?, ?)");
        s.reset().bind(a.message).bind(a.hash).bind(a.hashOk ? 1 : 0).bind(a.level);
        // NULL has to be bound explicitly, because each bind moves to the next placeholder;
        // skipping it would put the address into the clicks column.
        if (a.clicks) s.bind(*a.clicks); else s.bindNull();
        s.bind(a.address).bind(a.time).run();
        m_changed = true;
    }

    bool addCodeLevel(const CodeLevel& c) override {
        stmt("INSERT INTO code_levels (level, code, uid, time) VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING")
            .reset().bind(c.level).bind(c.code).bind(c.uid).bind(c.time).run();
        return sqlite3_changes(m_db) > 0;
    }
    std::optional<std::string> codeLevel(const std::string& level) override {
        Statement& s = stmt("SELECT code FROM code_levels WHERE level = ?").reset().bind(level);
        std::optional<std::string> code;
        if (s.step()) code = s.text(0);
        s.reset();
        return code;
    }
    int64_t codeLevelsFrom(int32_t uid) override {
        // `false` keeps single() from resetting first, which would clear the uid just bound;
        // compared with NULL, no row would match and the count would be 0.
        return single(stmt("SELECT COUNT(*) FROM code_levels WHERE uid = ?").reset().bind(uid), false);
    }
    void addDailyLevel(const DailyLevel& d) override {
        stmt("INSERT INTO daily_levels (level, day, proven) VALUES (?, ?, ?) ON CONFLICT DO NOTHING")
            .reset().bind(d.level).bind(d.day).bind(d.proven).run();
    }

    void check() override { single(stmt(schema::kSchemaVersion)); }

    int64_t resultsGeneration() override {
        return single(stmt(schema::kResultsGeneration));
    }
    std::vector<BestCount> bestCounts() override {
        std::vector<BestCount> out;
        Statement& s =
            stmt(schema::kBestCounts).reset();
        while (s.step()) out.push_back({s.text(0), static_cast<int32_t>(s.integer(1)), s.integer(2)});
        return out;
    }
    std::vector<LevelTotals> levelTotals() override {
        std::unordered_map<std::string, LevelTotals> byLevel;
        // Two queries are merged by level name, so a level with nothing but rejections is listed
        // as well.
        Statement& v = stmt(schema::kReportsByLevel).reset();
        while (v.step()) byLevel[v.text(0)].verified = v.integer(1);
        Statement& r = stmt(schema::kRejectionsByLevel).reset();
        while (r.step()) byLevel[r.text(0)].rejected = r.integer(1);
        return listTotals(std::move(byLevel));
    }
    int64_t playerCount() override {
        return single(stmt(schema::kPlayerCount));
    }
    std::vector<Rejection> recentRejections(int limit) override {
        std::vector<Rejection> out;
        Statement& s = stmt("SELECT uid, level, clicks, cogs, reason, address, time FROM rejections "
                            "ORDER BY id DESC LIMIT ?").reset().bind(limit);
        while (s.step())
            out.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.integer(6)});
        return out;
    }
    std::vector<Alert> recentAlerts(int limit) override {
        std::vector<Alert> out;
        Statement& s = stmt("SELECT message, hash, hash_ok, level, clicks, address, time FROM alerts "
                            "ORDER BY id DESC LIMIT ?").reset().bind(limit);
        while (s.step()) {
            Alert a{s.text(0), s.text(1), s.integer(2) != 0, s.text(3), std::nullopt, s.text(5), s.integer(6)};
            if (!s.isNull(4)) a.clicks = static_cast<int32_t>(s.integer(4));
            out.push_back(std::move(a));
        }
        return out;
    }

    int64_t codeLevelCount() override { return single(stmt(schema::kCodeLevelCount)); }
    std::vector<std::string> mostPlayedCodeLevels(int limit) override {
        std::vector<std::string> out;
        // bests has one row per level and player, so this ranks by the number of players, not of
        // reports. Ties go to the level stored later, then to the name. The join leaves out a
        // level nobody has a best for.
        Statement& s = stmt("SELECT c.level FROM code_levels c JOIN bests b ON b.level = c.level GROUP BY c.level "
                            "ORDER BY COUNT(*) DESC, MAX(c.time) DESC, c.level LIMIT ?").reset().bind(limit);
        while (s.step()) out.push_back(s.text(0));
        return out;
    }
    std::vector<DailyLevel> dailyLevels(const std::string& fromDay, int limit) override {
        std::vector<DailyLevel> out;
        // Days are compared as text, which matches their order in time because they are written
        // year first with fixed widths: "2027-01-10" comes after "2027-01-09". The limit drops the
        // oldest days first.
        Statement& s = stmt("SELECT level, day, proven FROM daily_levels WHERE day >= ? "
                            "ORDER BY day DESC, level LIMIT ?").reset().bind(fromDay).bind(limit);
        while (s.step()) out.push_back({s.text(0), s.text(1), static_cast<int32_t>(s.integer(2))});
        return out;
    }

private:
    // Runs every statement in the string, which the migrations rely on; sqlite3_prepare_v2 would
    // compile just the first.
    void exec(const char* sql) {
        if (int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) fail(m_db, rc, "sqlite: ");
    }
    // The first column of the first row (0 when none); the statement is reset so no read stays open.
    static int64_t single(Statement& s, bool fresh = true) {
        if (fresh) s.reset();
        int64_t v = s.step() ? s.integer(0) : 0;
        s.reset();
        return v;
    }
    // Prepares a statement at its first use and keeps it. The key is the address of the text, not
    // its characters, so pass a literal or a constant, never the c_str() of a passing string. The
    // same text gives the same Statement, so a query must not be started again while its rows are
    // being read.
    Statement& stmt(const char* sql) {
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) it = m_statements.emplace(sql, std::make_unique<Statement>(m_db, sql)).first;
        return *it->second;
    }
    // All steps and the new version number commit together, so a failed step leaves the database
    // at its old version. A new database has no version row and counts as 0. At version 1 with
    // three migrations known, two run and 1 + 2 = 3 is stored.
    void migrate() {
        exec("BEGIN IMMEDIATE");
        try {
            exec(schema::metaTable(kTypes).c_str());
            Statement get(m_db, schema::kSchemaVersion);
            int64_t version = single(get);
            const std::vector<std::string> steps = schema::migrationsFrom(version, kTypes);
            for (const std::string& step : steps) exec(step.c_str());
            const int64_t latest = version + static_cast<int64_t>(steps.size());
            Statement set(m_db, "INSERT INTO meta (key, value) VALUES ('schema', ?) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
            set.bind(latest).run();
            exec("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
    }

    void rollback() {
        // Autocommit is on when no transaction is open, as after a BEGIN that failed, and a
        // ROLLBACK would then be an error itself.
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Copies the log into the database now and then without blocking the writer (a passive
    // checkpoint); the log starts over once everything in it is in the database.
    void checkpoints(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // Without this connection the thread just ends; upkeep() still checkpoints on the main
            // one.
            sqlite3_close(db);
            return;
        }
        sqlite3_busy_timeout(db, 1000);
        // A connection sees the log only once it has read the database.
        sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
        std::unique_lock lock(m_checkpointMutex);
        // Wakes every 100 ms, or at once when closing. The mutex is released during the wait but
        // held during a checkpoint, so the destructor waits for one that is running.
        while (!m_checkpointWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_closing; }))
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db);
    }

    sqlite3* m_db = nullptr;
    std::string m_wal;
    bool m_truncate = false;
    std::chrono::steady_clock::time_point m_lastCheckpoint{};
    std::thread m_checkpointer;
    std::mutex m_checkpointMutex;
    std::condition_variable m_checkpointWake;
    bool m_closing = false;
    // Keyed by the address of the SQL text. The unique_ptr keeps each Statement in place when the
    // map grows, so references from stmt() stay valid.
    std::unordered_map<const char*, std::unique_ptr<Statement>> m_statements;
    bool m_changed = false;
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path) { return std::make_unique<SqliteStorage>(path); }

// A PostgreSQL URL is recognised by its prefix, in either spelling; whatever else is given is
// taken as a file path. The timeout goes to PostgreSQL alone, as SQLite waits for a lock by its
// own fixed 5 seconds.
std::unique_ptr<Storage> openStorage(const std::string& where, int timeoutMs) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return openPostgres(where, timeoutMs);
    return openSqlite(where);
}

}  // namespace vessamire::server
