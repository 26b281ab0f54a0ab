#pragma once
// A real game object on a data directory of the test's own, with a quiet scene
// so that only what the test does makes sound.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/world.h"
#include "leveldata/pack.h"
#include "platform/file_store.h"
#include "support/in_process_game.h"
#include "support/temp_dir.h"

namespace vessamire::testing {

class QuietScene : public World {
public:
    std::string kind() const override { return "QuietScene"; }
};

class SoundGame : public InProcessGame {
protected:
    // `maker` is the manufacturer the host reports ("" for a desktop);
    // `soundStore`, when given, is put on disk as the sound store first.
    void start(const std::string& maker = "", std::optional<std::string> soundStore = std::nullopt) {
        stop();
        if (soundStore) writeFile(storePath("audio"), *soundStore);
        GameSetup s;
        // Sound needs no levels: an empty pack keeps these tests to themselves.
        s.pack = writePack(Pack{});
        s.dataDir = dir.path();
        if (!maker.empty()) s.manufacturer = maker;
        launch(s);
        game->switchNow(std::make_shared<QuietScene>());
    }

    std::string storePath(const std::string& name) const {
        return dir.path() + "/" + FileStore::fileNameFor(name) + ".json";
    }
    // The disk as it stands once the frame that asked for a flush has ended.
    bool onDisk(const std::string& name) const {
        if (host) host->writeFlushedStores();
        return std::ifstream(storePath(name)).good();
    }
    nlohmann::json disk(const std::string& name) const {
        if (host) host->writeFlushedStores();
        return nlohmann::json::parse(readFile(storePath(name)));
    }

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
};

}  // namespace vessamire::testing
