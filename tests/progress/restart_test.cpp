// What reaches the disk, and what a restart finds there: the game store's
// defaults, the mute switch, values of every type, damaged and unwritable stores.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "restart_harness.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

// JSON's own kinds: a whole number is one kind however the parser holds it,
// but 2.0 stays a fraction.
std::string kindOf(const json& v) {
    if (v.is_number_integer()) return "integer";
    return v.type_name();
}

TEST(Restart, FirstRunHasDefaultsInMemoryAndWritesNothing) {
    Restarts game;
    auto r = game.run("frames 10\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u) << r.stderrText;
    const json& so = r.last()["stores"]["vessamire"];
    EXPECT_EQ(so["levels"], json::object());
    EXPECT_EQ(so["totalScore"], 0);
    EXPECT_EQ(so["httpQueue"], json::array());
    for (const char* key : {"uid", "stats", "lastStatsDownload", "lastPlayed", "scoreSubmitted"})
        EXPECT_FALSE(so.contains(key)) << key;
    EXPECT_EQ(r.last()["sound"]["mute"], false);
    EXPECT_TRUE(game.files().empty());
}

TEST(Restart, MuteIsWrittenAtOnceAndRememberedNextTime) {
    Restarts game;
    auto first = game.run("frames 5\nkey M\ndump\n");
    ASSERT_EQ(first.dumps.size(), 1u);
    EXPECT_EQ(first.last()["sound"]["mute"], true);
    EXPECT_EQ(game.disk("audio"), (json{{"mute", true}}));
    // The sound store's flush does not take the game store with it.
    EXPECT_FALSE(game.exists("vessamire"));

    auto second = game.run("frames 5\nfocus off\nfocus on\nframes 40\ndump\n");
    ASSERT_EQ(second.dumps.size(), 1u);
    const json& s = second.last()["sound"];
    EXPECT_EQ(s["mute"], true);
    EXPECT_EQ(s["musicPlaying"], false);
    EXPECT_TRUE(s["rotateChannel"].is_null());

    auto third = game.run("frames 5\nkey M\nframes 30\ndump\n");
    ASSERT_EQ(third.dumps.size(), 1u);
    EXPECT_EQ(third.last()["sound"]["mute"], false);
    EXPECT_EQ(third.last()["sound"]["musicPlaying"], true);
    EXPECT_DOUBLE_EQ(third.last()["sound"]["musicVolume"].get<double>(), 1);
    EXPECT_EQ(game.disk("audio"), (json{{"mute", false}}));
}

TEST(Restart, RightClickItemMutesAndIsRemembered) {
    Restarts game;
    auto r = game.run("frames 5\nrightclick 10 10\ndump\nclick 12 12\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["sound"]["contextMenu"], "Mute");
    EXPECT_EQ(r.dumps[1]["sound"]["contextMenu"], nullptr);
    EXPECT_EQ(r.dumps[1]["sound"]["mute"], true);
    auto next = game.run("dump\n");
    ASSERT_EQ(next.dumps.size(), 1u);
    EXPECT_EQ(next.last()["sound"]["menuItem"], "Unmute");
}

TEST(Restart, EveryTypeComesBackWithItsType) {
    Restarts game;
    // Keys the game does not know ride along in the sound store through its flush.
    const json seeded = json::parse(R"({
        "mute": false,
        "yes": true, "no": false,
        "int": 42, "negative": -7, "zero": 0, "big": 9007199254740993,
        "float": 0.1, "wholeFloat": 2.0, "tiny": 1e-300,
        "text": "héllo \"quoted\" \\ \n tab\t", "empty": "",
        "array": [1, "x", null, [true, {"k": 2.5}]], "emptyArray": [],
        "object": {"k": {"n": null, "deep": [{}]}}, "emptyObject": {},
        "null": null
    })");
    game.put("audio", seeded.dump());
    game.run("key M\n");
    json back = game.disk("audio");
    EXPECT_EQ(back["mute"], true);
    json expected = seeded;
    expected["mute"] = true;
    EXPECT_EQ(back, expected);
    // Equality treats 2 and 2.0 alike; the kinds must match too.
    std::function<void(const json&, const json&, const std::string&)> sameKinds =
        [&](const json& a, const json& b, const std::string& where) {
            ASSERT_EQ(kindOf(a), kindOf(b)) << where;
            if (a.is_object())
                for (auto& [k, v] : a.items()) sameKinds(v, b.at(k), where + "." + k);
            if (a.is_array())
                for (size_t i = 0; i < a.size(); ++i) sameKinds(a[i], b[i], where + "[" + std::to_string(i) + "]");
        };
    sameKinds(expected, back, "audio");
    EXPECT_FALSE(back.contains("missing"));

    // And the next run reads them back as they are.
    auto r = game.run("dump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    sameKinds(expected, r.last()["stores"]["audio"], "dump");
}

TEST(Restart, DamagedSoundStoreIsKeptAsideAndTheGameRunsOn) {
    Restarts game;
    const std::string damaged = "{\"mute\": tru";
    game.put("audio", damaged);
    auto r = game.run("dump\nkey M\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["sound"]["mute"], false);
    EXPECT_EQ(r.dumps[1]["sound"]["mute"], true);
    EXPECT_NE(r.stderrText.find("store audio"), std::string::npos) << r.stderrText;
    auto aside = game.filesStartingWith("audio.json.damaged");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(game.files()[aside[0]], damaged);
    EXPECT_EQ(game.disk("audio"), (json{{"mute", true}}));

    // Another run neither touches the copy nor forgets the new switch.
    auto again = game.run("dump\n");
    ASSERT_EQ(again.dumps.size(), 1u);
    EXPECT_EQ(again.last()["sound"]["mute"], true);
    EXPECT_EQ(game.filesStartingWith("audio.json.damaged"), aside);
    EXPECT_EQ(game.files()[aside[0]], damaged);
}

// One number too large for a double, even under a key the game does not know,
// once moved the whole file aside and the player started with no progress.
TEST(Restart, OutOfRangeNumberCostsNoProgress) {
    Restarts game;
    const json record = {{"completed", true}, {"leastClicks", 4}};
    game.put("vessamire", "{\"levels\": {\"abc\": " + record.dump() + "}, \"totalScore\": 25, \"odd\": [1e400, -1e999]}");
    auto r = game.run("frames 2\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    const json& so = r.last()["stores"]["vessamire"];
    EXPECT_EQ(so["levels"]["abc"], record);
    EXPECT_EQ(so["totalScore"], 25);
    EXPECT_TRUE(game.filesStartingWith("vessamire.json.damaged").empty());
    EXPECT_EQ(r.stderrText.find("store vessamire"), std::string::npos) << r.stderrText;
}

TEST(Restart, DamagedGameStoreStartsWithDefaultsAndIsKeptAside) {
    const std::string kinds[] = {"not json at all", "[1, 2, 3]", "\"text\"", std::string("{\"levels\": {\0", 13)};
    for (const auto& damaged : kinds) {
        SCOPED_TRACE(damaged);
        Restarts game;
        game.put("vessamire", damaged);
        auto r = game.run("frames 5\ndump\nkey M\ndump\n");
        ASSERT_EQ(r.dumps.size(), 2u);
        EXPECT_EQ(r.dumps[0]["stores"]["vessamire"],
                  (json{{"levels", json::object()}, {"totalScore", 0}, {"httpQueue", json::array()}}));
        auto aside = game.filesStartingWith("vessamire.json.damaged");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(game.files()[aside[0]], damaged);
        EXPECT_FALSE(game.exists("vessamire"));
    }
}

TEST(Restart, UnwritableSoundStoreRunsOnMemoryAndKeepsTheDisk) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    Restarts game;
    const std::string before = "{\"mute\": false, \"kept\": [1, 2]}";
    game.put("audio", before);
    // No new file can be made beside the store, so no write can start.
    const std::string data = std::filesystem::path(game.path("audio")).parent_path().string();
    ::chmod(data.c_str(), 0555);
    auto r = game.run("key M\ndump\nkey M\nkey M\nframes 2\ndump\n");
    ::chmod(data.c_str(), 0755);
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["sound"]["mute"], true);
    EXPECT_EQ(r.dumps[1]["sound"]["mute"], true);
    EXPECT_EQ(r.dumps[1]["stores"]["audio"]["kept"], json::array({1, 2}));
    EXPECT_NE(r.stderrText.find("flush failed"), std::string::npos) << r.stderrText;
    EXPECT_EQ(game.raw("audio"), before);

    // What was on disk is what the next run gets.
    auto next = game.run("dump\n");
    ASSERT_EQ(next.dumps.size(), 1u);
    EXPECT_EQ(next.last()["sound"]["mute"], false);
}

TEST(Restart, StoresThatAreNotFilesHoldNothingUpAndAreLeftAlone) {
    Restarts game;
    // A FIFO once hung the game before its window; a link to /dev/zero ate memory.
    ASSERT_EQ(::mkfifo(game.path("vessamire").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", game.path("audio"));
    auto r = game.run("frames 5\ndump\nkey M\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["stores"]["vessamire"],
              (json{{"levels", json::object()}, {"totalScore", 0}, {"httpQueue", json::array()}}));
    EXPECT_EQ(r.dumps[1]["sound"]["mute"], true);
    EXPECT_NE(r.stderrText.find("not a regular file"), std::string::npos) << r.stderrText;
    EXPECT_EQ(std::filesystem::symlink_status(game.path("vessamire")).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::read_symlink(game.path("audio")), "/dev/zero");
    EXPECT_TRUE(game.filesStartingWith("vessamire.json.damaged").empty());
}

TEST(Restart, DataDirectoryThatIsAFileLeavesTheGameOnMemory) {
    Restarts game;
    const std::string notADir = game.dir() + "/plain-file";
    writeFile(notADir, "mine");
    auto r = game.run("frames 5\nkey M\ndump\n", {"--data-dir", notADir});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.last()["sound"]["mute"], true);
    EXPECT_EQ(readFile(notADir), "mine");
}

TEST(Restart, SolveWritesTheRecordAndTheNextRunFindsIt) {
    Restarts game;
    const std::string hash = game.pack().md5.at(0);
    // The board is centred: on the 120 by 100 screen its cog at (48, 48) is at (60, 50).
    auto r = game.run("frames 5\nclick 60 50\nframes 60\ndump\n", {"--level", "0"});
    ASSERT_EQ(r.dumps.size(), 1u) << r.stderrText;
    const json record = {{"completed", true}, {"leastClicks", 1}};
    EXPECT_EQ(r.last()["stores"]["vessamire"]["levels"][hash], record);
    ASSERT_TRUE(game.exists("vessamire"));
    json disk = game.disk("vessamire");
    EXPECT_EQ(disk["levels"], (json{{hash, record}}));
    // Set when the level opened, it went to disk with the record.
    EXPECT_EQ(disk["lastPlayed"], hash);
    EXPECT_EQ(disk["httpQueue"], json::array());
    // The sound store had no reason to be written.
    EXPECT_FALSE(game.exists("audio"));

    auto next = game.run("frames 5\ndump\n");
    ASSERT_EQ(next.dumps.size(), 1u);
    EXPECT_EQ(next.last()["stores"]["vessamire"]["levels"], (json{{hash, record}}));

    // A mute toggle afterwards leaves the game store's file as it was.
    const std::string before = game.raw("vessamire");
    game.run("frames 5\nkey M\n");
    EXPECT_EQ(game.raw("vessamire"), before);
    EXPECT_EQ(game.disk("audio"), (json{{"mute", true}}));
}

// Two levels, so that the panel of the first has a next level to resume.
Pack twoLevelPack() {
    Pack p = oneClickPack();
    const LevelCog cogs[] = {{48, 48}};
    const LevelHeart hearts[] = {{52, 52, 3}};
    addLevel(p, writeLevelData(cogs, hearts), 0, 1);
    return p;
}

TEST(Restart, ASolveFlushesItsRecordAndHistogramAndThePanelOnlyARisenTotal) {
    Restarts game(twoLevelPack());
    const std::string first = game.pack().md5.at(0), second = game.pack().md5.at(1);
    const std::string solve = "frames 5\nclick 60 50\nframes 20\n";

    // Quit soon after the win: the record and the histogram are on disk, the panel never came.
    game.run(solve, {"--level", "0"});
    json disk = game.disk("vessamire");
    EXPECT_EQ(disk["levels"][first], (json{{"completed", true}, {"leastClicks", 1}}));
    EXPECT_EQ(disk["stats"], (json{{first, {{"1", 1}}}}));
    EXPECT_EQ(disk["totalScore"], 0);
    EXPECT_EQ(disk["lastPlayed"], first);

    // The same count again, on to the panel: the histogram is flushed at the win, but
    // the score did not rise, so the next level to resume stays in memory only.
    auto r = game.run(solve + "frames 230\ndump\n", {"--level", "0"});
    ASSERT_FALSE(r.last()["panel"].is_null());
    EXPECT_EQ(r.last()["panel"]["score"]["text"], "Score: 25 (your best)\nTotal score: 0");
    EXPECT_EQ(r.last()["stores"]["vessamire"]["lastPlayed"], second);
    disk = game.disk("vessamire");
    EXPECT_EQ(disk["stats"], (json{{first, {{"1", 2}}}}));
    EXPECT_EQ(disk["totalScore"], 0);
    EXPECT_EQ(disk["lastPlayed"], first);

    // A first completion raises the total: the panel flushes it, and the next level with it.
    game.run(solve + "frames 230\n", {"--level", "1"});
    disk = game.disk("vessamire");
    EXPECT_EQ(disk["totalScore"], 25);
    EXPECT_EQ(disk["stats"], (json{{first, {{"1", 2}}}, {second, {{"1", 1}}}}));
    EXPECT_FALSE(disk.contains("lastPlayed"));  // the pack's last level leaves nothing to resume
    auto next = game.run("frames 5\ndump\n");
    EXPECT_EQ(next.last()["stores"]["vessamire"]["totalScore"], 25);
}

}  // namespace
}  // namespace vessamire::testing
