// Reports of levels outside the packs, on both storage engines: a code level kept with its first
// verified report and checked without its data later, the day's level made again and checked,
// refused codes, a player's share of code levels, the document's bounds and the dashboard's days;
// a database of the release before them upgraded with its rows kept. Then the game binary itself playing the day's level against the server.
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>

#include "leveldata/level_code.h"
#include "leveldata/md5.h"
#include "server/schema.h"
#include "server_support.h"
#include "solver/daily.h"
#include "solver/generator.h"
#include "support/dump_query.h"
#include "support/game_files.h"

namespace vessamire::server::testing {
namespace {

using json = nlohmann::json;

constexpr int64_t kDayMs = 86400000;

// Wall clock in milliseconds since the Unix epoch. The daily tests need real time because the
// server judges which days it still accepts while they run.
int64_t systemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
// Goes through a day number rather than changing the day of the month, so month and year ends need
// no care: offset -1 on 1 March gives the last day of February.
CivilDate dayFromToday(int offset) { return civilFromDays(daysFromCivil(utcDate(systemNowMs())) + offset); }

// A day's level as the game makes it, and its proven solution as a report's code.
struct Daily {
    // The level follows from the date alone, so nothing but the day has to be sent for another
    // program to make the same one. The initialisers use the parameter `d` and no other member;
    // the hash and the positions are filled in the body, once the level exists.
    explicit Daily(CivilDate d) : day(dateText(d)), level(generateLevel(dailyKnobs(d))) {
        hash = md5Hex(writeLevelData(level.cogs, level.hearts));
        // The generator names the cogs to click by index, while a report's code holds positions,
        // so each index is looked up here and the click order is kept.
        for (int c : level.solution) solution.push_back({level.cogs[c].x, level.cogs[c].y});
    }
    // The solution after `turns` whole turns of the first cog, which change nothing.
    std::string code(int turns = 0) const {
        // Four quarter turns bring a cog back to where it was, so code(1) holds four clicks more
        // than code() and still solves the level. The count claimed in the report must grow by the
        // same four. `turns` must not be negative, as it sizes the vector.
        std::vector<CogPosition> clicks(4 * turns, {level.cogs[0].x, level.cogs[0].y});
        clicks.insert(clicks.end(), solution.begin(), solution.end());
        return Secret2::encodeSolution(clicks);
    }
    // The hash is the MD5 of the written level data and is what a report gives as `lvl`; the day
    // goes in its `daily` field.
    std::string day, hash;
    GeneratedLevel level;
    // Positions in click order without extra turns. Leaving out the last one gives the tests a
    // report that falls one click short.
    std::vector<CogPosition> solution;
};

// A level of no pack: a heart a quarter turn short at A, one three quarters short at B.
struct CodeLevelFixture {
    // The cogs stand far apart, so clicks on one leave the other's heart alone. A heart is upright
    // at 0: the one at A starts at 3 and needs one click (3 + 1 = 4, a whole turn), the one at B
    // starts at 1 and needs three.
    CogPosition a{24, 24}, b{72, 72};
    // Must stay declared before `hash` and `code`: members are initialised in the order of their
    // declaration, and both are worked out from this text.
    std::string data = writeLevelData(std::vector<LevelCog>{{24, 24}, {72, 72}},
                                      std::vector<LevelHeart>{{28, 28, 3}, {76, 76, 1}});
    std::string hash = md5Hex(data), code = encodeLevelCode(data);
    // A once, B three times, after `turns` whole turns of A.
    std::string solution(int turns = 0) const {
        // With no whole turns this is A once and B three times, 4 clicks; solution(1) has 8 and
        // solution(2) has 12. The tests claim these same numbers in submit().
        std::vector<CogPosition> clicks(4 * turns + 1, a);
        clicks.insert(clicks.end(), 3, b);
        return Secret2::encodeSolution(clicks);
    }
};

// The parameter is the name of the storage engine, and it also becomes the last part of the test's
// name. Tests may change m_settings up to the moment they call start().
class SharedLevelTest : public ::testing::TestWithParam<std::string> {
protected:
    // databaseFor may skip or fail the test, and that ends only its own function, hence the check
    // before going on. The zeros lift the limits that many quick requests from one address would
    // run into, and let a document fetched right after a report show it.
    void SetUp() override {
        databaseFor(GetParam(), m_dir, m_db);
        if (IsSkipped() || HasFatalFailure()) return;
        m_settings.cacheMs = 0;
        m_settings.rateAddress = 0;
        m_settings.ratePlayer = 0;
        m_settings.newPlayersPerHour = 0;
    }
    // Opens m_db in whatever state it is in, so a test can fill it first, or stop one server and
    // start another on the same rows. The caller owns the server and has to let it go before the
    // fixture's members are destroyed.
    std::unique_ptr<RunningServer> start() { return std::make_unique<RunningServer>(m_settings, m_pack.pack, m_db); }
    // The whole reply is the new player's number as text, which the tests paste unchanged into
    // later requests.
    static std::string newPlayer(const RunningServer& server) {
        return server.get("/get.php?newuser=1&version=j&host=Test").body;
    }
    // Builds the request target without sending it, so a case table can hold it. `clicks` is the
    // claimed count and is not taken from `cogs`, which lets a test make the two disagree. Nothing
    // is escaped here, and `extra` has to bring its own leading '&'.
    static std::string submit(const std::string& uid, const std::string& lvl, int clicks, const std::string& cogs,
                              const std::string& extra = "") {
        return "/submit.php?uid=" + uid + "&lvl=" + lvl + "&clicks=" + std::to_string(clicks) + "&cogs=" + cogs +
               "&version=j" + extra;
    }
    // Fetches the document anew at each call. A reply that is not JSON makes the parse throw,
    // which fails the test at that point.
    static json document(const RunningServer& server) {
        return json::parse(server.get("/get.php?getbest=1&version=j").body);
    }

    // Declared before the members that may refer to files in it, so it is destroyed after them.
    vessamire::testing::TempDir m_dir;
    std::string m_db;
    Settings m_settings;
    TestPack m_pack;
    CodeLevelFixture m_level;
};

TEST_P(SharedLevelTest, ACodeLevelIsKeptWithItsFirstVerifiedReportAndCheckedWithoutItsDataLater) {
    auto server = start();
    const std::string p1 = newPlayer(*server), p2 = newPlayer(*server);
    const CodeLevelFixture& l = m_level;
    const std::string data = "&data=" + l.code;
    // With neither data nor a kept level the server has nothing to replay the clicks on, even
    // though the solution is right.
    EXPECT_EQ(server->get(submit(p1, l.hash, 4, l.solution())).body, "rejected: unknown level\n");
    // A wrong solution keeps nothing.
    EXPECT_EQ(server->get(submit(p1, l.hash, 3, Secret2::encodeSolution(std::vector<CogPosition>{l.a, l.b, l.b}), data)).body,
              "rejected: hearts not all upright after the clicks\n");
    // Read through a second connection while the server runs. The data was good enough to check
    // the report on, but B's heart got two of its three turns, and a level is stored only together
    // with a report that passes.
    EXPECT_FALSE(openStorage(m_db)->codeLevel(l.hash));

    // Typed loosely, as the game reads codes; kept as the game writes them.
    std::string loose = l.code;
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // and plain char may be signed.
    for (char& c : loose) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // insert() changes `loose` in place and returns it, so the code sent is in lower case with a
    // hyphen after its third letter.
    EXPECT_EQ(server->get(submit(p1, l.hash, 4, l.solution(), "&data=" + loose.insert(3, "-"))).body, "OK\n");
    EXPECT_EQ(openStorage(m_db)->codeLevel(l.hash), l.code);
    // Later reports need no data; with it, it is the same level.
    EXPECT_EQ(server->get(submit(p2, l.hash, 8, l.solution(1))).body, "OK\n");
    // Accepted, but no better than this player's 8 clicks, so it adds no bar to the histogram
    // checked below.
    EXPECT_EQ(server->get(submit(p2, l.hash, 12, l.solution(2), data)).body, "OK\n");
    // The same wrong clicks as before, now judged on the kept level. This rejection can be counted
    // under the level's own hash, since the level is known by now.
    EXPECT_EQ(server->get(submit(p2, l.hash, 3, Secret2::encodeSolution(std::vector<CogPosition>{l.a, l.b, l.b}))).body,
              "rejected: hearts not all upright after the clicks\n");

    // No proof: the best is the lowest verified count.
    const json doc = document(*server);
    // A player counts once, at their lowest verified count: the first at 4, the second at 8. The
    // second player's 12 clicks are nowhere in it.
    EXPECT_EQ(doc[l.hash], json::parse(R"({"4":1,"8":1})"));
    EXPECT_EQ(doc["best"][l.hash], 4);
    auto storage = openStorage(m_db);
    EXPECT_EQ(storage->codeLevelCount(), 1);
    // The level belongs to the player whose report had it stored. The second player sent the data
    // as well, but after that, so it takes nothing from their share.
    EXPECT_EQ(storage->codeLevelsFrom(static_cast<int32_t>(std::stol(p1))), 1);
    EXPECT_EQ(storage->codeLevelsFrom(static_cast<int32_t>(std::stol(p2))), 0);
    // The rejected reports of a kept level count under it, the ones from before it was kept do not.
    std::map<std::string, int64_t> rejected;
    for (const LevelTotals& t : storage->levelTotals()) rejected[t.level] = t.rejected;
    // The two under the empty name are the report without data and the wrong solution sent before
    // the level was kept. The third is the wrong solution sent after.
    EXPECT_EQ(rejected, (std::map<std::string, int64_t>{{"", 2}, {l.hash, 1}}));
    EXPECT_NE(server->get("/").body.find(">2 players &middot; 1 code level kept &middot;"), std::string::npos);
}

TEST_P(SharedLevelTest, CodesThatHoldNoPlayableLevelAreRefusedAndAPlayersShareIsBounded) {
    // Small limits so that a few requests reach them: two levels a player, codes of 100 letters,
    // one code level in the document. They must be set before start().
    m_settings.playerLevels = 2;
    m_settings.maxLevelCode = 100;
    m_settings.documentLevels = 1;
    auto server = start();
    const std::string uid = newPlayer(*server);
    const CodeLevelFixture& l = m_level;
    std::string typo = l.code;
    // Picks a letter that differs from the one in place, whatever that is, so the code is changed
    // for certain.
    typo[4] = typo[4] == 'X' ? 'Y' : 'X';
    // A cog without a heart: it can be written and encoded, but there is nothing to set upright.
    // Sent under the other level's hash it fails the hash check, and sent under its own hash it
    // gets past that and is refused as unplayable.
    const std::string empty = writeLevelData(std::vector<LevelCog>{{24, 24}}, std::vector<LevelHeart>{});
    // One letter over the limit set above. Its length alone decides, which is why the reply is 413
    // and not the 400 of the codes that were read.
    const std::string big = std::string(101, '0');
    struct Case {
        std::string target;
        int status;
        std::string reply;
    } cases[] = {
        {submit(uid, l.hash, 4, l.solution(), "&data=" + typo), 400,
         "bad request: level code refused: the level code does not check out: a letter is mistyped, missing or extra\n"},
        {submit(uid, l.hash, 4, l.solution(), "&data=" + big), 413, "bad request: level code longer than 100 letters\n"},
        {submit(uid, l.hash, 4, l.solution(), "&data=" + encodeLevelCode(empty)), 400,
         "bad request: level code holds another level than the hash\n"},
        {submit(uid, md5Hex(empty), 0, "AAAA", "&data=" + encodeLevelCode(empty)), 400,
         "bad request: level code holds no level the game plays\n"},
        {submit(uid, l.hash, 4, l.solution(), "&data=" + l.code + "&daily=2027-01-10"), 400,
         "bad request: malformed: a report names data or daily, not both\n"},
        {submit(uid, l.hash, 4, l.solution(), "&daily=10.01.2027"), 400, "bad request: malformed: daily is not a date\n"},
    };
    // The target is printed with a failure because the cases share these two lines.
    for (const Case& c : cases) {
        HttpReply r = server->get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.body, c.reply) << c.target;
    }
    auto storage = openStorage(m_db);
    // None of the refused codes left a level behind, yet the storage has a rejection for each of
    // the six requests, bad requests included.
    EXPECT_EQ(storage->codeLevelCount(), 0);
    EXPECT_EQ(storage->recentRejections(100).size(), std::size(cases));

    // Two levels each, then no more; the level refused is anyone else's to bring.
    auto variant = [&](int x, int y) {
        // Adds a third heart beside B that starts at 1 like B's own, so the three clicks on B set
        // both upright and the fixture's solution fits. Another position gives other data, and so
        // another hash.
        return writeLevelData(std::vector<LevelCog>{{24, 24}, {72, 72}},
                              std::vector<LevelHeart>{{28, 28, 3}, {76, 76, 1}, {x, y, 1}});
    };
    const std::string second = variant(68, 68), third = variant(68, 76);  // solved as the first one is
    EXPECT_EQ(server->get(submit(uid, l.hash, 4, l.solution(), "&data=" + l.code)).body, "OK\n");
    EXPECT_EQ(server->get(submit(uid, md5Hex(second), 4, l.solution(), "&data=" + encodeLevelCode(second))).body, "OK\n");
    // A correct report of a new level, refused for the player's share alone. The same data from
    // another player is accepted further down, which shows that the refusal does not stick to the
    // level.
    const std::string bringThird = submit(uid, md5Hex(third), 4, l.solution(), "&data=" + encodeLevelCode(third));
    EXPECT_EQ(server->get(bringThird).body, "rejected: this player brought 2 code levels already\n");
    // A level already kept is no new one.
    EXPECT_EQ(server->get(submit(uid, l.hash, 8, l.solution(1), "&data=" + l.code)).body, "OK\n");
    const std::string other = newPlayer(*server);
    EXPECT_EQ(server->get(submit(other, md5Hex(third), 4, l.solution(), "&data=" + encodeLevelCode(third))).body, "OK\n");
    // Two levels from the first player and one from the second. The refused attempt and the repeat
    // with data added none.
    EXPECT_EQ(storage->codeLevelCount(), 3);

    // The document holds the most played code level only.
    EXPECT_EQ(server->get(submit(other, l.hash, 4, l.solution())).body, "OK\n");
    // The first level now has two players, both with a best of 4, against one player for each of
    // the others, so it takes the single place. The others are still stored, just not served.
    const json doc = document(*server);
    EXPECT_EQ(doc[l.hash], json::parse(R"({"4":2})"));
    EXPECT_FALSE(doc.contains(md5Hex(second)));
    EXPECT_FALSE(doc["best"].contains(md5Hex(third)));
}

TEST_P(SharedLevelTest, ADailyReportIsCheckedOnTheDaysLevelAndServedForTheLastDays) {
    // The document covers today alone, while reports are accepted for more days than that.
    // Yesterday's level below is verified and still left out of the document.
    m_settings.documentDays = 1;
    auto server = start();
    const Daily today(dayFromToday(0)), yesterday(dayFromToday(-1));
    // The generator's proven count, which the server can work out again from the date. It is
    // therefore the best even if nobody has reached it.
    const int best = today.level.clicks;
    const std::string p1 = newPlayer(*server), p2 = newPlayer(*server);
    EXPECT_EQ(server->get(submit(p1, today.hash, best, today.code(), "&daily=" + today.day)).body, "OK\n");
    // A longer solve: the proven count stays the best.
    EXPECT_EQ(server->get(submit(p2, today.hash, best + 4, today.code(1), "&daily=" + today.day)).body, "OK\n");
    EXPECT_EQ(server->get(submit(p2, yesterday.hash, yesterday.level.clicks, yesterday.code(), "&daily=" + yesterday.day))
                  .body,
              "OK\n");

    // Far enough back to be refused. The solution itself is right, so the day is the sole reason.
    const Daily old(dayFromToday(-31));
    // In order: today's level under yesterday's date, a day too old, and one short solution sent
    // twice. Without its day that one is an unknown level, although reports of the level were
    // accepted before: a daily level is not stored as a code level is. With its day it is replayed
    // and fails.
    struct Case {
        std::string target, reply;
    } cases[] = {
        {submit(p1, today.hash, best, today.code(), "&daily=" + yesterday.day),
         "rejected: not the daily level of " + yesterday.day + "\n"},
        {submit(p1, old.hash, old.level.clicks, old.code(), "&daily=" + old.day),
         "rejected: daily level of " + old.day + " is outside the days accepted\n"},
        {submit(p1, today.hash, best - 1, Secret2::encodeSolution(std::vector<CogPosition>(
                                              today.solution.begin(), today.solution.end() - 1))),
         "rejected: unknown level\n"},
        {submit(p1, today.hash, best - 1,
                Secret2::encodeSolution(std::vector<CogPosition>(today.solution.begin(), today.solution.end() - 1)),
                "&daily=" + today.day),
         "rejected: hearts not all upright after the clicks\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(server->get(c.target).body, c.reply) << c.target;

    // Today's level only: yesterday's is past the document's days.
    const json doc = document(*server);
    // One player at the proven count and one a whole turn above it. For a level of 5 clicks this
    // would be {"5":1,"9":1}.
    EXPECT_EQ(doc[today.hash], (json{{std::to_string(best), 1}, {std::to_string(best + 4), 1}}));
    EXPECT_EQ(doc["best"][today.hash], best);
    EXPECT_FALSE(doc.contains(yesterday.hash));
    // Today's level and "best". Pack levels without reports get no entry.
    EXPECT_EQ(doc.size(), 2u) << doc.dump();

    // The dashboard's days, the newest first, with their players and histograms.
    const std::string page = server->get("/").body;
    // The searches below start from this heading, so a date or a count shown higher up on the page
    // cannot satisfy them.
    const size_t section = page.find("<h2>Daily levels</h2>");
    ASSERT_NE(section, std::string::npos);
    const size_t first = page.find(today.day, section), second = page.find(yesterday.day, section);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(page.find(std::to_string(best + 4) + " clicks: 1 player</title>", section), std::string::npos);
    EXPECT_NE(page.find("daily " + today.day, section), std::string::npos) << "a rejection named by its day";
}

// The histogram holds 100 bars at most. Results past that are added to the last bar instead of
// being dropped, so the bars still add up to the number of players.
TEST_P(SharedLevelTest, TheDocumentFoldsALongTailOfCountsIntoItsLastBar) {
    auto server = start();
    const std::string lvl = m_pack.hash(0);
    // 3, 7, 11, ...: A once and four more times for each step, then B twice.
    for (int k = 0; k < 102; ++k) {
        // A's heart needs one click and B's two, so 4k extra clicks on A still solve it. The
        // counts run from 3 (k = 0) to 407 (k = 101), 102 different ones.
        std::vector<CogPosition> clicks(4 * k + 1, m_pack.a);
        clicks.insert(clicks.end(), 2, m_pack.b);
        // A new player for each count, because one player's reports would fold into their single
        // best result.
        ASSERT_EQ(server->get(submit(newPlayer(*server), lvl, 4 * k + 3, Secret2::encodeSolution(clicks))).body, "OK\n");
    }
    const json h = document(*server)[lvl];
    EXPECT_EQ(h.size(), 100u);
    EXPECT_EQ(h["3"], 1);
    // Bar 100 stands at 4 * 99 + 3 = 399 and holds the players with 399, 403 and 407 clicks.
    EXPECT_EQ(h[std::to_string(4 * 99 + 3)], 3);
}

// The test's database reached past the server, as the server of the last release or an operator would.
class RawDatabase {
public:
    // `db` is a connection string for PostgreSQL and a file path for SQLite. The handle that gets
    // set decides which branch rows() takes later.
    RawDatabase(const std::string& storage, const std::string& db) {
        if (storage == "postgresql") {
            m_pg = PQconnectdb(db.c_str());
            if (PQstatus(m_pg) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(m_pg));
        } else if (sqlite3_open(db.c_str(), &m_lite) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_lite));
        }
    }
    ~RawDatabase() {
        if (m_pg) PQfinish(m_pg);
        if (m_lite) sqlite3_close(m_lite);
    }
    // A copy would close the same connection a second time.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // Runs statements; the rows of the last one that answers rows, each as its values between '|'.
    std::vector<std::string> rows(const std::string& sql) {
        // Values come as the engine prints them: a true boolean is "t" from PostgreSQL and "1"
        // from SQLite. Rows holding one are therefore compared with rows of the same engine, not
        // with fixed text.
        std::vector<std::string> out;
        if (m_pg) {
            // PQexec returns the result of the last statement. The smart pointer frees it on the
            // throwing path too.
            std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(m_pg, sql.c_str()), &PQclear);
            const ExecStatusType st = PQresultStatus(r.get());
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw std::runtime_error(PQresultErrorMessage(r.get()));
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                std::vector<const char*> values;
                // PQgetvalue gives an empty string for NULL, so PQgetisnull has to be asked first
                // to tell NULL from ''.
                for (int c = 0; c < PQnfields(r.get()); ++c)
                    values.push_back(PQgetisnull(r.get(), i, c) ? nullptr : PQgetvalue(r.get(), i, c));
                out.push_back(joined(values));
            }
            return out;
        }
        // SQLite takes a plain C function, so the lambda captures nothing and gets the vector
        // through the void pointer. The values last no longer than the call, and joined() copies
        // them. Returning anything but 0 would stop the query.
        auto each = [](void* rows, int n, char** values, char**) {
            static_cast<std::vector<std::string>*>(rows)->push_back(joined({values, values + n}));
            return 0;
        };
        char* error = nullptr;
        if (sqlite3_exec(m_lite, sql.c_str(), each, &out, &error) != SQLITE_OK) {
            // Copied before the free, as the message belongs to SQLite's allocator.
            std::string why = error ? error : "sqlite3_exec failed";
            sqlite3_free(error);
            throw std::runtime_error(why);
        }
        return out;
    }

private:
    // NULL becomes the word null, so the values 'a' and NULL give "a|null". A '|' inside a value
    // is not escaped; that is enough for comparing rows, not for splitting them again.
    static std::string joined(const std::vector<const char*>& values) {
        std::string row;
        for (size_t i = 0; i < values.size(); ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "null");
        return row;
    }

    // One of the two is set once the constructor is through, and the other stays null.
    PGconn* m_pg = nullptr;
    sqlite3* m_lite = nullptr;
};

// The tables of the release before code and daily levels (schema 2), as it wrote them in each
// engine's types; kept here as they shipped, whatever the migrations become.
std::string lastReleaseTables(const std::string& storage) {
    // The engines differ in three types: the numbered key, the 64-bit integer and the boolean. The
    // text ends with a semicolon so that inserts can be added straight after it.
    const bool pg = storage == "postgresql";
    const std::string id = pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY", big = pg ? "BIGINT" : "INTEGER",
                      boolean = pg ? "BOOLEAN" : "INTEGER";
    return "CREATE TABLE meta (key TEXT PRIMARY KEY, value " + big + " NOT NULL);"
           "CREATE TABLE players (uid INTEGER PRIMARY KEY, host TEXT NOT NULL, created " + big + " NOT NULL);"
           "CREATE TABLE reports (id " + id + ", uid INTEGER NOT NULL REFERENCES players(uid),"
           " level TEXT NOT NULL, clicks INTEGER NOT NULL, cogs TEXT NOT NULL,"
           " time " + big + " NOT NULL, UNIQUE (uid, level, cogs));"
           "CREATE INDEX reports_level ON reports(level);"
           "CREATE TABLE bests (level TEXT NOT NULL, uid INTEGER NOT NULL, clicks INTEGER NOT NULL,"
           " PRIMARY KEY (level, uid));"
           "CREATE TABLE rejections (id " + id + ", uid TEXT NOT NULL, level TEXT NOT NULL,"
           " clicks TEXT NOT NULL, cogs TEXT NOT NULL, reason TEXT NOT NULL,"
           " address TEXT NOT NULL, time " + big + " NOT NULL);"
           "CREATE INDEX rejections_level ON rejections(level);"
           "CREATE TABLE alerts (id " + id + ", message TEXT NOT NULL, hash TEXT NOT NULL,"
           " hash_ok " + boolean + " NOT NULL, level TEXT NOT NULL, clicks INTEGER,"
           " address TEXT NOT NULL, time " + big + " NOT NULL);"
           "CREATE TABLE rejection_totals (level TEXT PRIMARY KEY, count " + big + " NOT NULL);";
}

// The row's id is left out, so rows can be compared with texts written by hand. Ids are covered by
// the raw queries of the upgrade test.
std::string rowText(const Rejection& r) {
    return r.uid + "|" + r.level + "|" + r.clicks + "|" + r.cogs + "|" + r.reason + "|" + r.address + "|" +
           std::to_string(r.time);
}
// The click count is optional and reads "none" where the database holds NULL.
std::string rowText(const Alert& a) {
    return a.message + "|" + a.hash + "|" + (a.hashOk ? "ok" : "wrong") + "|" + a.level + "|" +
           (a.clicks ? std::to_string(*a.clicks) : "none") + "|" + a.address + "|" + std::to_string(a.time);
}
// The overload of rowText is chosen by the row type, so one function serves rejections and alerts,
// in the order the storage gives them.
template <class Row>
std::vector<std::string> rowTexts(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(rowText(r));
    return out;
}

// An operator upgrading the server keeps their database: every player, result, rejection and alert
// of the last release is still there and served, the new levels are taken, and the next start
// finds nothing left to migrate.
TEST_P(SharedLevelTest, ADatabaseOfTheLastReleaseKeepsEveryRowAndTakesTheNewLevels) {
    const std::string lvl = m_pack.hash(0);
    const CogPosition a = m_pack.a, b = m_pack.b;
    // Two solutions of the pack's first level: 3 clicks, and 7 with a whole turn of A added.
    const std::string abb = m_pack.code({a, b, b}), longer = m_pack.code({a, a, a, a, a, b, b});
    const int64_t t = 1700000000000;  // 2023-11-14 22:13:20 UTC
    // Every row of the last release, read as the database holds it (its times are before this run's).
    const std::string old = std::to_string(t + 1000);
    auto oldRows = [&] {
        RawDatabase raw(GetParam(), m_db);
        std::vector<std::string> all;
        for (const std::string& sql : std::vector<std::string>{
                 "SELECT uid, host, created FROM players WHERE created < " + old + " ORDER BY uid",
                 "SELECT id, uid, level, clicks, cogs, time FROM reports WHERE time < " + old + " ORDER BY id",
                 "SELECT id, uid, level, clicks, cogs, reason, address, time FROM rejections WHERE time < " + old +
                     " ORDER BY id",
                 "SELECT id, message, hash, hash_ok, level, clicks, address, time FROM alerts ORDER BY id"}) {
            // Puts the query's start before its rows, so rows cannot slip from one table's part
            // into the next unnoticed. The alerts query has no WHERE, find() gives npos, and the
            // whole text is taken.
            all.push_back(sql.substr(0, sql.find(" WHERE")));
            for (std::string& row : raw.rows(sql)) all.push_back(std::move(row));
        }
        return all;
    };
    // In key order "results" comes before "schema", so the version is the entry at index 1, which
    // is used further down.
    auto versionAndTotals = [&] {
        RawDatabase raw(GetParam(), m_db);
        std::vector<std::string> all = raw.rows("SELECT key, value FROM meta ORDER BY key");
        for (std::string& row : raw.rows("SELECT level, count FROM rejection_totals ORDER BY level"))
            all.push_back(std::move(row));
        return all;
    };
    {
        // This connection lives in its own block and is closed before the server opens the
        // database to migrate it.
        RawDatabase old(GetParam(), m_db);
        // Rows as that release's statements wrote them (ids numbered by the database); one
        // rejection of the unknown levels was pruned since, its count kept.
        old.rows(lastReleaseTables(GetParam()) +
                "INSERT INTO meta (key, value) VALUES ('results', 9), ('schema', 2);"
                "INSERT INTO players (uid, host, created) VALUES (1234567, 'Desktop', " + std::to_string(t) + "),"
                " (2147483647, 'O''Brien''s laptop \xE2\x80\x94 \xC3\xBC', " + std::to_string(t + 1) + "),"
                " (42, 'Web', " + std::to_string(t + 2) + ");"
                "INSERT INTO reports (uid, level, clicks, cogs, time) VALUES"
                " (1234567, '" + lvl + "', 7, '" + longer + "', " + std::to_string(t + 10) + "),"
                " (1234567, '" + lvl + "', 3, '" + abb + "', " + std::to_string(t + 11) + "),"
                " (2147483647, '" + lvl + "', 7, '" + longer + "', " + std::to_string(t + 12) + "),"
                " (42, '" + lvl + "', 3, '" + abb + "', " + std::to_string(t + 13) + ");"
                "INSERT INTO bests (level, uid, clicks) VALUES ('" + lvl + "', 1234567, 3),"
                " ('" + lvl + "', 2147483647, 7), ('" + lvl + "', 42, 3);"
                "INSERT INTO rejections (uid, level, clicks, cogs, reason, address, time) VALUES"
                " ('42', '" + lvl + "', '2', 'AAAA', 'hearts not all upright after the clicks', '127.0.0.1', " +
                std::to_string(t + 20) + "),"
                " ('abc', 'ffff', '5', 'x', 'unknown level', '10.0.0.7', " + std::to_string(t + 21) + ");"
                "INSERT INTO rejection_totals (level, count) VALUES ('" + lvl + "', 1), ('', 2);"
                "INSERT INTO alerts (message, hash, hash_ok, level, clicks, address, time) VALUES"
                " ('Level 1 (" + lvl + ") in 2 clicks', '0123', TRUE, '" + lvl + "', 2, '127.0.0.1', " +
                std::to_string(t + 30) + "),"
                " ('<b>odd</b>', '00', FALSE, '', NULL, '::1', " + std::to_string(t + 31) + ");");
    }
    // Newest first, as recentRejections gives them: t + 21 before t + 20, the reverse of the order
    // they were inserted in.
    const std::vector<std::string> oldRejections{
        "abc|ffff|5|x|unknown level|10.0.0.7|" + std::to_string(t + 21),
        "42|" + lvl + "|2|AAAA|hearts not all upright after the clicks|127.0.0.1|" + std::to_string(t + 20)};
    const std::vector<std::string> oldAlerts{
        "<b>odd</b>|00|wrong||none|::1|" + std::to_string(t + 31),
        "Level 1 (" + lvl + ") in 2 clicks|0123|ok|" + lvl + "|2|127.0.0.1|" + std::to_string(t + 30)};
    const std::vector<std::string> written = oldRows();
    // Four query texts, three players, four reports, two rejections and two alerts: 15 entries.
    // Without this check two empty lists would compare equal later.
    ASSERT_EQ(written.size(), 4u + 3 + 4 + 2 + 2);
    const std::vector<std::string> bests = RawDatabase(GetParam(), m_db).rows("SELECT * FROM bests ORDER BY uid");
    ASSERT_EQ(bests.size(), 3u);

    auto server = start();
    // Starting the server runs the migration. The rows are read back by the same queries, ids and
    // times included, so a table rebuilt with new numbers would show.
    EXPECT_EQ(oldRows(), written);
    EXPECT_EQ(RawDatabase(GetParam(), m_db).rows("SELECT * FROM bests ORDER BY uid"), bests);
    // Just the schema number moved. The empty name still counts 2 although one rejection row is
    // left, so totals are carried over and not counted anew from the rows.
    EXPECT_EQ(versionAndTotals(), (std::vector<std::string>{"results|9", "schema|3", "|2", lvl + "|1"}));
    {
        auto storage = openStorage(m_db);
        EXPECT_EQ(storage->resultsGeneration(), 9);
        EXPECT_EQ(storage->playerCount(), 3);
        // 2147483647 is the largest 32-bit signed integer, so a player number handled in a
        // narrower or lossy way would fail here.
        for (int32_t uid : {1234567, 2147483647, 42}) EXPECT_TRUE(storage->playerExists(uid)) << uid;
        EXPECT_EQ(rowTexts(storage->recentRejections(10)), oldRejections);
        EXPECT_EQ(rowTexts(storage->recentAlerts(10)), oldAlerts);
        std::map<std::string, std::pair<int64_t, int64_t>> totals;
        for (const LevelTotals& l : storage->levelTotals()) totals[l.level] = {l.verified, l.rejected};
        // Totals count reports, not players: four verified ones from three players, since one of
        // them has two.
        EXPECT_EQ(totals, (std::map<std::string, std::pair<int64_t, int64_t>>{{"", {0, 2}}, {lvl, {4, 1}}}));
    }
    json doc = document(*server);
    // The player with both 7 and 3 counts at 3, together with player 42; the third stands at 7.
    EXPECT_EQ(doc[lvl], json::parse(R"({"3":2,"7":1})"));
    EXPECT_EQ(doc["best"][lvl], 3);
    std::string page = server->get("/").body;
    EXPECT_NE(page.find("3 players &middot; 0 code levels kept"), std::string::npos);
    // The pack level's row: players, verified and rejected reports.
    EXPECT_NE(page.find("<td class=\"num\">3</td><td class=\"num\">4</td><td class=\"num\">1</td>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;odd&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("not backed"), std::string::npos) << "the old alert's claim of 2 against a best of 3";
    EXPECT_NE(page.find("2023-11-14 22:13:20"), std::string::npos);
    EXPECT_NE(page.find("hearts not all upright after the clicks"), std::string::npos);

    // The old players report on: a repeat of an old result, a better one, a code level, the day's level.
    const CodeLevelFixture& code = m_level;
    const Daily today(dayFromToday(0));
    // The same player, level and cogs as an old row, so it is recognised from the migrated reports
    // and not stored again.
    EXPECT_EQ(server->get(submit("42", lvl, 3, abb)).body, "OK (already counted)\n");
    EXPECT_EQ(server->get(submit("2147483647", lvl, 3, abb)).body, "OK\n");
    EXPECT_EQ(server->get(submit("1234567", code.hash, 4, code.solution(), "&data=" + code.code)).body, "OK\n");
    EXPECT_EQ(server->get(submit("42", today.hash, today.level.clicks, today.code(), "&daily=" + today.day)).body,
              "OK\n");
    const std::string fresh = newPlayer(*server);
    EXPECT_EQ(server->get(submit(fresh, lvl, 7, longer)).body, "OK\n");
    // A's heart gets no click, so it stays short of upright.
    EXPECT_EQ(server->get(submit(fresh, lvl, 2, m_pack.code({b, b}))).body,
              "rejected: hearts not all upright after the clicks\n");

    doc = document(*server);
    // The player who improved moved from 7 to 3, which makes three there, and the new player took
    // the place at 7. The repeat changed nothing.
    EXPECT_EQ(doc[lvl], json::parse(R"({"3":3,"7":1})"));
    EXPECT_EQ(doc[code.hash], json::parse(R"({"4":1})"));
    EXPECT_EQ(doc[today.hash], (json{{std::to_string(today.level.clicks), 1}}));
    {
        auto storage = openStorage(m_db);
        EXPECT_EQ(storage->codeLevel(code.hash), code.code);
        EXPECT_EQ(storage->codeLevelsFrom(1234567), 1);
        // The number goes on from the old database's 9 as new results come in, rather than
        // starting over.
        EXPECT_GT(storage->resultsGeneration(), 9);
        // The new rejection numbered after the old ones.
        const std::vector<Rejection> rejections = storage->recentRejections(10);
        ASSERT_EQ(rejections.size(), 3u);
        EXPECT_EQ(rejections[0].uid, fresh);
        // Skips the new rejection at the front; the two old ones follow unchanged and in their old
        // order.
        EXPECT_EQ(rowTexts(std::vector<Rejection>(rejections.begin() + 1, rejections.end())), oldRejections);
    }
    page = server->get("/").body;
    EXPECT_NE(page.find("4 players &middot; 1 code level kept"), std::string::npos);
    EXPECT_NE(page.find(today.day, page.find("<h2>Daily levels</h2>")), std::string::npos);
    // Stops the first server before the next is made. Assigning start() straight to the pointer
    // would build the second while the first still had the database open.
    server.reset();

    // The next start takes the database as it is: nothing migrated again, nothing lost.
    const std::vector<std::string> upgraded = versionAndTotals();
    EXPECT_EQ(upgraded[1], "schema|3");
    server = start();
    // Nothing was reported between the two starts, so even the results number must be the same.
    EXPECT_EQ(versionAndTotals(), upgraded);
    EXPECT_EQ(oldRows(), written);
    EXPECT_EQ(document(*server), doc);
    EXPECT_NE(server->get("/").body.find("4 players &middot; 1 code level kept"), std::string::npos);
    EXPECT_EQ(openStorage(m_db)->codeLevel(code.hash), code.code);
}

INSTANTIATE_TEST_SUITE_P(Storage, SharedLevelTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A database the last server version made comes up with the tables for these levels, its data kept.
TEST(SharedLevelStorage, ASqliteDatabaseOfTheLastSchemaIsMigrated) {
    vessamire::testing::TempDir dir;
    const std::string path = dir.file("stats.db");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const schema::Types types{"INTEGER PRIMARY KEY", "INTEGER", "INTEGER"};
        std::string sql = schema::metaTable(types) + ";";
        // Built from the current migration steps, where the upgrade test above uses a fixed copy
        // of the old tables. The first two steps lead from an empty database to schema 2, and the
        // rest are left for openStorage.
        const std::vector<std::string> steps = schema::migrationsFrom(0, types);
        for (size_t i = 0; i < 2; ++i) sql += steps[i] + ";";
        // The steps were run by hand, so the version has to be written by hand too; openStorage
        // goes by it to see what is left to do.
        sql += "INSERT INTO meta (key, value) VALUES ('schema', 2);"
               "INSERT INTO players (uid, host, created) VALUES (7, 'h', 0);";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Opening the storage migrates it, with no server involved.
    auto storage = openStorage(path);
    EXPECT_TRUE(storage->playerExists(7));
    // Writes to a table that schema 2 did not have. The storage takes hash and code as plain text,
    // so these short stand for real ones here.
    storage->transaction([&] { EXPECT_TRUE(storage->addCodeLevel({"x", "CODE", 7, 0})); });
    EXPECT_EQ(storage->codeLevel("x"), "CODE");
}

// The game plays the day's level on its own clock and reports it; the server checks it, and the
// next player's panel shows the first one beside their own solve.
TEST(SharedLevelGame, TheDaysLevelPlayedInTheGameIsVerifiedAndItsPlayersServed) {
    vessamire::testing::TempDir dir;
    Settings settings;
    settings.cacheMs = 0;
    RunningServer server(settings, TestPack().pack, dir.file("stats.db"));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    // Read once and used for both the expected level and the game's --now, so a midnight passing
    // between the two cannot give them different days.
    const int64_t now = systemNowMs();
    const Daily today(utcDate(now));

    const std::string toMenu = "frames 1\nkey BACK\nframes 31\n";
    // The clicks are the same for both players, as both play the same level: a cog at (24, 24) is
    // clicked at (36, 26) on the screen.
    std::string play;
    // The default window is a 120 by 100 screen; the board sits at (12, 2).
    for (const CogPosition& c : today.solution)
        play += "click " + std::to_string(c.x + 12) + " " + std::to_string(c.y + 2) + "\nframes 18\n";
    // Runs the game twice on the same files: once to dump the menu and find where the daily button
    // is, then to click it and play. A missing button or dump gives a null value, which the
    // is_object checks of the callers catch.
    auto player = [&](vessamire::testing::GameFiles& files) {
        files.putPack(writePack(TestPack().pack));
        files.putStory("\n");
        const std::vector<std::string> args{"--stats-url", url, "--now", std::to_string(now)};
        auto menu = files.run(toMenu + "http wait 20000\ndump\n", args);
        const json* entry = vessamire::testing::buttonWithCaption(menu.last(), "Daily level");
        if (!entry) return json();
        // Four pixels in from the button's corner, so the click lands inside it.
        const std::string click = "click " + std::to_string((*entry)["x"].get<int>() + 4) + " " +
                                  std::to_string((*entry)["y"].get<int>() + 4) + "\n";
        // The last wait lets the report be sent and answered before the dump, which is why the
        // dumped queue can be expected to be empty.
        auto r = files.run(toMenu + click + "until scene Level 100\nframes 40\n" + play + "frames 200\nhttp wait 20000\ndump\n",
                           args);
        return r.dumps.empty() ? json() : r.last();
    };

    // Separate files make the game register as two players; with shared ones the second solve
    // would be a repeat by the first.
    vessamire::testing::GameFiles first, second;
    const json one = player(first);
    ASSERT_TRUE(one.is_object());
    EXPECT_EQ(one["level"]["mode"], "daily");
    EXPECT_EQ(one["level"]["clicks"], today.level.clicks);
    EXPECT_EQ(one["stats"]["httpQueue"], json::array()) << one["stats"].dump();
    json doc = json::parse(server.get("/get.php?getbest=1&version=j").body);
    EXPECT_EQ(doc[today.hash], (json{{std::to_string(today.level.clicks), 1}})) << doc.dump();
    EXPECT_EQ(doc["best"][today.hash], today.level.clicks);

    const json two = player(second);
    ASSERT_TRUE(two.is_object());
    // Read from the second game's own stored statistics, not from the server: it already holds
    // both solves at the same count, its own and the first player's.
    EXPECT_EQ(two["stores"]["vessamire"]["stats"][today.hash], (json{{std::to_string(today.level.clicks), 2}}));
    EXPECT_TRUE(two["panel"]["frame"].is_object()) << two["panel"].dump();
    doc = json::parse(server.get("/get.php?getbest=1&version=j").body);
    EXPECT_EQ(doc[today.hash], (json{{std::to_string(today.level.clicks), 2}})) << doc.dump();
}

}  // namespace
}  // namespace vessamire::server::testing
