#pragma once
// A real game on the headless host inside the fuzz target's process: one per input, started
// the way the program starts it (each game starts from a fresh game state).
#include <memory>
#include <string>

#include "app/step.h"
#include "platform/headless/headless_host.h"
#include "platform/options.h"
#include "startup/main.h"

namespace vessamire::fuzzing {

struct FuzzGame {
    // `dataDir` empty: the host makes and removes a directory of its own.
    explicit FuzzGame(const std::string& dataDir = {}, int startLevel = -1) {
        Main::settings = GameSettings{};
        Main::settings.startLevel = startLevel;
        HostOptions o;
        o.headless = true;
        o.scriptedHttp = true;  // nothing reaches the network
        o.windowWidth = 480;
        o.windowHeight = 400;
        o.dataDir = dataDir;
        host = std::make_unique<HeadlessHost>(o);
        // Every byte is there at once on this host: the first step builds the game.
        step = std::make_unique<Step>(*host);
        step->step();
        game = step->game();
    }
    ~FuzzGame() {
        game->switchNow(nullptr);
        step.reset();
        host.reset();
        Main::settings = GameSettings{};
    }
    FuzzGame(const FuzzGame&) = delete;
    FuzzGame& operator=(const FuzzGame&) = delete;

    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Step> step;
    Main* game = nullptr;  // owned by the step
};

}  // namespace vessamire::fuzzing
