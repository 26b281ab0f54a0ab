#pragma once
// Runs the real game several times on one data directory, as a player who
// quits and comes back would, and reads what each run left on disk.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "support/game_files.h"

namespace vessamire::testing {

// The game runs on a pack of our own, so that what is saved does not hang on
// the shipped levels: one level, solved by one click on its cog.
inline Pack oneClickPack() {
    Pack p;
    const LevelCog cogs[] = {{48, 48}};
    const LevelHeart hearts[] = {{44, 44, 3}};  // a quarter turn short of upright
    addLevel(p, writeLevelData(cogs, hearts), 0, 1);
    return p;
}

class Restarts {
public:
    explicit Restarts(Pack pack = oneClickPack()) : pack_(std::move(pack)) {
        files_.putPack(writePack(pack_));
        // No story line, so nothing stands between the first click and the cog.
        files_.putStory("\n");
    }

    // One run of the game on the shared data directory; a failed script fails the test.
    // HTTP is scripted: the statistics client never reaches out.
    RunResult run(const std::string& script, std::vector<std::string> args = {}) {
        args.insert(args.begin(), "--scripted-http");
        return files_.run(script, args);
    }

    std::string dir() const { return files_.dataDir(); }
    const Pack& pack() const { return pack_; }
    std::string path(const std::string& store) const { return files_.storePath(store); }
    bool exists(const std::string& store) const { return std::filesystem::exists(path(store)); }
    std::string raw(const std::string& store) const { return readFile(path(store)); }
    nlohmann::json disk(const std::string& store) const { return nlohmann::json::parse(raw(store)); }
    void put(const std::string& store, const std::string& text) const { files_.putStore(store, text); }

    // Every file in the data directory with its bytes, to compare runs.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir()))
            if (e.is_regular_file()) out[e.path().filename().string()] = readFile(e.path().string());
        return out;
    }
    // Files whose names begin with the prefix (damaged copies moved aside).
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& [name, bytes] : files())
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
        return out;
    }

private:
    Pack pack_;
    GameFiles files_;
};

}  // namespace vessamire::testing
