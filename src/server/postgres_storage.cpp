// PostgreSQL through libpq: every statement prepared once per connection and run with parameters.
#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "server/log_limiter.h"
#include "server/log_text.h"
#include "server/schema.h"
#include "server/storage.h"

namespace vessamire::server {

namespace {

// The schema's column types in this engine's words.
constexpr schema::Types kTypes{"BIGSERIAL PRIMARY KEY", "BIGINT", "BOOLEAN"};

// Any id both server processes agree on, held while one of them migrates.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7291044)";

// Owns one libpq result and clears it exactly once: copying is off and a move leaves null behind,
// which PQclear accepts. Values are read as text, the format runOnce() asks for.
class Result {
public:
    explicit Result(PGresult* r) : m_r(r) {}
    ~Result() { PQclear(m_r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& o) noexcept : m_r(std::exchange(o.m_r, nullptr)) {}
    PGresult* get() const { return m_r; }
    int rows() const { return PQntuples(m_r); }
    // A NULL column reads as an empty string here, so a column that may be NULL needs isNull()
    // first; integer() would throw from std::stoll on it.
    std::string text(int row, int col) const { return std::string(PQgetvalue(m_r, row, col), PQgetlength(m_r, row, col)); }
    int64_t integer(int row, int col) const { return std::stoll(text(row, col)); }
    bool isNull(int row, int col) const { return PQgetisnull(m_r, row, col) != 0; }
    // libpq gives the row count as text, and an empty string for a command that has none, which
    // counts as 0. After ON CONFLICT DO NOTHING, 0 means the row was already there.
    int64_t affected() const {
        const char* n = PQcmdTuples(m_r);
        return n && *n ? std::stoll(n) : 0;
    }

private:
    PGresult* m_r;
};

// Parameters of one statement, as text.
struct Params {
    std::vector<std::optional<std::string>> values;
    Params& add(const std::string& v) { values.emplace_back(v); return *this; }
    Params& add(int64_t v) { values.emplace_back(std::to_string(v)); return *this; }
    Params& addNull() { values.emplace_back(std::nullopt); return *this; }
};

// The connection was found broken after a statement failed.
class Lost : public StorageUnavailable {
    using StorageUnavailable::StorageUnavailable;
};

// No answer in time: the database is taken as down, and the statement is not tried again at once.
class TimedOut : public StorageUnavailable {
    using StorageUnavailable::StorageUnavailable;
};

// A PostgreSQL array literal of texts, each quoted.
std::string textArray(const std::vector<std::string>& items) {
    // Quoting every item keeps commas, braces, blanks and the word NULL as plain text; only quotes
    // and backslashes need a backslash. The items a"b and c give {"a\"b","c"}. No items give {},
    // an empty array.
    std::string out = "{";
    for (const std::string& item : items) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : item) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}
template <class T>
std::string numberArray(const std::vector<T>& items) {
    std::string out = "{";
    for (const T& item : items) {
        if (out.size() > 1) out += ',';
        out += std::to_string(item);
    }
    return out + "}";
}

// One connection and the session state that goes with it. Statements of the data methods pass
// through run(), which reconnects when needed outside a transaction, then runOnce(), which
// prepares them, then await(), which bounds the wait. Three failures are kept apart: StorageError
// for a refused statement on a live connection, Lost for a broken connection, which may be tried
// once more, and TimedOut, which is not. Nothing here locks, so an object serves one caller at a
// time.
class PostgresStorage final : public Storage {
public:
    // The destructor does not run when a constructor throws, so each failure path closes the
    // connection itself. A timeout has already closed it and left null, which PQfinish accepts.
    PostgresStorage(const std::string& url, int timeoutMs) : m_url(url), m_timeoutMs(timeoutMs) {
        open();
        if (!m_conn) throw StorageError("cannot connect to PostgreSQL: out of memory");
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // libpq quotes a URL it cannot read, password and all.
            std::string msg = lastError();
            PQfinish(m_conn);
            throw StorageError("cannot connect to PostgreSQL: " + msg);
        }
        try {
            startSession();
            migrate();
        } catch (...) {
            PQfinish(m_conn);
            throw;
        }
    }
    ~PostgresStorage() override { PQfinish(m_conn); }

    // Runs work between BEGIN and COMMIT, and a second time when the connection breaks during the
    // first, so work must be able to start over without keeping results from the earlier try. Only
    // Lost is caught: a timeout, a refused statement or an exception from work itself goes up
    // after the rollback. Calls must not nest, as the inner COMMIT would end the outer
    // transaction.
    void transaction(const std::function<void()>& work) override {
        for (int tries = 1;; ++tries) {
            if (!connected()) throw StorageUnavailable("postgresql: " + lastError());
            try {
                transactionOnce(work);
                return;
            } catch (const Lost& e) {
                // Lost before the commit was asked for, so nothing of it was kept: once more on a new connection.
                if (tries == 2) throw StorageUnavailable(e.what());
            }
        }
    }

    void check() override { run("SELECT 1", {}); }
    void probeWrite() override { run(schema::kProbeWrite, {}); }

    bool addPlayer(int32_t uid, const std::string& host, int64_t time) override {
        return run("INSERT INTO players (uid, host, created) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                   Params().add(uid).add(host).add(time)).affected() > 0;
    }
    bool playerExists(int32_t uid) override {
        return run("SELECT 1 FROM players WHERE uid = $1", Params().add(uid)).rows() > 0;
    }
    // PostgreSQL runs b even though the last SELECT does not read it. A repeated report leaves r
    // empty, so b changes nothing and the count is 0. For a new one the best is replaced only by
    // fewer clicks: with a best of 12, a report of 10 lowers it and one of 15 leaves it.
    bool addReport(const Report& r) override {
        // One round trip: the report, and the player's best when the report is new.
        Result res = run("WITH r AS (INSERT INTO reports (uid, level, clicks, cogs, time) VALUES ($1, $2, $3, $4, $5) "
                         "ON CONFLICT DO NOTHING RETURNING uid), "
                         "b AS (INSERT INTO bests (level, uid, clicks) SELECT $2, uid, $3 FROM r "
                         "ON CONFLICT (level, uid) DO UPDATE SET clicks = EXCLUDED.clicks "
                         "WHERE EXCLUDED.clicks < bests.clicks) "
                         "SELECT COUNT(*) FROM r",
                         Params().add(r.uid).add(r.level).add(r.clicks).add(r.cogs).add(r.time));
        if (res.integer(0, 0) == 0) return false;
        m_changed = true;
        return true;
    }
    // Sends the columns as five arrays that unnest pairs up by position, so they must stay the
    // same length. MIN with GROUP BY is needed because ON CONFLICT DO UPDATE fails when one
    // statement touches the same row twice, as two reports by one player on one level would. An
    // empty batch gives an empty answer.
    std::vector<bool> addReports(const std::vector<Report>& reports) override {
        // One round trip for the whole batch: the new reports, and the players' bests among them.
        std::vector<int32_t> uids, clicks;
        std::vector<std::string> levels, cogs;
        std::vector<int64_t> times;
        for (const Report& r : reports) {
            uids.push_back(r.uid);
            levels.push_back(r.level);
            clicks.push_back(r.clicks);
            cogs.push_back(r.cogs);
            times.push_back(r.time);
        }
        Result res = run("WITH r AS (INSERT INTO reports (uid, level, clicks, cogs, time) "
                         "SELECT * FROM unnest($1::integer[], $2::text[], $3::integer[], $4::text[], $5::bigint[]) "
                         "ON CONFLICT DO NOTHING RETURNING uid, level, clicks, cogs), "
                         "b AS (INSERT INTO bests (level, uid, clicks) SELECT level, uid, MIN(clicks) FROM r "
                         "GROUP BY level, uid ON CONFLICT (level, uid) DO UPDATE SET clicks = EXCLUDED.clicks "
                         "WHERE EXCLUDED.clicks < bests.clicks) "
                         "SELECT uid, level, cogs FROM r",
                         Params().add(numberArray(uids)).add(textArray(levels)).add(numberArray(clicks))
                             .add(textArray(cogs)).add(numberArray(times)));
        // Each new row belongs to the first report of the batch that names it; a repeat was counted.
        std::unordered_map<std::string, int> inserted;
        // RETURNING promises no order, so rows are matched by content. For a batch A, B, A with
        // both new, the map holds A:1 and B:1, and the answer is true, true, false.
        auto key = [](const std::string& uid, const std::string& level, const std::string& code) {
            return uid + ' ' + level + ' ' + code;
        };
        for (int i = 0; i < res.rows(); ++i) ++inserted[key(res.text(i, 0), res.text(i, 1), res.text(i, 2))];
        std::vector<bool> out;
        for (const Report& r : reports) {
            auto it = inserted.find(key(std::to_string(r.uid), r.level, r.cogs));
            bool added = it != inserted.end() && it->second > 0;
            if (added) --it->second;
            out.push_back(added);
        }
        if (res.rows() > 0) m_changed = true;
        return out;
    }
    std::unordered_set<int32_t> existingPlayers(const std::vector<int32_t>& uids) override {
        Result r = run("SELECT uid FROM players WHERE uid = ANY($1::integer[])", Params().add(numberArray(uids)));
        std::unordered_set<int32_t> out;
        for (int i = 0; i < r.rows(); ++i) out.insert(static_cast<int32_t>(r.integer(i, 0)));
        return out;
    }
    // One statement writes the detail row and the running total, so they succeed or fail together.
    // Levels that are not known share a single total row, which keeps made-up names from growing
    // that table; the detail row keeps the name as sent. Totals outlast pruneRejections(), which
    // deletes only detail rows.
    void addRejection(const Rejection& r) override {
        run("WITH t AS (INSERT INTO rejection_totals (level, count) VALUES ($8, 1) "
            "ON CONFLICT (level) DO UPDATE SET count = rejection_totals.count + 1) "
            "INSERT INTO rejections (uid, level, clicks, cogs, reason, address, time) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7)",
            Params().add(r.uid).add(r.level).add(r.clicks).add(r.cogs).add(r.reason).add(r.address).add(r.time)
                .add(r.knownLevel ? r.level : std::string()));
        m_changed = true;
    }
    // Keeps by id, not by row count: with a highest id of 1000 and keep at 100, ids up to 900 go.
    // Gaps in the ids leave fewer than keep rows. On an empty table MAX is NULL, the comparison is
    // not true and nothing is deleted.
    void pruneRejections(int64_t keep) override {
        run("DELETE FROM rejections WHERE id <= (SELECT MAX(id) FROM rejections) - $1", Params().add(keep));
    }
    void addAlert(const Alert& a) override {
        Params p;
        p.add(a.message).add(a.hash).add(std::string(a.hashOk ? "true" : "false")).add(a.level);
        if (a.clicks) p.add(*a.clicks); else p.addNull();
        p.add(a.address).add(a.time);
        run("INSERT INTO alerts (message, hash, hash_ok, level, clicks, address, time) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7)", p);
        m_changed = true;
    }

    bool addCodeLevel(const CodeLevel& c) override {
        return run("INSERT INTO code_levels (level, code, uid, time) VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                   Params().add(c.level).add(c.code).add(c.uid).add(c.time)).affected() > 0;
    }
    std::optional<std::string> codeLevel(const std::string& level) override {
        Result r = run("SELECT code FROM code_levels WHERE level = $1", Params().add(level));
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    }
    int64_t codeLevelsFrom(int32_t uid) override {
        return run("SELECT COUNT(*) FROM code_levels WHERE uid = $1", Params().add(uid)).integer(0, 0);
    }
    void addDailyLevel(const DailyLevel& d) override {
        run("INSERT INTO daily_levels (level, day, proven) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
            Params().add(d.level).add(d.day).add(d.proven));
    }

    int64_t resultsGeneration() override {
        Result r = run(schema::kResultsGeneration, {});
        return r.rows() ? r.integer(0, 0) : 0;
    }
    std::vector<BestCount> bestCounts() override {
        Result r = run(schema::kBestCounts, {});
        std::vector<BestCount> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({r.text(i, 0), static_cast<int32_t>(r.integer(i, 1)), r.integer(i, 2)});
        return out;
    }
    std::vector<LevelTotals> levelTotals() override {
        std::unordered_map<std::string, LevelTotals> byLevel;
        Result v = run(schema::kReportsByLevel, {});
        for (int i = 0; i < v.rows(); ++i) byLevel[v.text(i, 0)].verified = v.integer(i, 1);
        Result j = run(schema::kRejectionsByLevel, {});
        for (int i = 0; i < j.rows(); ++i) byLevel[j.text(i, 0)].rejected = j.integer(i, 1);
        return listTotals(std::move(byLevel));
    }
    int64_t playerCount() override {
        Result r = run(schema::kPlayerCount, {});
        return r.integer(0, 0);
    }
    std::vector<Rejection> recentRejections(int limit) override {
        Result r = run("SELECT uid, level, clicks, cogs, reason, address, time FROM rejections "
                       "ORDER BY id DESC LIMIT $1", Params().add(limit));
        std::vector<Rejection> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5),
                           r.integer(i, 6)});
        return out;
    }
    std::vector<Alert> recentAlerts(int limit) override {
        Result r = run("SELECT message, hash, hash_ok, level, clicks, address, time FROM alerts "
                       "ORDER BY id DESC LIMIT $1", Params().add(limit));
        std::vector<Alert> out;
        for (int i = 0; i < r.rows(); ++i) {
            Alert a{r.text(i, 0), r.text(i, 1), r.text(i, 2) == "t", r.text(i, 3), std::nullopt, r.text(i, 5),
                    r.integer(i, 6)};
            if (!r.isNull(i, 4)) a.clicks = static_cast<int32_t>(r.integer(i, 4));
            out.push_back(std::move(a));
        }
        return out;
    }

    int64_t codeLevelCount() override { return run(schema::kCodeLevelCount, {}).integer(0, 0); }
    // The join leaves out code levels without a best, and bests holds a row per player and level,
    // so the order follows players rather than reports. Ties go to the newer level, then by name.
    std::vector<std::string> mostPlayedCodeLevels(int limit) override {
        Result r = run("SELECT c.level FROM code_levels c JOIN bests b ON b.level = c.level GROUP BY c.level "
                       "ORDER BY COUNT(*) DESC, MAX(c.time) DESC, c.level LIMIT $1", Params().add(limit));
        std::vector<std::string> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
        return out;
    }
    std::vector<DailyLevel> dailyLevels(const std::string& fromDay, int limit) override {
        Result r = run("SELECT level, day, proven FROM daily_levels WHERE day >= $1 ORDER BY day DESC, level LIMIT $2",
                       Params().add(fromDay).add(limit));
        std::vector<DailyLevel> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({r.text(i, 0), r.text(i, 1), static_cast<int32_t>(r.integer(i, 2))});
        return out;
    }

private:
    // libpq calls this with the pointer given in open(). The text goes through safe() so that a
    // password from the URL does not reach the log.
    static void notice(void* self, const char* message) {
        logError("postgresql: " + static_cast<PostgresStorage*>(self)->safe(message));
    }

    // A connection that keeps talking to a database host gone quiet no longer than the kernel's
    // keepalives allow; the URL's own settings, and PGCONNECT_TIMEOUT, win.
    // `wait`: how long a new connection may take; none for libpq's own limit (connect_timeout).
    void open(std::optional<std::chrono::milliseconds> wait = std::nullopt) {
        // Order decides who wins: libpq takes the last value of a repeated keyword, and the
        // settings inside dbname count at its place in the list. The URL therefore comes after
        // these defaults.
        std::vector<const char*> keys{"keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                                      "tcp_user_timeout"};
        std::vector<const char*> values{"1", "30", "10", "3", "30000"};
        // A value in the list would override the environment variable, so the default goes in only
        // when the variable is unset.
        if (!std::getenv("PGCONNECT_TIMEOUT")) {
            keys.push_back("connect_timeout");
            values.push_back("10");
        }
        keys.push_back("dbname");
        values.push_back(m_url.c_str());
        keys.push_back(nullptr);
        values.push_back(nullptr);
        if (!wait) {
            m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
        } else {
            // PQconnectPoll does not apply connect_timeout, so the deadline is kept here. libpq
            // asks that the first wait be for writing, before PQconnectPoll has been called.
            m_conn = PQconnectStartParams(keys.data(), values.data(), 1);
            const auto deadline = std::chrono::steady_clock::now() + *wait;
            PostgresPollingStatusType st = PGRES_POLLING_WRITING;
            while (m_conn && PQstatus(m_conn) != CONNECTION_BAD && st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd p{PQsocket(m_conn), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
                // Null tells connected() that time ran out; a refused connection stays non-null,
                // with its message inside.
                if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
                    PQfinish(m_conn);
                    m_conn = nullptr;
                    break;
                }
                st = PQconnectPoll(m_conn);
            }
        }
        if (m_conn) PQsetNoticeProcessor(m_conn, &PostgresStorage::notice, this);
    }

    // A statement sent; its results waited for no longer than the timeout, so a database that has
    // stopped answering (a hung host, a stopped process) counts as down instead of holding the server.
    // The last result, or the first that failed.
    PGresult* await(bool sent) {
        if (!sent) fail("postgresql: ");
        // One deadline covers sending and all results. It lies a second past statement_timeout:
        // with 5000 ms the database cancels at 5 s, which is an ordinary error on a live
        // connection, and only a silent one is given up at 6 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs + 1000);
        auto waitFor = [&](short events) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{PQsocket(m_conn), events, 0};
            // An interrupted poll returns -1 and is let through: the loops around waitFor call it
            // again with what is left of the deadline.
            int n = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (n == 0) {
                // Nothing more can be read on it in order: a new connection next time.
                PQfinish(m_conn);
                m_conn = nullptr;
                m_lastFailure = "no answer in time";
                throw TimedOut("postgresql: no answer within " + std::to_string(m_timeoutMs + 1000) + " ms");
            }
            // Errors and hang-ups are read too, since reading is how libpq notices that the
            // connection has gone.
            if (n > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP)) && !PQconsumeInput(m_conn)) fail("postgresql: ");
        };
        // Reads while still sending: a server blocked on its own output would not take the rest of
        // the statement.
        for (int f; (f = PQflush(m_conn)) != 0;) {
            if (f < 0) fail("postgresql: ");
            waitFor(POLLIN | POLLOUT);
        }
        std::unique_ptr<PGresult, void (*)(PGresult*)> kept(nullptr, &PQclear);
        // libpq accepts the next command only after PQgetResult has returned null, so the loop
        // drains everything even after a failure. Results ok, failed, ok leave the failed one in
        // kept.
        for (;;) {
            while (PQisBusy(m_conn)) waitFor(POLLIN);
            PGresult* r = PQgetResult(m_conn);
            if (!r) break;
            ExecStatusType st = kept ? PQresultStatus(kept.get()) : PGRES_COMMAND_OK;
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) PQclear(r);
            else kept.reset(r);
        }
        if (!kept) fail("postgresql: ");
        return kept.release();
    }
    std::string safe(const char* message) const { return logLine(message ? message : "", m_url); }
    std::string lastError() const { return m_conn ? safe(PQerrorMessage(m_conn)) : m_lastFailure; }

    // A statement failed: Lost when the connection went with it.
    [[noreturn]] void fail(const char* what, const PGresult* result = nullptr) const {
        const char* detail = result ? PQresultErrorMessage(result) : nullptr;
        std::string msg = what + (detail && *detail ? safe(detail) : lastError());
        // The connection's state picks the type: only Lost makes transaction() or run() start
        // over.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) throw Lost(msg);
        throw StorageError(msg);
    }

    // True when the connection is good, after making a new one if it was lost (a restarted server).
    // No new connection waits longer than a statement may, so a database host gone quiet is
    // answered 503 in that time.
    bool connected() {
        // PQstatus reports what libpq last noticed and sends nothing, so a connection that died
        // while idle still looks good here; the next statement finds out and throws Lost.
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK) return true;
        PQfinish(m_conn);
        open(std::chrono::milliseconds(m_timeoutMs + 1000));
        if (!m_conn) m_lastFailure = "no connection within " + std::to_string(m_timeoutMs + 1000) + " ms";
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) return false;
        try {
            startSession();
        } catch (const StorageError&) {
            return false;
        }
        logError("postgresql: connected again");
        return true;
    }

    // What every new connection needs; statements prepared on an old one are gone with it.
    void startSession() {
        m_prepared.clear();
        // Keeps the PQsend calls from blocking on a full socket; await() does the flushing under
        // its deadline.
        PQsetnonblocking(m_conn, 1);
        exec("SET client_min_messages = warning");
        // The database gives up on a statement itself too, so a stuck one frees its locks.
        exec(("SET statement_timeout = " + std::to_string(m_timeoutMs)).c_str());
    }

    // m_changed starts false on each try, so marks left by an earlier try or by statements outside
    // a transaction do not count. The generation statement runs before COMMIT, so it is kept or
    // dropped together with the results. A Lost from COMMIT leaves as StorageUnavailable, which
    // transaction() does not catch.
    void transactionOnce(const std::function<void()>& work) {
        m_inTransaction = true;
        m_changed = false;
        try {
            exec("BEGIN");
            work();
            if (m_changed) runOnce(schema::kNextResultsGeneration, {});
        } catch (...) {
            m_inTransaction = false;
            rollback();
            throw;
        }
        m_inTransaction = false;
        try {
            exec("COMMIT");
        } catch (const Lost& e) {
            // It may have committed: running it again could count it twice.
            throw StorageUnavailable(std::string(e.what()) + " (while committing, so whether it was kept is unknown)");
        }
    }

    // Whatever went wrong, the cause is what goes up.
    void rollback() {
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) return;
        try {
            exec("ROLLBACK");
        } catch (const StorageError&) {
        }
    }

    // For control statements and SQL built at run time: nothing is prepared, and one string may
    // hold several statements.
    void exec(const char* sql) {
        if (!m_conn) throw Lost("postgresql: not connected");
        Result r(await(PQsendQuery(m_conn, sql)));
        ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail("postgresql: ", r.get());
    }

    // Inside a transaction a lost connection loses the transaction; a read on its own may go again.
    Result run(const char* sql, const Params& params) {
        // A retry here would run the statement on a new connection, outside the transaction; Lost
        // must reach transaction(), which repeats the whole work.
        if (m_inTransaction) return runOnce(sql, params);
        if (!connected()) throw StorageUnavailable("postgresql: " + lastError());
        try {
            return runOnce(sql, params);
        } catch (const Lost&) {
            if (!connected()) throw StorageUnavailable("postgresql: " + lastError());
        }
        return runOnce(sql, params);
    }

    // Looks statements up by the address of sql, not its text, so callers must pass literals or
    // constants that live as long as the program; a temporary's c_str() could find another
    // statement's entry. The first use on a connection costs an extra round trip to prepare.
    Result runOnce(const char* sql, const Params& params) {
        if (!m_conn) throw Lost("postgresql: not connected");
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            std::string name = "s";
            name += std::to_string(m_prepared.size());
            Result p(await(PQsendPrepare(m_conn, name.c_str(), sql, static_cast<int>(params.values.size()), nullptr)));
            if (PQresultStatus(p.get()) != PGRES_COMMAND_OK) fail("postgresql prepare: ", p.get());
            it = m_prepared.emplace(sql, name).first;
        }
        std::vector<const char*> values;
        for (const auto& v : params.values) values.push_back(v ? v->c_str() : nullptr);
        // The final 0 asks for results in text, which Result relies on; the two nulls mean that
        // the parameters are text as well.
        Result r(await(PQsendQueryPrepared(m_conn, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                           nullptr, nullptr, 0)));
        ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail("postgresql: ", r.get());
        return r;
    }

    void migrate() {
        // Set so that run() neither reconnects nor retries in the middle of the migration.
        m_inTransaction = true;
        exec("BEGIN");
        try {
            // Taken before the version is read: a second process waits here until the first one
            // commits, then reads the new version and does not repeat its steps. The lock ends
            // with the transaction.
            exec(kMigrationLock);
            exec(schema::metaTable(kTypes).c_str());
            Result got = run(schema::kSchemaVersion, {});
            int64_t version = got.rows() ? got.integer(0, 0) : 0;
            const std::vector<std::string> steps = schema::migrationsFrom(version, kTypes);
            for (const std::string& step : steps) exec(step.c_str());
            // Each step raises the version by one: from 3 with two steps, 5 is stored.
            // migrationsFrom must therefore give one string per version.
            const int64_t latest = version + static_cast<int64_t>(steps.size());
            run("INSERT INTO meta (key, value) VALUES ('schema', $1) ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
                Params().add(latest));
            exec("COMMIT");
        } catch (...) {
            m_inTransaction = false;
            rollback();
            throw;
        }
        m_inTransaction = false;
    }

    std::string m_url;
    int m_timeoutMs;
    std::string m_lastFailure = "not connected";
    // Owned. Null after a timeout, in a statement or while reconnecting, until connected() makes a
    // new one.
    PGconn* m_conn = nullptr;
    std::unordered_map<const char*, std::string> m_prepared;
    bool m_changed = false;
    bool m_inTransaction = false;
};

}  // namespace

// Returns a store that is connected and migrated; otherwise the constructor throws and no
// connection stays open.
std::unique_ptr<Storage> openPostgres(const std::string& url, int timeoutMs) {
    return std::make_unique<PostgresStorage>(url, timeoutMs);
}

}  // namespace vessamire::server
