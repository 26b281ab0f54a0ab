// The server over real HTTP, on both storage engines: the game's queries, the replay check,
// forged and malformed reports, alerts, limits, the dashboard.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <thread>

#include "leveldata/md5.h"
#include "leveldata/query_escape.h"
#include "server/query.h"
#include "server_support.h"

namespace vessamire::server::testing {
namespace {

using json = nlohmann::json;

// Runs each case against a real server on a fresh pack and a database picked by the test
// parameter. Servers are made inside the test bodies, so they are gone before the fixture's
// members are destroyed. Checks look both from outside, through HTTP replies, and from behind,
// through a second storage handle opened on the same m_db.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    // databaseFor gets the engine's name and the two members that say where the data lives. It may
    // skip or fail the test itself; googletest then leaves out the test body, so no server is
    // started on an unset m_db.
    void SetUp() override {
        databaseFor(GetParam(), m_dir, m_db);
        if (IsSkipped() || HasFatalFailure()) return;
    }
    // Zero lifts the limits. Without that, a case such as the twelve equal reports sent at once
    // would be answered 429 instead of the reply it tests. Tests of a limit or of the cache start
    // from these settings and switch on just the one they need.
    Settings quick() const {
        Settings s;
        s.cacheMs = 0;  // every change shows in the next download
        s.rateAddress = 0;
        s.ratePlayer = 0;
        s.newPlayersPerHour = 0;
        return s;
    }
    // Every server of a test shares m_db, so a second start() in the same test is a restart over
    // the data the first one left.
    std::unique_ptr<RunningServer> start(Settings s) { return std::make_unique<RunningServer>(s, m_pack.pack, m_db); }
    std::unique_ptr<RunningServer> start() { return start(quick()); }

    // The reply body is the bare id, ready to go into a query. The status check is not fatal:
    // under a limit the refusal text would be returned as if it were an id, so tests that expect a
    // 429 call get() themselves.
    std::string newPlayer(const RunningServer& server) {
        HttpReply r = server.get("/get.php?newuser=1&version=j&host=Test%20--%20Linux");
        EXPECT_EQ(r.status, 200);
        return r.body;
    }
    // Nothing is escaped here. The malformed cases depend on that to send raw bytes, %00 or quotes
    // exactly as written; callers with text that must survive the trip pass it through escapeQuery
    // first.
    std::string submit(const std::string& uid, const std::string& lvl, int clicks, const std::string& cogs) {
        return "/submit.php?uid=" + uid + "&lvl=" + lvl + "&clicks=" + std::to_string(clicks) + "&cogs=" + cogs +
               "&version=j";
    }
    // A body that is not JSON makes parse throw, which googletest reports as a failure of the
    // running test.
    json document(const RunningServer& server) {
        HttpReply r = server.get("/get.php?getbest=1&version=j");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.type, "application/json");
        return json::parse(r.body);
    }
    // Opens its own storage on each call, beside any running server, so it sees what has really
    // been written. The newest rejection comes first.
    std::vector<Rejection> rejections() { return openStorage(m_db)->recentRejections(100); }

    vessamire::testing::TempDir m_dir;
    std::string m_db;
    TestPack m_pack;
};

// Before any report "best" is empty, although the pack already has a proven count for level 0: a
// level enters the document with its first accepted report.
TEST_P(ServerTest, IdDownloadReportAndBestAsTheGameSeesThem) {
    auto server = start();
    std::string uid = newPlayer(*server);
    ASSERT_TRUE(parsePlayerId(uid)) << uid;
    EXPECT_NE(newPlayer(*server), uid);
    EXPECT_EQ(document(*server), json::parse(R"({"best":{}})"));

    const std::string lvl = m_pack.hash(0);
    HttpReply r = server->get(submit(uid, lvl, 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b})));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "OK\n");
    json doc = document(*server);
    // Each level maps a click count to the number of players whose best it is, so one player at 3
    // clicks gives "3":1. Were the level absent, operator[] would yield null and the comparison
    // would fail without throwing.
    EXPECT_EQ(doc[lvl], json::parse(R"({"3":1})"));
    EXPECT_EQ(doc["best"][lvl], 3);
}

TEST_P(ServerTest, EachPlayerCountsOncePerLevelAtTheirBest) {
    auto server = start();
    std::string p1 = newPlayer(*server), p2 = newPlayer(*server);
    const std::string lvl = m_pack.hash(0);
    // Seven clicks that also solve level 0: a five times, then b twice. The replay refuses a code
    // that is solved before its last click, so a longer solution has to stay unsolved up to the
    // seventh.
    const std::string seven = m_pack.code({m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.b, m_pack.b});
    const std::string three = m_pack.code({m_pack.a, m_pack.b, m_pack.b});
    EXPECT_EQ(server->get(submit(p1, lvl, 7, seven)).body, "OK\n");
    EXPECT_EQ(server->get(submit(p1, lvl, 7, seven)).body, "OK (already counted)\n");
    EXPECT_EQ(server->get(submit(p2, lvl, 7, seven)).body, "OK\n");
    EXPECT_EQ(document(*server)[lvl], json::parse(R"({"7":2})"));

    // The better result moves p1 from the 7 column to the 3 column. The columns go from 7:2 to 3:1
    // and 7:1, and their sum stays at two players.
    EXPECT_EQ(server->get(submit(p1, lvl, 3, three)).body, "OK\n");
    json doc = document(*server);
    EXPECT_EQ(doc[lvl], json::parse(R"({"3":1,"7":1})"));
    EXPECT_EQ(doc["best"][lvl], 3);
    // A worse result later does not undo a better one.
    EXPECT_EQ(server->get(submit(p1, lvl, 7, seven)).body, "OK (already counted)\n");
    EXPECT_EQ(document(*server)[lvl], json::parse(R"({"3":1,"7":1})"));

    // Three reports were new: 7 from p1, 7 from p2 and 3 from p1. The two further sevens from p1
    // equal one already stored, hence the "already counted" replies and a total that stays at 3.
    auto totals = openStorage(m_db)->levelTotals();
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(totals[0].verified, 3);  // the repeats are not counted
}

// Two kinds of refusal are told apart. A well-formed report that fails the checks gets 200 with
// "rejected:", while a request whose fields or query cannot be read gets a 4xx status.
TEST_P(ServerTest, ForgedMalformedAndOversizedReportsNeverReachTheStatistics) {
    auto server = start();
    std::string uid = newPlayer(*server);
    const std::string lvl = m_pack.hash(0);
    const std::string good = m_pack.code({m_pack.a, m_pack.b, m_pack.b});
    // The report claims the same 700 clicks that were encoded, so the expected refusal is about
    // the code itself and not about a click count that disagrees.
    std::string wrapped = Secret2::encodeSolution(std::vector<CogPosition>(700, m_pack.a));
    // Each row spoils one thing in an otherwise good report, so the reply shows which check caught
    // it. The md5 of a made-up text has the right form for a level and fails on lookup, while
    // upper-case hex fails on form. The replace() swaps the 16 characters up to "uid=" for the
    // same text plus a 0, turning an id such as 17 into 017, which is malformed.
    struct Case {
        std::string target;
        int status;
        std::string reply;  // the start of it
    } cases[] = {
        {submit("12345", lvl, 3, good), 200, "rejected: unknown player"},
        {submit(uid, md5Hex("no such level"), 3, good), 200, "rejected: unknown level"},
        {submit(uid, lvl, 2, good), 200, "rejected: code holds 3 clicks, report says 2"},
        {submit(uid, lvl, 1, m_pack.code({m_pack.a})), 200, "rejected: hearts not all upright"},
        {submit(uid, lvl, 4, m_pack.code({m_pack.a, m_pack.b, m_pack.b, m_pack.a})), 200, "rejected: solved after 3"},
        {submit(uid, lvl, 3, m_pack.code({m_pack.a, m_pack.b, CogPosition{48, 48}})), 200, "rejected: click 3 at (48, 48)"},
        {submit(uid, lvl, 3, "ADABCBCOBOBECO"), 200, "rejected: malformed code"},
        {submit(uid, lvl, 700, wrapped), 200, "rejected: unverifiable code"},
        {submit(uid, m_pack.hash(1), 1, m_pack.code({m_pack.a})), 200, "rejected: level has hearts of random"},
        {submit(uid, m_pack.hash(2), 0, "AAAA"), 200, "rejected: the end game"},
        {submit(uid, lvl, 3, good).replace(0, 16, "/submit.php?uid=0"), 400, "bad request: malformed: player id"},
        {submit("x1", lvl, 3, good), 400, "bad request: malformed: player id"},
        {submit(uid, "ABCDEF0123456789abcdef0123456789", 3, good), 400, "bad request: malformed: level"},
        {submit(uid, lvl, -3, good), 400, "bad request: malformed: clicks"},
        {submit(uid, lvl, 3, "adabcbcobobecob"), 400, "bad request: malformed: cogs"},
        {submit(uid, lvl, 3, good + escapeQuery("'; DROP TABLE reports; --")), 400, "bad request: malformed: cogs"},
        {submit(uid, lvl, 3, std::string(8193, 'A')), 400, "bad request: malformed: cogs"},
        {"/submit.php?uid=" + uid + "&lvl=" + lvl + "&clicks=3&cogs=" + good, 400, "bad request: malformed: unsupported"},
        {submit(uid, lvl, 3, good) + "&uid=" + uid, 400, "bad request: malformed query"},
        {"/submit.php?uid=%ZZ", 400, "bad request: malformed query"},
        {"/get.php?newuser=1&version=k", 400, "bad request: unsupported version"},
        {"/get.php?version=j", 400, "bad request: ask for"},
        {"/nothing.php", 404, "not found"},
        {"/get.php?newuser=1&version=j&host=" + std::string(600, 'h'), 400, "bad request: host too long"},
        {"/?" + std::string(17000, 'q'), 431, "bad request"},
    };
    // Replies are compared by their start, since some go on with details the table leaves out.
    // Targets are cut to 120 characters in failure messages because some run to thousands.
    for (const Case& c : cases) {
        HttpReply r = server->get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target.substr(0, 120);
        EXPECT_EQ(r.body.substr(0, c.reply.size()), c.reply) << c.target.substr(0, 120);
    }
    EXPECT_EQ(document(*server), json::parse(R"({"best":{}})"));
    EXPECT_EQ(httpGet(server->port, "/get.php?getbest=1&version=j", "POST").status, 405);

    // Every rejected report is kept with its reason; the newest first.
    std::vector<Rejection> kept = rejections();
    // The first 18 rows of the table are kept: ten rejected by the checks and eight malformed in a
    // field or the version. The repeated uid and the broken %ZZ escape fail as queries and leave
    // no record, nor do the requests to other paths. A new report row placed among the first 18
    // changes this count.
    ASSERT_EQ(kept.size(), 18u);
    EXPECT_EQ(kept.back().reason, "unknown player");
    EXPECT_EQ(kept.back().uid, "12345");
    EXPECT_EQ(kept.front().reason, "malformed: unsupported version");
    // Second newest is the report with 8193 letters, sent just before the one without a version.
    // Reordering the table moves it.
    EXPECT_EQ(kept[1].cogs.size(), 256u);  // only the start of a long code is kept
}

TEST_P(ServerTest, AlertsAreCheckedAgainstTheSharedConstantAndTheirClaims) {
    auto server = start();
    const std::string lvl = m_pack.hash(0);
    std::string claim = "Completed test level 0 (" + lvl + ") in 3 clicks (prev best: 4)";
    // The hash covers the message followed by the salt. The second request below hashes the
    // message alone, which gives a well-formed but wrong hash.
    std::string hash = md5Hex(claim + kDefaultAlertSalt);
    HttpReply r = server->get("/include/alert.php?message=" + escapeQuery(claim) + "&hash=" + hash);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(server->get("/include/alert.php?message=" + escapeQuery(claim) + "&hash=" + md5Hex(claim)).status, 403);
    EXPECT_EQ(server->get("/include/alert.php?message=x").status, 400);

    std::vector<Alert> alerts = openStorage(m_db)->recentAlerts(10);
    // The alert with the wrong hash is answered 403 and still stored, marked as such. The one
    // without a hash is answered 400 and leaves nothing, which makes two, the newest first.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_FALSE(alerts[0].hashOk);
    EXPECT_TRUE(alerts[1].hashOk);
    EXPECT_EQ(alerts[1].message, claim);
    // Level and clicks are read out of the message text. The claim holds two numbers that could
    // pass for clicks, and the 3 has to win over the previous best of 4.
    EXPECT_EQ(alerts[1].level, lvl);
    EXPECT_EQ(alerts[1].clicks, 3);

    // The dashboard weighs the stored claim against verified reports. The claim comes first here
    // and the matching 3-click report later, so the verdict has to follow data that arrives after
    // the alert.
    EXPECT_NE(server->get("/").body.find("not backed"), std::string::npos);
    std::string uid = newPlayer(*server);
    server->get(submit(uid, lvl, 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b})));
    EXPECT_NE(server->get("/").body.find("backed by a verified report"), std::string::npos);
}

TEST_P(ServerTest, DashboardShowsLevelsHistogramsAndEscapedRejections) {
    auto server = start();
    std::string uid = newPlayer(*server);
    server->get(submit(uid, m_pack.hash(0), 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b})));
    // The hash is wrong, but such alerts are stored too, so the script text does reach the page.
    server->get("/include/alert.php?message=%3Cscript%3Ealert(1)%3C/script%3E&hash=00");
    HttpReply page = server->get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.type, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<svg"), std::string::npos);
    EXPECT_NE(page.body.find("3 clicks: 1 player</title>"), std::string::npos);
    EXPECT_NE(page.body.find(">1 player &middot; 0 code levels kept &middot;"), std::string::npos);
    EXPECT_NE(page.body.find("test 2"), std::string::npos);
    // The whole page is searched, so a bare script tag in the page's own markup would fail this as
    // well. The next check makes sure that the text is shown escaped and not just dropped.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;"), std::string::npos);

    // Long texts are cut between characters, never inside one.
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "%u2014";  // an em dash, three bytes in UTF-8
    // The leading x shifts the dashes, so characters end at bytes 1, 4, 7 and so on; a plain cut
    // at byte 120, for instance, would split one. The alert and the rejected report carry the same
    // text to different parts of the dashboard.
    server->get("/include/alert.php?message=x" + wide + "&hash=00");
    server->get("/submit.php?uid=1&lvl=x" + wide + "&clicks=x" + wide + "&cogs=A&version=j");
    page = server->get("/");
    EXPECT_NE(page.body.find("x\xE2\x80\x94"), std::string::npos);
    EXPECT_TRUE(isUtf8(page.body));
}

TEST_P(ServerTest, RateLimitsPerAddressPlayerAndNewIdsSayWhenToComeBack) {
    Settings s = quick();
    // Reports are counted per minute: 60 s divided by 2 gives the 30 s that Retry-After names for
    // the third report.
    s.ratePlayer = 2;  // one every 30 s, two at once
    {
        auto server = start(s);
        std::string uid = newPlayer(*server);
        std::string t = submit(uid, m_pack.hash(0), 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b}));
        EXPECT_EQ(server->get(t).status, 200);
        EXPECT_EQ(server->get(t).status, 200);
        HttpReply r = server->get(t);
        EXPECT_EQ(r.status, 429);
        EXPECT_EQ(r.body, "too many reports from this player; try again later\n");
        EXPECT_EQ(r.retryAfter, "30");
        // The browser game reads it only when it is exposed to other origins.
        EXPECT_EQ(r.exposed, "Retry-After");
        // Another player still has a full allowance. The code need not solve anything here,
        // because a rejected report is answered 200 too.
        EXPECT_EQ(server->get(submit(newPlayer(*server), m_pack.hash(0), 3, "AAAA")).status, 200);
    }
    s.ratePlayer = 0;
    // The two players made under the previous server do not count against this one, so two more
    // ids fit before the third request is refused. One id is earned back every 3600 / 2 = 1800 s.
    s.newPlayersPerHour = 2;  // one every 30 minutes
    {
        auto server = start(s);
        std::string uid = newPlayer(*server);
        newPlayer(*server);
        HttpReply r = server->get("/get.php?newuser=1&version=j&host=x");
        EXPECT_EQ(r.status, 429);
        EXPECT_EQ(r.body, "too many new players from this address; try again later\n");
        EXPECT_EQ(r.retryAfter, "1800");
        // Players already made go on reporting.
        EXPECT_EQ(server->get(submit(uid, m_pack.hash(0), 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b}))).body, "OK\n");
    }
    s.newPlayersPerHour = 0;
    // This limit is per second and covers /health as well. The three requests have to follow each
    // other closely, since a request is earned back after one second.
    s.rateAddress = 1;  // a burst of two
    auto server = start(s);
    EXPECT_EQ(server->get("/health").status, 200);
    EXPECT_EQ(server->get("/health").status, 200);
    HttpReply r = server->get("/health");
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.retryAfter, "1");
}

// With a single report of 7 clicks the histogram shows 7, yet "best" is 3: the smaller of the
// proven count and the players' best is served.
TEST_P(ServerTest, TheServedBestNeverRisesAboveTheProvenCount) {
    auto server = start();
    const std::string lvl = m_pack.hash(0);  // proven best 3
    const std::string seven = m_pack.code({m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.b, m_pack.b});
    EXPECT_EQ(server->get(submit(newPlayer(*server), lvl, 7, seven)).body, "OK\n");
    json doc = document(*server);
    EXPECT_EQ(doc[lvl], json::parse(R"({"7":1})"));
    EXPECT_EQ(doc["best"][lvl], 3);
}

TEST_P(ServerTest, ReportsArrivingTogetherAreEachAnsweredForThemselves) {
    auto server = start();
    const std::string lvl = m_pack.hash(0);
    const std::string three = m_pack.code({m_pack.a, m_pack.b, m_pack.b});
    const std::string seven = m_pack.code({m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.b, m_pack.b});
    std::string u1 = newPlayer(*server), u2 = newPlayer(*server);
    // Twelve copies of one report race each other. Exactly one may be counted, whichever comes
    // first, so the checks count replies instead of naming the winner.
    std::vector<std::string> targets(12, submit(u1, lvl, 3, three));
    targets.push_back(submit(u2, lvl, 7, seven));
    targets.push_back(submit(u2, lvl, 3, three));
    targets.push_back(submit("999", lvl, 3, three));
    targets.push_back(submit(u2, lvl, 2, m_pack.code({m_pack.b, m_pack.b})));
    std::vector<std::string> bodies(targets.size());
    std::vector<std::thread> threads;
    // Each thread gets its own copy of i and writes its own element of bodies, which has its full
    // size beforehand, so no lock is needed. The replies are read after the joins.
    for (size_t i = 0; i < targets.size(); ++i)
        threads.emplace_back([&, i] { bodies[i] = server->get(targets[i]).body; });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(std::count(bodies.begin(), bodies.begin() + 12, "OK\n"), 1);
    EXPECT_EQ(std::count(bodies.begin(), bodies.begin() + 12, "OK (already counted)\n"), 11);
    // Both reports of u2 are new, so both get a plain OK in either order. A worse result arriving
    // after a better one is stored without being a repeat, and the histogram still shows u2 at 3.
    EXPECT_EQ(bodies[12], "OK\n");
    EXPECT_EQ(bodies[13], "OK\n");
    EXPECT_EQ(bodies[14], "rejected: unknown player\n");
    // The prefix is enough here: this report has to be rejected amid accepted ones, for whatever
    // reason the replay gives.
    EXPECT_EQ(bodies[15].rfind("rejected: ", 0), 0u) << bodies[15];
    // Each player once, at their best.
    EXPECT_EQ(document(*server)[lvl], json::parse(R"({"3":2})"));
}

TEST_P(ServerTest, RejectionsAreAPrunedSampleWhoseCountsStay) {
    const std::string lvl = m_pack.hash(0);
    {
        auto storage = openStorage(m_db);
        storage->transaction([&] {
            for (int i = 0; i < 30; ++i) {
                // Even i stands for a known level, odd i for a forged name that differs each time.
                // The time equals i, so the order of age is known exactly.
                Rejection r{"1", i % 2 ? "not a level " + std::to_string(i) : lvl, "3", "A", "why", "127.0.0.1", i};
                r.knownLevel = i % 2 == 0;
                storage->addRejection(r);
            }
        });
        storage->transaction([&] { storage->pruneRejections(10); });
    }
    std::vector<Rejection> kept = rejections();
    // Pruning to 10 leaves the newest rows, times 20 to 29. The totals below still add up to all
    // 30, so they cannot be derived from the rows that remain.
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front().time, 29);
    EXPECT_EQ(kept.back().time, 20);
    std::map<std::string, int64_t> rejected;
    for (const LevelTotals& t : openStorage(m_db)->levelTotals()) rejected[t.level] = t.rejected;
    // Forged level names are counted together, so they cannot grow the table.
    EXPECT_EQ(rejected, (std::map<std::string, int64_t>{{"", 15}, {lvl, 15}}));
}

TEST_P(ServerTest, PlayersAndResultsOutliveARestart) {
    std::string uid;
    const std::string lvl = m_pack.hash(0);
    {
        auto server = start();
        uid = newPlayer(*server);
        EXPECT_EQ(server->get(submit(uid, lvl, 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b}))).body, "OK\n");
    }
    auto server = start();
    EXPECT_EQ(document(*server)[lvl], json::parse(R"({"3":1})"));
    std::string seven = m_pack.code({m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.a, m_pack.b, m_pack.b});
    // This solution is worse than the stored 3 but was not sent before, so it is answered with a
    // plain OK. That reply also shows that the id survived the restart, as an unknown player would
    // be rejected.
    EXPECT_EQ(server->get(submit(uid, lvl, 7, seven)).body, "OK\n");
}

TEST_P(ServerTest, DocumentIsRebuiltAtMostOncePerInterval) {
    Settings s = quick();
    // One hour in milliseconds, far longer than the test runs. The first download comes after the
    // report and still lacks it, so the document has to be built when the server starts.
    s.cacheMs = 3600000;
    auto server = start(s);
    std::string uid = newPlayer(*server);
    EXPECT_EQ(server->get(submit(uid, m_pack.hash(0), 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b}))).body, "OK\n");
    // Within the hour the cached document stands; the restart builds it afresh.
    EXPECT_EQ(document(*server), json::parse(R"({"best":{}})"));
    // The old server has to go first. Assigning start(s) directly would build the new one while
    // the old still ran on the same database.
    server.reset();
    server = start(s);
    EXPECT_EQ(document(*server)["best"][m_pack.hash(0)], 3);
}

TEST_P(ServerTest, HeadIsAnsweredAsGetWithoutTheBody) {
    auto server = start();
    std::string uid = newPlayer(*server);
    server->get(submit(uid, m_pack.hash(0), 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b})));
    // The targets cover success, an unknown path and a bad request, because error replies must
    // keep to the rule as well.
    for (const char* target : {"/health", "/get.php?getbest=1&version=j", "/", "/nothing.php", "/get.php?version=j"}) {
        // GET after HEAD on the same connection: a body sent for the HEAD would spoil the GET's reply.
        std::vector<HttpReply> r = httpOnOneConnection(server->port, {{"HEAD", target}, {"GET", target}});
        EXPECT_EQ(r[0].status, r[1].status) << target;
        EXPECT_EQ(r[0].type, r[1].type) << target;
        // HEAD has to announce the length that GET then sends. The two replies are made one after
        // the other, so nothing may change the data between them.
        EXPECT_EQ(r[0].length, std::to_string(r[1].body.size())) << target;
        EXPECT_EQ(r[0].body, "") << target;
        // An empty GET body would make the length and body checks above pass without showing
        // anything.
        EXPECT_NE(r[1].body, "") << target;
    }
    EXPECT_EQ(httpGet(server->port, "/health", "DELETE").status, 405);
    // What a GET would store, a HEAD refuses.
    for (const std::string& target :
         {std::string("/get.php?newuser=1&version=j&host=h"), submit(uid, m_pack.hash(0), 3, m_pack.code({m_pack.a, m_pack.b, m_pack.b})),
          std::string("/include/alert.php?message=m&hash=00")})
        EXPECT_EQ(httpGet(server->port, target, "HEAD").status, 405) << target;
}

TEST_P(ServerTest, QueryTextThatIsNotUtf8OrHoldsANulIsRefusedBeforeStorage) {
    auto server = start();
    std::string uid = newPlayer(*server);
    const std::string lvl = m_pack.hash(0);
    const std::string good = m_pack.code({m_pack.a, m_pack.b, m_pack.b});
    // The text check comes ahead of the field checks: an id followed by %00 is reported as holding
    // a NUL and not as a malformed player id. The first host is written as two literals because
    // the b would otherwise be taken as a further hex digit of the escape.
    struct Case {
        std::string target;
        std::string reply;
    } cases[] = {
        {"/get.php?newuser=1&version=j&host=a\xff" "b", "host is not UTF-8 text"},
        {"/get.php?newuser=1&version=j&host=a%00b", "host holds a NUL character"},
        {"/get.php?newuser=1&version=j&host=\xc3", "host is not UTF-8 text"},          // cut short
        {"/get.php?newuser=1&version=j&host=\xc0\xaf", "host is not UTF-8 text"},      // overlong
        {"/get.php?newuser=1&version=j&host=\xed\xa0\x80", "host is not UTF-8 text"},  // a surrogate
        {"/include/alert.php?message=x\xfe&hash=00", "message is not UTF-8 text"},
        {"/include/alert.php?message=x%00y&hash=00", "message holds a NUL character"},
        {submit(uid, lvl, 3, good) + "&x\xff=1", "a name is not UTF-8 text"},
        {submit(uid + "%00", lvl, 3, good), "uid holds a NUL character"},
        {submit(uid, lvl, 3, "A\xff"), "cogs is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        HttpReply r = server->get(c.target);
        EXPECT_EQ(r.status, 400) << c.target;
        EXPECT_EQ(r.body, "bad request: " + c.reply + "\n") << c.target;
    }
    // A second handle on the running server's database. The one player is the one made at the top,
    // and unlike malformed reports these requests leave no rejection behind.
    auto storage = openStorage(m_db);
    EXPECT_EQ(storage->playerCount(), 1);
    EXPECT_TRUE(storage->recentRejections(100).empty());
    EXPECT_TRUE(storage->recentAlerts(100).empty());

    // Text in any script is welcome, and %FF is the character U+00FF.
    EXPECT_EQ(server->get("/get.php?newuser=1&version=j&host=" + escapeQuery("\xc3\xbf \xe2\x99\xa5 \xf0\x9d\x84\x9e")).status,
              200);
    // The escape names a character and is stored as two bytes of UTF-8, while the raw byte 0xFF in
    // the table above is refused.
    EXPECT_EQ(server->get("/get.php?newuser=1&version=j&host=a%FFb").status, 200);
    // A value clipped for the record is never cut inside a character.
    std::string wide = "a";
    for (int i = 0; i < 8; ++i) wide += "\xc3\xa9";  // 17 bytes, clipped to 16
    EXPECT_EQ(server->get(submit(escapeQuery(wide), lvl, 3, good)).status, 400);
    std::vector<Rejection> kept = storage->recentRejections(100);
    ASSERT_EQ(kept.size(), 1u);
    // A cut at 16 bytes would split the last two-byte letter, so the clip steps back to 15: the a
    // and seven whole letters. This report is valid text with a malformed id, which is why it is
    // recorded.
    EXPECT_EQ(kept[0].uid, wide.substr(0, 15));
}

// The engine's name doubles as the test's suffix. Googletest accepts just letters, digits and
// underscores there, so a new value has to keep to them.
INSTANTIATE_TEST_SUITE_P(Storage, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// The database restarted or down under a running server.
class PostgresRecovery : public ::testing::Test {
protected:
    // A machine without PostgreSQL skips these tests, while a cluster that is present but cannot
    // be used fails them. Both macros return at once, so m_pg is not used when it is null.
    void SetUp() override {
        std::string why;
        bool missing = false;
        m_pg = PostgresCluster::get(why, missing);
        if (missing) GTEST_SKIP() << "PostgreSQL tests skipped: " << why;
        ASSERT_TRUE(m_pg) << why;
        m_db = m_pg->freshDatabase();
        m_settings.cacheMs = 0;
        m_settings.rateAddress = 0;
        m_settings.ratePlayer = 0;
        m_settings.newPlayersPerHour = 0;
    }
    // The cluster the other tests share runs again however a test ends.
    void TearDown() override {
        // TearDown runs after a skipped or failed SetUp too, when m_pg may be null. Frozen
        // processes have to be resumed before start() can deal with them, hence the order; after a
        // test that passed, start() meets a cluster that is already running.
        if (m_pg) {
            m_pg->signalAll(SIGCONT);
            m_pg->start();
        }
    }
    std::string submit(const std::string& uid) const {
        return "/submit.php?uid=" + uid + "&lvl=" + m_pack.hash(0) + "&clicks=3&cogs=" +
               m_pack.code({m_pack.a, m_pack.b, m_pack.b}) + "&version=j";
    }

    // Borrowed from the shared cluster and not deleted here.
    PostgresCluster* m_pg = nullptr;
    std::string m_db;
    Settings m_settings;
    TestPack m_pack;
};

TEST_F(PostgresRecovery, ServerCarriesOnAfterTheDatabaseRestarts) {
    RunningServer server(m_settings, m_pack.pack, m_db);
    // Puts the server's database connection to use before the restart, so that the requests
    // afterwards meet a connection that was cut.
    ASSERT_EQ(server.get("/get.php?newuser=1&version=j&host=x").status, 200);
    ASSERT_TRUE(m_pg->restart());
    // Both connections were cut: the writer's request and the reader's are each served the first time.
    HttpReply id = server.get("/get.php?newuser=1&version=j&host=x");
    // Fatal, because the body is the id for the next report; an error text in its place would only
    // cause confusing failures further on.
    ASSERT_EQ(id.status, 200) << id.body;
    EXPECT_EQ(server.get(submit(id.body)).body, "OK\n");
    EXPECT_EQ(json::parse(server.get("/get.php?getbest=1&version=j").body)["best"][m_pack.hash(0)], 3);
    EXPECT_EQ(server.get("/health").status, 200);
    EXPECT_EQ(server.get("/").status, 200);
}

TEST_F(PostgresRecovery, HealthFailsWhileTheDatabaseIsDownAndServingResumesAfter) {
    RunningServer server(m_settings, m_pack.pack, m_db);
    EXPECT_EQ(server.get("/health").body, "OK\n");
    ASSERT_TRUE(m_pg->stop());
    HttpReply health = server.get("/health");
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body, "storage unavailable\n");
    // Writes are refused with a hint to retry in 5 s instead of being held until the database is
    // back.
    HttpReply refused = server.get("/get.php?newuser=1&version=j&host=x");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.retryAfter, "5");
    EXPECT_EQ(server.get("/").status, 503);
    ASSERT_TRUE(m_pg->start());
    // The first request after the start already has to succeed; there is no retry loop here,
    // unlike in the test with frozen processes.
    EXPECT_EQ(server.get("/health").body, "OK\n");
    HttpReply id = server.get("/get.php?newuser=1&version=j&host=x");
    ASSERT_EQ(id.status, 200) << id.body;
    EXPECT_EQ(server.get(submit(id.body)).body, "OK\n");
}

// A database host that stops answering (its processes stopped) makes /health and the writes answer
// 503 within their timeouts, the client's 10 s being far more than they take; when it answers
// again, so does the server.
TEST_F(PostgresRecovery, AStoppedDatabaseIsAnswered503InBoundedTime) {
    // Has to be set before the server is built from these settings.
    m_settings.dbTimeoutMs = 500;
    RunningServer server(m_settings, m_pack.pack, m_db);
    ASSERT_EQ(server.get("/health").status, 200);
    // SIGSTOP freezes the processes but leaves their sockets open, so no connection error arrives
    // and a timeout has to end the wait. A database that is shut down, as in the test above,
    // refuses connections instead.
    ASSERT_TRUE(m_pg->signalAll(SIGSTOP));
    // Asked twice because the second request meets whatever state the first timeout left, and has
    // to end as well.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(server.get("/health").status, 503);
    HttpReply id = server.get("/get.php?newuser=1&version=j&host=x");
    EXPECT_EQ(id.status, 503);
    EXPECT_EQ(id.retryAfter, "5");
    ASSERT_TRUE(m_pg->signalAll(SIGCONT));
    HttpReply health;
    // Recovery may take a few tries, so this polls up to 100 times with 100 ms between them, about
    // 10 s plus the time of the requests. Once /health answers 200, the writes below have to work
    // at the first attempt.
    for (int tries = 0; tries < 100 && health.status != 200; ++tries) {
        health = server.get("/health");
        if (health.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(health.status, 200) << health.body;
    id = server.get("/get.php?newuser=1&version=j&host=x");
    ASSERT_EQ(id.status, 200) << id.body;
    EXPECT_EQ(server.get(submit(id.body)).body, "OK\n");
}

}  // namespace
}  // namespace vessamire::server::testing
