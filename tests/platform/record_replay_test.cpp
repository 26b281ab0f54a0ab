// A game played on the desktop host with --record (SDL's dummy video driver, real SDL events
// pushed into its queue) replays under the headless host to the very same state.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/sdl/sdl_host.h"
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

    // Plays `play` (pushing events, running frames) on level 1 of the shipped pack in a
    // 480x400 window, recording to script.txt.
    template <class Play>
    Recorded record(Play play) {
        HostOptions o;
        o.windowWidth = 480;
        o.windowHeight = 400;
        o.dataDir = dir.file("data");
        o.recordFile = dir.file("script.txt");
        o.level = 1;
        Recorded r;
        {
            Main::settings = GameSettings{};
            Main::settings.startLevel = *o.level;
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
        const std::string marker = "--data-dir DIR ";
        const size_t at = r.script.find(marker);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no replay command in the header:\n" << r.script;
            return {};
        }
        const size_t from = at + marker.size();
        std::vector<std::string> args{"--data-dir", dir.file("replay-data")};
        std::istringstream words(r.script.substr(from, r.script.find('\n', from) - from));
        for (std::string w; words >> w;) args.push_back(w.front() == '\'' ? w.substr(1, w.size() - 2) : w);
        fs::copy(dir.file("script.txt.data"), dir.file("replay-data"), fs::copy_options::recursive);
        auto run = runGame(args, r.script + "dump\n");
        EXPECT_EQ(run.exitCode, 0) << run.stderrText;
        if (run.dumps.size() != 1) {
            ADD_FAILURE() << "no dump from the replay: " << run.stderrText;
            return {};
        }
        json d = run.last();
        d.erase("host");  // the headless host's own report; the game's state is the rest
        return d;
    }

    static void frames(Main& game, int n) {
        for (int i = 0; i < n; ++i) game.frame();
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
        for (auto [x, y] : {std::pair{240, 168}, {240, 168}, {250, 170}}) {
            motion(x, y);
            frames(game, 1);
            mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
            frames(game, 1);
            mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y);
            frames(game, 7);
        }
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

TEST(ScriptNumber, RoundTripsExactly) {
    for (double v : {0.0, 60.0, -3.5, 59.999999999999993, 1.0 / 3, 1e-7})
        EXPECT_EQ(std::stod(scriptNumber(v)), v) << scriptNumber(v);
}

}  // namespace
}  // namespace vessamire::testing
