#pragma once
// A real game object on the headless host, on a data directory of the test's
// own, with a quiet scene so that only what the test does makes sound.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/audio.h"
#include "engine/world.h"
#include "leveldata/pack.h"
#include "platform/file_store.h"
#include "platform/headless/headless_host.h"
#include "platform/options.h"
#include "startup/main.h"
#include "support/run_game.h"

namespace vessamire::testing {

class QuietScene : public World {
public:
    std::string kind() const override { return "QuietScene"; }
};

class SoundGame : public ::testing::Test {
protected:
    // `maker` is the manufacturer the host reports ("" for a desktop);
    // `soundStore`, when given, is put on disk as the sound store first.
    void start(const std::string& maker = "", std::optional<std::string> soundStore = std::nullopt) {
        Main::resetStatics();
        // Sound needs no levels: an empty pack keeps these tests to themselves.
        Main::settings.packData = writePack(Pack{});
        if (soundStore) writeFile(storePath("audio"), *soundStore);
        HostOptions o;
        o.headless = true;
        o.scriptedHttp = true;
        o.dataDir = dir.path();
        o.windowWidth = 480;
        o.windowHeight = 400;
        if (!maker.empty()) o.manufacturer = maker;
        host = std::make_unique<HeadlessHost>(o);
        game = std::make_unique<Main>(*host);
        game->setStageProperties();
        game->init();
        game->switchNow(std::make_shared<QuietScene>());
    }
    void TearDown() override {
        game.reset();
        host.reset();
        Main::resetStatics();
        Main::settings.packData.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) game->frame();
    }
    bool key(int code) {
        KeyEvent down;
        down.code = code;
        game->deliverKeyDown(down);
        KeyEvent up;
        up.code = code;
        game->deliverKeyUp(up);
        return down.consumed;
    }
    void focus(bool on) {
        host->setFocus(on);
        game->deliverFocus(on);
    }

    std::string storePath(const std::string& name) const {
        return dir.path() + "/" + FileStore::fileNameFor(name) + ".json";
    }
    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    bool onDisk(const std::string& name) const { return std::ifstream(storePath(name)).good(); }
    nlohmann::json disk(const std::string& name) const { return nlohmann::json::parse(readFile(storePath(name))); }

    // Every channel of the given sound the game started, oldest first.
    std::vector<const HeadlessHost::Channel*> channels(const std::string& name) const {
        std::vector<const HeadlessHost::Channel*> out;
        for (auto& [id, c] : host->channels())
            if (c.name == name) out.push_back(&c);
        return out;
    }
    const HeadlessHost::Channel* rotate() const {
        auto all = channels("rotate");
        return all.empty() ? nullptr : all.back();
    }

    TempDir dir;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Main> game;
};

}  // namespace vessamire::testing
