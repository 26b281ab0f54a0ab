// A game played on the desktop host with --record (SDL's dummy video driver, real SDL events
// pushed into its queue) replays under the headless host to the very same state.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_host.h"
#include "leveldata/level_code.h"
#include "leveldata/level_data.h"
#include "leveldata/level_source.h"
#include "platform/sdl/script_recorder.h"
#include "startup/dump.h"
#include "startup/main.h"
#include "startup/preloader.h"
#include "support/run_game.h"
#include "support/sdl_events.h"
#include "support/temp_dir.h"

namespace vessamire::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Recorded {
    std::string script;
    json state;  // the game's dump when the window closed
};

class RecordReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::create_directories(dir.file("data"));
        // Progress from an earlier game: the replay must start from it too.
        writeFile(dir.file("data/audio.json"), R"({"mute": true})");
    }

    // Plays `play` (pushing events, running frames) on level 1 of the shipped pack, or on the
    // level of `code`, in a 480x400 window, recording to script.txt.
    template <class Play>
    Recorded record(Play play, const std::string& code = "") {
        HostOptions o;
        o.windowWidth = 480;
        o.windowHeight = 400;
        o.dataDir = dir.file("data");
        o.recordFile = dir.file("script.txt");
        if (code.empty()) o.level = 1;
        o.code = code;
        Recorded r;
        {
            Main::settings = GameSettings{};
            if (o.level) Main::settings.startLevel = *o.level;
            Main::settings.levelCode = code;
            SdlHost host(o, [](const std::string&) {});
            std::unique_ptr<Main> game;
            Preloader preloader(host);
            while (!game) game.reset(static_cast<Main*>(preloader.frame().release()));
            play(*game);
            r.state = dump::state(*game);
            game->switchNow(nullptr);
            game.reset();
        }
        Main::settings = GameSettings{};
        r.script = readFile(dir.file("script.txt"));
        return r;
    }

    // Replays the recording with the binary, as its header says, on a copy of the saves.
    json replay(const Recorded& r) {
        std::vector<json> d = replayDumps(r.script + "dump\n");
        if (d.size() != 1) {
            ADD_FAILURE() << "no dump from the replay";
            return {};
        }
        return d[0];
    }

    // The dumps of `script` (a recording with dump lines put in) run as the recording's header
    // says, each without the headless host's own report: the game's state is the rest.
    std::vector<json> replayDumps(const std::string& script) {
        const std::string marker = "--data-dir DIR ";
        const size_t at = script.find(marker);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no replay command in the header:\n" << script;
            return {};
        }
        const size_t from = at + marker.size();
        std::vector<std::string> args{"--data-dir", dir.file("replay-data")};
        std::istringstream words(script.substr(from, script.find('\n', from) - from));
        for (std::string w; words >> w;) args.push_back(w.front() == '\'' ? w.substr(1, w.size() - 2) : w);
        fs::remove_all(dir.file("replay-data"));
        fs::copy(dir.file("script.txt.data"), dir.file("replay-data"), fs::copy_options::recursive);
        auto run = runGame(args, script);
        EXPECT_EQ(run.exitCode, 0) << run.stderrText;
        for (json& d : run.dumps) d.erase("host");
        return run.dumps;
    }

    static void frames(Main& game, int n) {
        for (int i = 0; i < n; ++i) game.frame();
    }
    // The pointer moves to a window pixel and clicks there, a frame between each event.
    static void clickAt(Main& game, int x, int y, int framesAfter) {
        motion(x, y);
        frames(game, 1);
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
        frames(game, 1);
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y);
        frames(game, framesAfter);
    }

    TempDir dir;
};

TEST_F(RecordReplay, AGameOfClicksKeysAndTouchesReplaysToTheSameState) {
    auto r = record([](Main& game) {
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);  // the window comes up
        frames(game, 3);
        // Window pixels at scale 4: the story goes with a key, the pointer wanders, cogs are
        // clicked, M is held (one flip), a turn is undone and redone, focus comes and goes.
        motion(240, 200);
        frames(game, 2);
        key(SDL_KEYDOWN, SDLK_SPACE);
        key(SDL_KEYUP, SDLK_SPACE);
        frames(game, 5);
        for (auto [x, y] : {std::pair{240, 168}, {240, 168}, {250, 170}}) clickAt(game, x, y, 7);
        key(SDL_KEYDOWN, SDLK_m);
        frames(game, 1);
        key(SDL_KEYDOWN, SDLK_m, KMOD_NONE, 1);
        key(SDL_KEYDOWN, SDLK_m, KMOD_NONE, 1);
        frames(game, 1);
        key(SDL_KEYUP, SDLK_m);
        frames(game, 20);
        key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
        key(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL);
        frames(game, 1);
        key(SDL_KEYUP, SDLK_z, KMOD_LCTRL);
        key(SDL_KEYUP, SDLK_LCTRL);
        frames(game, 12);
        key(SDL_KEYDOWN, SDLK_y, KMOD_LSHIFT);
        key(SDL_KEYUP, SDLK_y, KMOD_LSHIFT);
        frames(game, 3);
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        frames(game, 10);
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        frames(game, 4);
        finger(SDL_FINGERDOWN, 3, 0.3f, 0.48f);
        frames(game, 1);
        finger(SDL_FINGERMOTION, 3, 0.31f, 0.49f);
        finger(SDL_FINGERUP, 3, 0.31f, 0.49f);
        frames(game, 30);
    });
    // What the recording holds, in the script's own words.
    for (const char* line : {"\nmove 60 50\n", "\nkeydown Space\n", "\npress\n", "\nrelease\n", "\nkeyrepeat M\n",
                             "\nkeydown ctrl+Z\n", "\nkeydown shift+Y\n", "\nfocus off\n", "\ntouch down ",
                             "\ntouch up\n"})
        EXPECT_NE(r.script.find(line), std::string::npos) << line << " not in\n" << r.script;
    ASSERT_GT(r.state["level"]["clicks"].get<int>(), 0) << "the clicks missed the cogs";

    json replayed = replay(r);
    EXPECT_EQ(replayed, r.state) << r.script;
}

TEST_F(RecordReplay, AFrameWithoutEventsIsCountedAndTheFramesAfterTheLastEventToo) {
    auto r = record([](Main& game) {
        frames(game, 4);
        motion(100, 100);
        frames(game, 9);
    });
    EXPECT_NE(r.script.find("frames 4\nmove 25 25\nframes 9\n"), std::string::npos) << r.script;
    EXPECT_EQ(replay(r), r.state);
}

// A bench board (level data) and the clicks of its recorded solution, in board pixels.
struct DeepBoard {
    std::string data;
    std::vector<std::pair<int, int>> solution;
};

DeepBoard deepBoard(const std::string& name) {
    const std::string text = readFile(std::string(VESSAMIRE_DEEP_LEVELS) + "/" + name);
    const LevelSource s = parseLevelSource(text, name);
    DeepBoard b{writeLevelData(s.cogs, s.hearts), {}};
    const std::string mark = "# One thread's solution: ";
    const size_t line = text.find(mark);
    int x = 0, y = 0, used = 0;
    if (line != std::string::npos)
        for (const char* at = text.c_str() + line + mark.size(); std::sscanf(at, " (%d, %d)%n", &x, &y, &used) == 2; at += used)
            b.solution.push_back({x, y});
    return b;
}

// The recording with a dump where the harmless `keyup F9` marks the moment to look.
std::string dumpAtMark(const std::string& script) {
    std::string s = script;
    const size_t at = s.find("\nkeyup F9\n");
    if (at != std::string::npos) s.insert(at + 1, "dump\n");
    return s;
}

bool panelSays(const json& d, const std::string& words) {
    return d.contains("panel") && d["panel"].is_object() && d["panel"]["result"]["lines"].dump().find(words) != std::string::npos;
}

// A code level is proven as it opens, so when the game heard the proof is part of the game.
// Solved once while its proof runs (the panel knows no best), then again once the proof is in
// (the panel shows it): the replay shows both panels, and ends, as the recorded game did. Before
// the proof's news was recorded, the replay ran the recorded wait far faster than the recorded
// game and came to the second solve without the proof.
TEST_F(RecordReplay, ACodeLevelShowsItsProofWhereTheRecordedGameDid) {
    const DeepBoard board = deepBoard("deep-21-0.level");
    ASSERT_EQ(board.solution.size(), 19u);
    json firstPanel;
    // A point of the cog's 16-pixel box in no other cog's box: overlapping cogs turn together
    // where their boxes meet.
    auto alone = [&](int x, int y) {
        std::pair<int, int> best{x, y};
        int bestDistance = 1 << 30;
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -7; dx <= 7; ++dx) {
                bool shared = false;
                for (const auto& [cx, cy] : board.solution)
                    shared |= (cx != x || cy != y) && x + dx >= cx - 8 && x + dx < cx + 8 && y + dy >= cy - 8 && y + dy < cy + 8;
                if (!shared && dx * dx + dy * dy < bestDistance) {
                    best = {x + dx, y + dy};
                    bestDistance = dx * dx + dy * dy;
                }
            }
        return best;
    };
    auto solve = [&](Main& game) {
        for (auto [cogX, cogY] : board.solution) {
            // Board pixels to window pixels: the board sits at (12, 2) of the 120x100 screen, at scale 4.
            const auto [x, y] = alone(cogX, cogY);
            clickAt(game, (x + 12) * 4, (y + 2) * 4, 1);
        }
        for (int i = 0; i < 3000 && !dump::state(game)["panel"].is_object(); ++i) frames(game, 1);
        frames(game, 60);
    };
    auto r = record(
        [&](Main& game) {
            windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);  // the window comes up
            frames(game, 3);
            solve(game);
            firstPanel = dump::state(game);
            key(SDL_KEYUP, SDLK_F9);
            frames(game, 2);
            // R plays the level again; the proof goes on, heard at a frame that the real time set.
            key(SDL_KEYDOWN, SDLK_r);
            frames(game, 1);
            key(SDL_KEYUP, SDLK_r);
            frames(game, 30);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (dump::state(game)["proof"]["state"] == "searching" && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(16));  // a frame's time, as in a window
                frames(game, 1);
            }
            frames(game, 10);
            solve(game);
        },
        encodeLevelCode(board.data));
    // The scene this test is about: the first solve before the proof, the second after it.
    ASSERT_EQ(firstPanel["level"]["mode"], "code") << firstPanel.dump();
    ASSERT_EQ(firstPanel["proof"]["state"], "searching") << "the proof came before the first solve";
    ASSERT_TRUE(firstPanel["panel"].is_object()) << firstPanel["level"].dump();
    EXPECT_FALSE(panelSays(firstPanel, "Best possible")) << firstPanel["panel"].dump();
    EXPECT_EQ(firstPanel["level"]["clicks"], 19);
    EXPECT_TRUE(panelSays(r.state, "Best possible!")) << r.state["level"].dump();
    for (const char* line : {"\njobs scripted ", "\njob 1 done proven 19\n", "\nkeyup F9\n"})
        EXPECT_NE(r.script.find(line), std::string::npos) << line << " not in\n" << r.script;

    const std::vector<json> replayed = replayDumps(dumpAtMark(r.script) + "dump\n");
    ASSERT_EQ(replayed.size(), 2u);
    EXPECT_EQ(replayed[0], firstPanel);
    EXPECT_EQ(replayed[1], r.state);
    EXPECT_EQ(replayed[1]["panel"], r.state["panel"]);
    EXPECT_EQ(replayed[1]["stores"], r.state["stores"]);
}

// A level code pasted on the menu replays: the recording keeps what the clipboard held (a
// link, whose '#' a script line would take for a comment), and the level's quick proof.
TEST_F(RecordReplay, ALevelCodePastedOnTheMenuReplays) {
    const std::string code = encodeLevelCode(writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 1}}));
    auto r = record([&](Main& game) {
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        frames(game, 3);
        key(SDL_KEYDOWN, SDLK_ESCAPE);
        key(SDL_KEYUP, SDLK_ESCAPE);
        frames(game, 40);
        ASSERT_EQ(SDL_SetClipboardText(("https://game.example/play/#level=" + code).c_str()), 0) << SDL_GetError();
        key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
        key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL);
        frames(game, 1);
        key(SDL_KEYUP, SDLK_v, KMOD_LCTRL);
        key(SDL_KEYUP, SDLK_LCTRL);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (dump::state(game)["proof"]["state"] != "proven" && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frames(game, 1);
        }
        frames(game, 20);
    });
    ASSERT_EQ(r.state["level"]["mode"], "code") << r.state.dump();
    EXPECT_EQ(r.state["level"]["counter"], "Clicks: 0/3");
    for (const char* line : {"\nclipboard-text https://game.example/play/%23level=", "\njob 1 done proven 3\n"})
        EXPECT_NE(r.script.find(line), std::string::npos) << line << " not in\n" << r.script;
    EXPECT_EQ(replay(r), r.state) << r.script;
}

TEST(ScriptNumber, RoundTripsExactly) {
    for (double v : {0.0, 60.0, -3.5, 59.999999999999993, 1.0 / 3, 1e-7})
        EXPECT_EQ(std::stod(scriptNumber(v)), v) << scriptNumber(v);
}

}  // namespace
}  // namespace vessamire::testing
