// Sound in the real game binary: the level's mute icons, turns of real cogs,
// and the switch from the toolbar, the M key and the right-click item.
#include <gtest/gtest.h>

#include "progress/restart_harness.h"
#include "support/dump_query.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

std::string clickOn(const json& button) {
    return "click " + std::to_string(button["x"].get<double>() + 1) + " " + std::to_string(button["y"].get<double>() + 1) + "\n";
}

TEST(SoundScenario, StartingMutedShowsTheOverlayAndTurnsAreSilent) {
    Restarts game;
    game.put("audio", R"({"mute": true})");
    auto r = game.run("frames 5\ndump\nclick 60 50\nframes 5\ndump\nkey M\nframes 2\ndump\n", {"--level", "0"});
    ASSERT_EQ(r.dumps.size(), 3u) << r.stderrText;
    const json* overlay = buttonWithIcon(r.dumps[0], "AUDIO_MUTE");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ((*overlay)["visible"], true);
    EXPECT_EQ(r.dumps[0]["sound"]["mute"], true);
    EXPECT_EQ(r.dumps[0]["sound"]["musicPlaying"], false);

    // The cog turned, but no sound started.
    EXPECT_TRUE(r.dumps[1]["sound"]["rotateChannel"].is_null());
    EXPECT_EQ(r.dumps[1]["sound"]["v"], 0);

    // M unmutes: the overlay goes, and the music starts from its beginning.
    EXPECT_EQ((*buttonWithIcon(r.dumps[2], "AUDIO_MUTE"))["visible"], false);
    EXPECT_EQ(r.dumps[2]["sound"]["mute"], false);
    EXPECT_EQ(r.dumps[2]["sound"]["musicPlaying"], true);
    // A few frames into its 30-frame fade-in.
    EXPECT_GT(r.dumps[2]["sound"]["musicVolume"].get<double>(), 0);
    EXPECT_LT(r.dumps[2]["sound"]["musicVolume"].get<double>(), 0.2);
    EXPECT_EQ(game.disk("audio"), (json{{"mute", false}}));
}

TEST(SoundScenario, ACogTurnSwellsTheTurningSoundAndTheToolbarMutes) {
    Restarts game;
    auto first = game.run("frames 5\ndump\n", {"--level", "0"});
    ASSERT_EQ(first.dumps.size(), 1u) << first.stderrText;
    const json* mute = buttonWithIcon(first.last(), "AUDIO");
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ((*buttonWithIcon(first.last(), "AUDIO_MUTE"))["visible"], false);

    auto r = game.run("frames 5\nclick 60 50\nframes 10\ndump\n" + clickOn(*mute) + "frames 2\ndump\n",
                      {"--level", "0"});
    ASSERT_EQ(r.dumps.size(), 2u) << r.stderrText;
    const json& turning = r.dumps[0]["sound"];
    ASSERT_FALSE(turning["rotateChannel"].is_null());
    EXPECT_GT(turning["rotateChannel"].get<double>(), 0.5);
    EXPECT_GT(turning["v"].get<double>(), 1);

    const json& muted = r.dumps[1]["sound"];
    EXPECT_EQ(muted["mute"], true);
    EXPECT_EQ((*buttonWithIcon(r.dumps[1], "AUDIO_MUTE"))["visible"], true);
    EXPECT_EQ(muted["menuItem"], "Unmute");
    // The envelope that was running is left to run out.
    EXPECT_GT(muted["rotateChannel"].get<double>(), 0);
    EXPECT_EQ(game.disk("audio"), (json{{"mute", true}}));
}

TEST(SoundScenario, TouchLevelsHaveNoMuteIconsButTheMKeyStillWorks) {
    Restarts game;
    auto r = game.run("frames 5\nkey M\ndump\n", {"--level", "0", "--manufacturer", "Android"});
    ASSERT_EQ(r.dumps.size(), 1u) << r.stderrText;
    EXPECT_EQ(buttonWithIcon(r.last(), "AUDIO"), nullptr);
    EXPECT_EQ(buttonWithIcon(r.last(), "AUDIO_MUTE"), nullptr);
    EXPECT_EQ(r.last()["sound"]["mute"], true);
    EXPECT_TRUE(r.last()["sound"]["menuItem"].is_null());
}

// A held M sends repeated key-downs: the switch flips once for the press, never for the repeats,
// and the store is written once.
TEST(SoundScenario, HoldingMFlipsTheSwitchOnce) {
    Restarts game;
    auto r = game.run("frames 5\nkeydown M\nframes 1\ndump\nkeyrepeat M\nframes 1\nkeyrepeat M\nkeyrepeat M\n"
                      "frames 1\ndump\nkeyup M\nframes 1\nkey M\nframes 1\ndump\n",
                      {"--level", "0"});
    ASSERT_EQ(r.dumps.size(), 3u) << r.stderrText;
    EXPECT_EQ(r.dumps[0]["sound"]["mute"], true);
    EXPECT_EQ(r.dumps[1]["sound"]["mute"], true) << "a key repeat flipped the switch back";
    EXPECT_EQ((*buttonWithIcon(r.dumps[1], "AUDIO_MUTE"))["visible"], true);
    // A new press after the release flips it again.
    EXPECT_EQ(r.dumps[2]["sound"]["mute"], false);
    EXPECT_EQ(game.disk("audio"), (json{{"mute", false}}));
}

TEST(SoundScenario, TheMenuStartsTheMusicUnlessMuted) {
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "not muted");
        Restarts game;
        game.put("audio", muted ? R"({"mute": true})" : R"({"mute": false})");
        // Escape leaves the level for a new menu.
        auto r = game.run("frames 3\ndump\nkey Escape\nuntil scene Menu 120\ndump\nframes 40\ndump\n", {"--level", "0"});
        ASSERT_EQ(r.dumps.size(), 3u) << r.stderrText;
        EXPECT_EQ(r.dumps[0]["sound"]["musicPlaying"], false);
        const json& entered = r.dumps[1]["sound"];
        const json& later = r.dumps[2]["sound"];
        EXPECT_EQ(entered["musicPlaying"], !muted);
        EXPECT_EQ(later["musicPlaying"], !muted);
        if (muted) {
            EXPECT_EQ(later["musicVolume"], 0);
            const json* overlay = buttonWithIcon(r.dumps[2], "AUDIO_MUTE");
            ASSERT_NE(overlay, nullptr);
            EXPECT_EQ((*overlay)["visible"], true);
        } else {
            // Fading in from silence, full after 30 frames.
            EXPECT_LT(entered["musicVolume"].get<double>(), 0.5);
            EXPECT_DOUBLE_EQ(later["musicVolume"].get<double>(), 1);
        }
    }
}

TEST(SoundScenario, RightClickItemExistsOnlyOutsideTouchMode) {
    struct Case {
        std::vector<std::string> args;
        bool hasItem;
    };
    const Case cases[] = {
        {{}, true},
        {{"--load-address", "file:///home/player/vessamire.swf"}, true},
        {{"--manufacturer", "Apple iOS"}, false},
        {{"--manufacturer", "Android Linux"}, false},
        {{"--os", "QNX 8"}, false},
        // Touch mode from the load address comes before sound starts.
        {{"--load-address", "app:/vessamire.swf"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Restarts game;
        auto r = game.run("frames 3\nrightclick 10 10\ndump\n", c.args);
        ASSERT_EQ(r.dumps.size(), 1u) << r.stderrText;
        const json& s = r.last()["sound"];
        EXPECT_EQ(s["menuItem"], c.hasItem ? json("Mute") : json(nullptr));
        EXPECT_EQ(s["contextMenu"], c.hasItem ? json("Mute") : json(nullptr));
    }
}

}  // namespace
}  // namespace vessamire::testing
