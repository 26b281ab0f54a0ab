// The statistics client's network half on the headless host with scripted
// HTTP: what it asks for at start-up and in which order, how each reply is
// taken, the report queue across failures, the best counts, the alerts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "progress/logger.h"
#include "progress/secret.h"
#include "progress/solve.h"
#include "startup/dump.h"
#include "progress/stats_protocol.h"
#include "support/in_process_game.h"
#include "support/temp_dir.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

// Milliseconds in a day, 86,400,000. The host clock and the stored lastStatsDownload use the same
// unit, so ages are plain differences.
constexpr double kDay = 24.0 * 60 * 60 * 1000;
constexpr double kNow = 1800000000000.0;
// Ends in a slash because a request's address is this prefix with the query text joined straight
// on.
const std::string kDB = "http://stats.test/v/";

// Two levels whose cogs sit at the worked example's places; hearts keep them unsolved.
std::string levelBytes(int n) {
    // The heart's y is 36 for level 0 and 44 for level 1. That alone makes the bytes differ, so
    // each level has its own md5, the key under which its statistics, reports and best counts are
    // filed.
    return writeLevelData(std::vector<LevelCog>{{40, 40}, {56, 40}}, std::vector<LevelHeart>{{36, 36 + 8 * n, 1}});
}

// What one launch starts from. The setters return the object itself, so a test names just what
// differs from a first run with a server, without alerts, at kNow.
struct Start {
    std::optional<json> store;  // the game store on disk, or none (a first run)
    std::string statsUrl = kDB;
    // Empty means no alerts: Logger::alert then sends nothing.
    std::string alertUrl;
    // A web address here is what the id request gives as its host; with a file address or none,
    // the device is named instead.
    std::string loadAddress;
    double now = kNow;
    Start& on(json s) { store = std::move(s); return *this; }
    Start& server(std::string url) { statsUrl = std::move(url); return *this; }
    Start& alerts(std::string url) { alertUrl = std::move(url); return *this; }
    Start& from(std::string address) { loadAddress = std::move(address); return *this; }
    Start& at(double ms) { now = ms; return *this; }
};

// A test launches the game with start(), records solves with solve(), and plays the server by
// answering the oldest pending request with reply() or fail(). It then compares three views:
// memory() for the live store, disk() for the file, and statsDump() for the client's two queues
// and flags. The data directory outlives stop(), so one test can run several launches on the same
// store.
class StatsClient : public InProcessGame {
protected:
    // The order matters: the store file must exist before launch, and the addresses must be set
    // before init(), which makes the start-up requests. That is why s.init is false and init() is
    // called by hand at the end.
    void start(const Start& st) {
        // Without a store the file is left as it is, not removed. A test that wants a first run
        // after an earlier launch has to delete the file itself.
        if (st.store) writeFile(data.file("vessamire.json"), st.store->dump());
        Pack p;
        // The last argument is the level's built-in least click count, 3 here and 5 for level 1;
        // the best map tests start from these numbers.
        addLevel(p, levelBytes(0), 0, 3);
        addLevel(p, levelBytes(1), 0, 5);
        GameSetup s;
        s.pack = writePack(p);
        s.dataDir = data.path();
        s.manufacturer = "Maker";
        s.init = false;
        // The factory captures st by value, since makeHost is a member and outlives the temporary
        // Start that callers pass in.
        makeHost = [st](HostOptions o) {
            o.nowMs = st.now;
            o.os = "System";
            o.loadAddress = st.loadAddress;
            return std::make_unique<HeadlessHost>(o);
        };
        launch(s);
        Main::settings.statsUrl = st.statsUrl;
        Main::settings.alertUrl = st.alertUrl;
        game->setStageProperties();
        game->init();
    }
    // The test's own hold on the scene is let go before the base class takes the game down. Loops
    // over cases call this so that the next start() launches afresh.
    void stop() override {
        level.reset();
        InProcessGame::stop();
    }

    // Level n as the current scene, solved with these cog clicks; the solve is recorded.
    void solve(int n, std::vector<int> cogIndexes) {
        // Nothing is played: the clicked cogs are pushed straight onto the undo stack and the
        // click count is set to match, then makeSolve() reads the result. No frame runs here, so a
        // caller sees the queue just as recordSolve() left it.
        level = std::make_shared<Level>(n, "normal");
        game->switchNow(level);
        auto cogs = level->cogs();
        for (int i : cogIndexes) level->history.undoStack.push_back(cogs.at(i));
        level->history.clicks = static_cast<int>(cogIndexes.size());
        recordSolve(level->makeSolve());
    }

    // The queue has at most one request in flight, so a single entry here is its head; only an
    // alert can stand beside it.
    std::vector<std::string> pending() const { return host->pendingHttpUrls(); }
    // Answers the oldest request; the reply is taken between frames.
    void reply(const std::string& body) {
        ASSERT_TRUE(host->httpReply(body));
        frames();
    }
    // A failure with no status named. The queue stops on it and keeps the request; tests that need
    // a certain status call httpFail or httpAnswer themselves.
    void fail() {
        ASSERT_TRUE(host->httpFail());
        frames();
    }
    // The disk as it stands once the frame that asked for a flush has ended.
    json disk() const {
        // The host is checked because a test also reads the disk after stop(), to hand the file to
        // the next launch.
        if (host) host->writeFlushedStores();
        return json::parse(readFile(data.file("vessamire.json")));
    }
    // The live store, which can be ahead of the file: delivered reports leave it at once but leave
    // the disk only in batches.
    json memory() const { return Main::so->data; }
    // In the dump, queueA holds requests whose reply is used (the id and the download), and
    // httpQueue holds the reports. A request stays in its queue until it has been answered.
    json statsDump() const { return dump::state(*game)["stats"]; }

    // The device name is put together from the manufacturer and the os that start() sets, joined
    // by two hyphens.
    static std::string idUrl() { return kDB + stats::idQuery("Maker -- System"); }
    static std::string downloadUrl() { return kDB + stats::downloadQuery(); }
    std::string report(int n, int clicks, const std::string& cogs, const std::string& uid = "42") const {
        return stats::reportQuery(uid, md5Hex(levelBytes(n)), clicks, cogs);
    }
    // A player with an id and a fresh download: nothing is sent at start-up.
    static json knownPlayer(json extra = json::object()) {
        // The last download is one second old, far from due. Members of extra replace those of the
        // same name whole, so a test can pass its own stats or lastStatsDownload.
        json s = {{"uid", "42"}, {"lastStatsDownload", kNow - 1000}, {"stats", json::object()}};
        s.update(extra);
        return s;
    }

    TempDir data;
    std::shared_ptr<Level> level;
};

TEST_F(StatsClient, FirstRunAsksForAnIdThenDownloadsAndReportsWaitBehind) {
    start(Start());
    EXPECT_EQ(pending(), std::vector<std::string>{idUrl()});
    // Both start-up requests are queued at once, yet only the id request is in flight; it remains
    // at the head until its reply has been taken.
    EXPECT_EQ(statsDump()["queueA"], json::array({stats::idQuery("Maker -- System"), stats::downloadQuery()}));
    EXPECT_TRUE(statsDump()["uid"].is_null());

    reply("42");
    EXPECT_EQ(Logger::uid, "42");
    EXPECT_EQ(disk()["uid"], "42");  // an issued id is flushed at once
    EXPECT_EQ(pending(), std::vector<std::string>{downloadUrl()});

    // Solved while the download is in flight: queued behind it, and on disk at once.
    solve(0, {0, 1, 0});
    const std::string r = report(0, 3, "ADABCBCOBOBECOB");
    // Spelled out once in full, because report() builds its text with the same function as the
    // client and could not notice a change of format.
    EXPECT_EQ(r, "submit.php?uid=42&lvl=" + md5Hex(levelBytes(0)) + "&clicks=3&cogs=ADABCBCOBOBECOB&version=j");
    EXPECT_EQ(pending(), std::vector<std::string>{downloadUrl()});
    EXPECT_EQ(memory()["httpQueue"], json::array({r}));
    EXPECT_EQ(disk()["httpQueue"], json::array({r}));

    const json doc = {{md5Hex(levelBytes(0)), {{"3", 5}}}};
    // Read before reply(), which runs a frame: the download is stamped with the time its answer
    // came in.
    const double at = host->nowMs();
    reply(doc.dump());
    // The document takes the place of the local counts and is not added to them: the 3-click solve
    // just recorded does not turn the server's 5 into 6.
    EXPECT_EQ(Logger::clickStats, doc);
    EXPECT_EQ(memory()["stats"], doc);
    EXPECT_DOUBLE_EQ(memory()["lastStatsDownload"].get<double>(), at);
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + r});

    reply("OK");
    EXPECT_TRUE(pending().empty());
    EXPECT_FALSE(Logger::httpActive);
    EXPECT_EQ(memory()["httpQueue"], json::array());
    // The emptied queue is written out: a quit now does not send the report again.
    EXPECT_EQ(disk()["httpQueue"], json::array());
    // The whole dump is compared, so a member added to it has to be added here too. bestApplied is
    // false because the document carried no best map.
    EXPECT_EQ(statsDump(), (json{{"DB", kDB}, {"uid", "42"}, {"httpActive", false}, {"queueA", json::array()},
                                 {"httpQueue", json::array()}, {"lastStatsDownload", at}, {"bestApplied", false}}));
}

TEST_F(StatsClient, DownloadIsDueOnlyWhenTheLastOneIsMoreThanADayOld) {
    // The rule is now minus last, strictly more than a day. At exactly 86,400,000 ms nothing is
    // asked, one millisecond later it is. A last download in the future gives a negative age and
    // is not due, and a number stored as text still counts as a number.
    struct Case {
        const char* name;
        json last;  // lastStatsDownload, null for none
        bool download;
    } cases[] = {
        {"never downloaded", nullptr, true},
        {"a minute ago", kNow - 60000, false},
        {"exactly a day ago", kNow - kDay, false},
        {"a day and a millisecond ago", kNow - kDay - 1, true},
        {"clock set back before it", kNow + 3 * kDay, false},
        {"stored as text", "1", true},
    };
    for (const Case& c : cases) {
        // With an id in the store no id request is made, so whatever is pending can only be the
        // download.
        json store = {{"uid", "42"}};
        if (!c.last.is_null()) store["lastStatsDownload"] = c.last;
        start(Start().on(store));
        EXPECT_EQ(pending(), c.download ? std::vector<std::string>{downloadUrl()} : std::vector<std::string>{})
            << c.name;
        stop();
    }
}

TEST_F(StatsClient, ClockSetBackWaitsUntilItHasPassedTheLastDownloadByADay) {
    // The ages tried are minus three days, zero, one day, and one day and a millisecond; just the
    // last one is due. A clock set back therefore delays the download but does not block it for
    // good.
    const double last = kNow + 3 * kDay;
    struct Case {
        double now;
        bool download;
    } cases[] = {{kNow, false}, {last, false}, {last + kDay, false}, {last + kDay + 1, true}};
    for (const Case& c : cases) {
        start(Start().on({{"uid", "42"}, {"lastStatsDownload", last}}).at(c.now));
        EXPECT_EQ(pending().size(), c.download ? 1u : 0u) << c.now - last;
        stop();
    }
}

TEST_F(StatsClient, InvalidIdReplyLeavesThePlayerWithoutAnIdForTheRun) {
    // An id has to be a positive number within range: 4294967296 is 2 to the 32nd, one more than
    // an unsigned 32-bit number can hold.
    for (const char* bad : {"0", "not a number", "", "4294967296", "<html>502</html>"}) {
        // The download is marked as just made, so the id request is alone in queueA and what
        // remains there after the bad reply is easy to tell.
        start(Start().on({{"lastStatsDownload", kNow}}));
        ASSERT_EQ(pending(), std::vector<std::string>{idUrl()}) << bad;
        reply(bad);
        EXPECT_EQ(Logger::uid, "") << bad;
        EXPECT_FALSE(memory().contains("uid")) << bad;
        EXPECT_FALSE(disk().contains("uid")) << bad;
        // Stopped with the request still at the head.
        EXPECT_FALSE(Logger::httpActive) << bad;
        EXPECT_EQ(statsDump()["queueA"], json::array({stats::idQuery("Maker -- System")})) << bad;
        EXPECT_EQ(game->logTags().back(), "logger: UID not set") << bad;

        // Counted locally, never reported, nothing sent.
        solve(0, {1});
        EXPECT_EQ(Logger::clickStats[md5Hex(levelBytes(0))], (json{{"1", 1}})) << bad;
        EXPECT_EQ(disk()["stats"], Logger::clickStats) << bad;
        // A report carries the player's id, so a solve made without one is not queued for later;
        // it lives on in the local counts alone.
        EXPECT_EQ(memory()["httpQueue"], json::array()) << bad;
        EXPECT_TRUE(pending().empty()) << bad;
        stop();

        // The next start asks again.
        start(Start().on(disk()));
        EXPECT_EQ(pending(), std::vector<std::string>{idUrl()}) << bad;
        stop();
        std::filesystem::remove(data.file("vessamire.json"));
    }
}

TEST_F(StatsClient, InvalidDownloadChangesNothingAndStaysAtTheHead) {
    const json stored = {{"x", {{"2", 1}}}};
    // Some of these are valid JSON but not objects (an array, a number, a text), and they are
    // turned down just like text that does not parse.
    for (const char* bad : {"not json", "[1, 2]", "42", "\"text\"", "", "{\"a\": "}) {
        start(Start().on({{"uid", "42"}, {"stats", stored}, {"lastStatsDownload", 5}}));
        ASSERT_EQ(pending(), std::vector<std::string>{downloadUrl()}) << bad;
        reply(bad);
        EXPECT_EQ(Logger::clickStats, stored) << bad;
        EXPECT_EQ(memory()["stats"], stored) << bad;
        // The old stamp has to stay: a fresh one would hold back the next try for a day, though no
        // statistics had come.
        EXPECT_EQ(memory()["lastStatsDownload"], 5) << bad;
        EXPECT_FALSE(Logger::httpActive) << bad;
        EXPECT_EQ(statsDump()["queueA"], json::array({stats::downloadQuery()})) << bad;
        stop();
    }
}

TEST_F(StatsClient, FailureStopsTheQueueAndTheNextSolveRetriesTheOldHeadFirst) {
    // The cogs text is made up. The client sends a stored report as it stands and does not check
    // it against the level.
    const std::string old = report(1, 9, "AOLDCODE", "42");
    start(Start().on(knownPlayer({{"httpQueue", {old}}})));
    // Waiting reports go out only once this run solves a level.
    EXPECT_TRUE(pending().empty());

    solve(0, {0});
    const std::string first = report(0, 1, "ABABBOBOB");
    // The new solve sets the queue going, but reports leave in the order they were queued, so the
    // older one is sent and the new one waits behind it.
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + old});
    fail();
    EXPECT_FALSE(Logger::httpActive);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(memory()["httpQueue"], json::array({old, first}));
    frames(30);
    EXPECT_TRUE(pending().empty());  // no timer retries it

    solve(0, {1, 1});
    const std::string second = report(0, 2, "ACABBBECOB");
    EXPECT_EQ(disk()["httpQueue"], json::array({old, first, second}));
    // Each report goes out only after the one before it was answered, so the replies have to be
    // given one by one.
    for (const std::string& q : {old, first, second}) {
        ASSERT_EQ(pending(), std::vector<std::string>{kDB + q});
        reply("OK");
    }
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(memory()["httpQueue"], json::array());
}

TEST_F(StatsClient, ReportTheServerRefusesForGoodIsDroppedOthersWait) {
    // 400, 413, 414 and 431 find fault with the request itself, and sending it again would not
    // help. The others, and 0 for no HTTP answer, may pass, so the report is kept.
    struct Case {
        int status;
        bool dropped;
    } cases[] = {{400, true}, {413, true}, {414, true}, {431, true}, {0, false}, {404, false}, {429, false}, {500, false}, {503, false}};
    for (const Case& c : cases) {
        start(Start().on(knownPlayer()));
        solve(0, {0});
        solve(0, {1});
        const std::string a = report(0, 1, "ABABBOBOB"), b = report(0, 1, "ABABBECOB");
        ASSERT_EQ(pending(), std::vector<std::string>{kDB + a}) << c.status;
        ASSERT_TRUE(host->httpFail("HTTP " + std::to_string(c.status), c.status));
        frames();
        if (c.dropped) {
            // A dropped report does not stop the queue: the next one is already in flight a frame
            // later.
            EXPECT_EQ(pending(), std::vector<std::string>{kDB + b}) << c.status;
            EXPECT_EQ(memory()["httpQueue"], json::array({b})) << c.status;
        } else {
            EXPECT_TRUE(pending().empty()) << c.status;
            EXPECT_EQ(memory()["httpQueue"], json::array({a, b})) << c.status;
        }
        stop();
    }
    // Requests whose reply matters are never dropped.
    std::filesystem::remove(data.file("vessamire.json"));
    // The store file was removed just before, so this is a first run with the id request in flight
    // and the download behind it. After the 400 both are still queued, hence the 2.
    start(Start());
    ASSERT_TRUE(host->httpFail("HTTP 400", 400));
    frames();
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(statsDump()["queueA"].size(), 2u);
}

TEST_F(StatsClient, ABusyServerIsAskedAgainWhenItSaysAndTheQueueGoesOnByItself) {
    // The seconds column is the wait the client should take: the header's number, but at least 1,
    // and 30 when the header is missing or is no number.
    struct Case {
        int status;
        std::optional<std::string> retryAfter;
        int seconds;
    } cases[] = {{429, "2", 2}, {503, "1", 1}, {429, "0", 1}, {503, std::nullopt, 30}, {429, "soon", 30}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.status) + " " + c.retryAfter.value_or("(none)");
        start(Start().on(knownPlayer()));
        solve(0, {0});
        solve(0, {1});
        const std::string a = report(0, 1, "ABABBOBOB"), b = report(0, 1, "ABABBECOB");
        ASSERT_EQ(pending(), std::vector<std::string>{kDB + a}) << name;
        HttpResult busy{false, "", "HTTP " + std::to_string(c.status), c.status, {}};
        if (c.retryAfter) busy.addHeaderLine("Retry-After: " + *c.retryAfter);
        ASSERT_TRUE(host->httpAnswer(busy));
        frames();
        EXPECT_EQ(game->logTags().back(), "logger: HTTP " + std::to_string(c.status) + ", asked again in " +
                                              std::to_string(c.seconds) + " s")
            << name;
        // A solve meanwhile waits too; nothing goes out before the time is up.
        solve(0, {0, 1});
        // The wait is counted in frames, 60 to the second. For 2 seconds one frame has already run
        // above and 118 run here, 119 in all with nothing sent; the single frame after that is the
        // 120th and sends the report.
        frames(c.seconds * 60 - 2);
        EXPECT_TRUE(pending().empty()) << name;
        frames();
        EXPECT_EQ(pending(), std::vector<std::string>{kDB + a}) << name;
        reply("OK");
        EXPECT_EQ(pending(), std::vector<std::string>{kDB + b}) << name;
        reply("OK");
        // The code is read from the level's history because the scene is still the one from the
        // last solve, the one made during the wait.
        EXPECT_EQ(pending(), std::vector<std::string>{kDB + report(0, 2, level->history.solutionCode())}) << name;
        reply("OK");
        EXPECT_TRUE(pending().empty()) << name;
        EXPECT_EQ(disk()["httpQueue"], json::array()) << name;
        stop();
    }
}

// The counts traced: 150 old reports and one solve make 151. The 64th delivery writes the file,
// leaving 87. Ten more leave 77 in memory only, until the failure writes them. One more solve
// makes 78, and three deliveries and a busy answer leave 75.
TEST_F(StatsClient, DeliveredReportsLeaveTheDiskInBatchesAndWhenTheQueueStops) {
    json backlog = json::array();
    for (int i = 0; i < 150; ++i) backlog.push_back(report(1, i + 1, "AOLD" + std::to_string(i)));
    start(Start().on(knownPlayer({{"httpQueue", backlog}})));
    solve(0, {0});
    ASSERT_EQ(disk()["httpQueue"].size(), 151u);
    for (int i = 0; i < 63; ++i) reply("OK");
    EXPECT_EQ(disk()["httpQueue"].size(), 151u) << "one write for many deliveries";
    reply("OK");
    EXPECT_EQ(disk()["httpQueue"].size(), 87u);
    // Entries 0 to 63 are delivered, so entry 64 now leads: reports are taken off the front and
    // the rest keep their order.
    EXPECT_EQ(disk()["httpQueue"].front(), backlog[64]);
    for (int i = 0; i < 10; ++i) reply("OK");
    EXPECT_EQ(disk()["httpQueue"].size(), 87u);
    fail();
    EXPECT_EQ(disk()["httpQueue"], memory()["httpQueue"]) << "a stopped queue is written as it stands";
    EXPECT_EQ(disk()["httpQueue"].size(), 77u);
    solve(0, {1});
    for (int i = 0; i < 3; ++i) reply("OK");
    ASSERT_TRUE(host->httpAnswer(HttpResult{false, "", "HTTP 429", 429, {{"retry-after", "9"}}}));
    frames();
    EXPECT_EQ(disk()["httpQueue"].size(), 75u) << "and so is one that waits";
}

TEST_F(StatsClient, DownloadTooLargeOrOfAnotherShapeIsRefusedAndTheReportsGoOn) {
    const json stored = {{md5Hex(levelBytes(0)), {{"2", 1}}}};
    // 100 levels with 1000 click counts each come to about 1.29 million bytes of text, above the
    // limit of 1,048,576. Names and shape are right, so size is the only ground for refusal.
    json large = json::object();
    for (int level = 0; level < 100; ++level)
        for (int c = 1; c <= 1000; ++c) large[md5Hex(std::to_string(level))][std::to_string(c)] = 123456;
    const struct {
        const char* name;
        std::string reply;
        std::string why;
    } cases[] = {
        {"too large", large.dump(), std::to_string(large.dump().size()) + " bytes, more than 1048576"},
        {"not named by level hashes", json{{"levels", {{"3", 5}}}}.dump(), "a member is named by no level hash"},
        {"nested", json{{md5Hex(levelBytes(0)), {{"3", {{"4", 5}}}}}}.dump(), "nested deeper than a document"},
    };
    for (const auto& c : cases) {
        start(Start().on({{"uid", "42"}, {"stats", stored}, {"lastStatsDownload", 5}}));
        ASSERT_EQ(pending(), std::vector<std::string>{downloadUrl()}) << c.name;
        // Recorded while the download is in flight, to show that a refusal keeps the local counts
        // as they are now: the stored 2-click solve and this 1-click one.
        solve(0, {0});
        reply(c.reply);
        EXPECT_EQ(game->logTags().back(), "logger: statistics refused (" + c.why + "); the previous ones are kept")
            << c.name;
        EXPECT_EQ(Logger::clickStats, (json{{md5Hex(levelBytes(0)), {{"1", 1}, {"2", 1}}}})) << c.name;
        EXPECT_EQ(memory()["lastStatsDownload"], 5) << c.name;
        // Here the request is taken off the queue and the report behind it goes out, whereas a
        // reply that is no JSON object leaves the request at the head and stops the queue.
        EXPECT_TRUE(statsDump()["queueA"].empty()) << c.name;
        EXPECT_EQ(pending(), std::vector<std::string>{kDB + report(0, 1, "ABABBOBOB")}) << c.name;
        stop();
    }
}

TEST_F(StatsClient, StoredDocumentLargerThanOneCanBeIsDroppedAndDownloadedAgain) {
    json large = json::object();
    for (int level = 0; level < 100; ++level)
        for (int c = 1; c <= 1000; ++c) large[md5Hex(std::to_string(level))][std::to_string(c)] = 123456;
    // knownPlayer's last download is a second old, so the date alone would ask for nothing; the
    // request below comes from the dropped document.
    start(Start().on(knownPlayer({{"stats", large}})));
    EXPECT_EQ(game->logTags().back(), "logger: the stored statistics are " + std::to_string(large.dump().size()) +
                                          " bytes, more than 1048576; dropped until the next download");
    EXPECT_FALSE(memory().contains("stats"));
    // With the stored document gone, the counts fall back to those built into the program.
    EXPECT_EQ(Logger::clickStats, json::parse(Logger::STATS()));
    EXPECT_EQ(pending(), std::vector<std::string>{downloadUrl()}) << "though the last download is a second old";
}

// A server whose database lost the player's id would otherwise refuse every
// later solve of that player too.
TEST_F(StatsClient, PlayerTheServerDoesNotKnowGetsANewId) {
    start(Start().on(knownPlayer()));
    solve(0, {0});
    solve(0, {1});
    const std::string b = report(0, 1, "ABABBECOB");
    // This is a successful answer whose text says no, so the report is done with and not sent
    // again. The id is forgotten in memory and on disk, and a new one is asked for.
    reply("rejected: unknown player\n");
    EXPECT_EQ(pending(), std::vector<std::string>{idUrl()}) << "the id request goes ahead of the waiting report";
    EXPECT_FALSE(disk().contains("uid"));
    EXPECT_TRUE(Logger::uid.empty());
    reply("77\n");
    EXPECT_EQ(disk()["uid"], "77");
    // The report queued under the old id is answered the same way; it is no
    // news about the new id, which stays.
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + b});
    // This report was sent under 42 while the player is now 77. Taking the rejection as news about
    // the current id would throw away the new one and ask for yet another.
    reply("rejected: unknown player\n");
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(Logger::uid, "77");
    solve(0, {0});
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + report(0, 1, "ABABBOBOB", "77")});
    // Any other rejection leaves the id alone.
    reply("rejected: too few clicks\n");
    EXPECT_EQ(Logger::uid, "77");
    EXPECT_TRUE(pending().empty());
}

TEST_F(StatsClient, RequestsWithRepliesGoAheadOfWaitingReports) {
    start(Start().on(knownPlayer()));
    solve(0, {0});
    solve(0, {1});
    const std::string a = report(0, 1, "ABABBOBOB"), b = report(0, 1, "ABABBECOB");
    ASSERT_EQ(pending(), std::vector<std::string>{kDB + a});
    // A request with a reply to process arrives while a report is in flight.
    Logger::getScores();
    // The download has priority over waiting reports, but it does not interrupt or join the one in
    // flight.
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + a});
    reply("OK");
    EXPECT_EQ(pending(), std::vector<std::string>{downloadUrl()});
    // An empty object is a valid document, so the queue moves on to the second report.
    reply("{}");
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + b});
    reply("OK");
    EXPECT_TRUE(pending().empty());
}

TEST_F(StatsClient, BestMapReplacesTheBuiltInCountsFromTheNextLevelOn) {
    const std::string h0 = md5Hex(levelBytes(0)), h1 = md5Hex(levelBytes(1));
    // The expected counts start from 3 and 5. A number, or a text that holds one, replaces the
    // count, zero included; anything else leaves it, and so does a hash that belongs to no level
    // of the pack.
    struct Case {
        const char* name;
        json best;  // the best map in the download
        int level0, level1;
    } cases[] = {
        {"raised and lowered", {{h0, 7}, {h1, 2}}, 7, 2},
        {"as text", {{h0, "4"}}, 4, 5},
        {"zero", {{h0, 0}, {h1, "0"}}, 0, 0},
        {"no number", {{h0, "many"}, {h1, nullptr}}, 3, 5},
        {"other levels only", {{"ffffffffffffffffffffffffffffffff", 1}}, 3, 5},
    };
    for (const Case& c : cases) {
        start(Start().on({{"uid", "42"}}));
        solve(0, {});  // a scene built before the download keeps its count
        ASSERT_EQ(pending(), std::vector<std::string>{downloadUrl()}) << c.name;
        reply(json{{"best", c.best}}.dump());
        EXPECT_TRUE(statsDump()["bestApplied"]) << c.name;
        const auto& counts = Level::levelPacks["normal"].minClicksArray;
        EXPECT_EQ(counts, (std::vector<int32_t>{c.level0, c.level1})) << c.name;
        EXPECT_EQ(level->minClicks, 3) << c.name;
        // A level takes its count from the pack when it is built, so the new scene has the
        // downloaded one while the scene above still has 3.
        EXPECT_EQ(std::make_shared<Level>(1, "normal")->minClicks, c.level1) << c.name;
        stop();
    }
    // A stored document's best map applies at start-up; without one nothing changes.
    start(Start().on(knownPlayer({{"stats", {{"best", {{h1, 11}}}}}})));
    // Level 0 is not in the stored map and keeps its 3; no download is needed for level 1 to get
    // 11.
    EXPECT_EQ(Level::levelPacks["normal"].minClicksArray, (std::vector<int32_t>{3, 11}));
    stop();
    start(Start().on(knownPlayer({{"stats", {{h1, {{"1", 1}}}}}})));
    EXPECT_EQ(Level::levelPacks["normal"].minClicksArray, (std::vector<int32_t>{3, 5}));
    EXPECT_FALSE(statsDump()["bestApplied"]);
}

TEST_F(StatsClient, WithoutAServerNothingIsSentAndNothingIsLogged) {
    start(Start().server(""));
    solve(0, {0, 1});
    EXPECT_TRUE(pending().empty());
    EXPECT_TRUE(game->logTags().empty());
    EXPECT_EQ(Logger::clickStats[md5Hex(levelBytes(0))], (json{{"2", 1}}));
    EXPECT_EQ(memory()["httpQueue"], json::array());
    stop();

    // An id from an earlier run with a server: its reports wait for one.
    start(Start().on(knownPlayer({{"lastStatsDownload", 0}})).server(""));
    solve(0, {0});
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(disk()["httpQueue"], json::array({report(0, 1, "ABABBOBOB")}));
    EXPECT_TRUE(game->logTags().empty());
}

TEST_F(StatsClient, IdRequestNamesTheWebAddressOrTheDevice) {
    start(Start().from("https://games.example/play?v=2"));
    // The address is escaped to fit in a query: the colon, question mark and equals sign are
    // encoded, the slashes stay.
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + "get.php?newuser=1&version=j&host=https%3A//games.example/play%3Fv%3D2"});
    stop();
    // The store is not reset between the two launches. The first id request was never answered, so
    // there is no id on disk and this launch asks again.
    start(Start().from("file:///home/me/vessamire.html"));
    EXPECT_EQ(pending(), std::vector<std::string>{kDB + "get.php?newuser=1&version=j&host=Maker%20--%20System"});
}

TEST_F(StatsClient, AlertGoesBesideTheQueueAndItsFailureIsIgnored) {
    const std::string message = "Completed normal level 0 (" + md5Hex(levelBytes(0)) + ") in 1 clicks (prev best: 3)";
    const std::string alertUrl = "https://site.test/include/alert.php" + stats::alertQuery(message, Secret::SALT);
    start(Start().on(knownPlayer()).alerts("https://site.test"));
    solve(0, {0});
    Logger::alert(message);
    // Two requests at once: the alert does not go through the queue, so it neither waits for the
    // report nor holds it up.
    EXPECT_EQ(pending(), (std::vector<std::string>{kDB + report(0, 1, "ABABBOBOB"), alertUrl}));
    // The expected text in full: the message is escaped for the query, while the hash is the md5
    // of the unescaped message followed by the salt.
    EXPECT_EQ(alertUrl, "https://site.test/include/alert.php?message=Completed%20normal%20level%200%20%28" +
                            md5Hex(levelBytes(0)) + "%29%20in%201%20clicks%20%28prev%20best%3A%203%29&hash=" +
                            md5Hex(message + Secret::SALT));
    // This answers the report, the older of the two, and leaves the alert pending for the failure
    // below.
    reply("OK");
    ASSERT_EQ(pending(), std::vector<std::string>{alertUrl});
    // Counted before the failure, so that the comparison shows the failed alert added no line to
    // the log.
    const size_t logged = game->logTags().size();
    fail();
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(game->logTags().size(), logged);
    EXPECT_EQ(memory()["httpQueue"], json::array());
    stop();

    // Without an alert address nothing is sent.
    start(Start().on(knownPlayer()));
    Logger::alert(message);
    EXPECT_TRUE(pending().empty());
}

}  // namespace
}  // namespace vessamire::testing
