#pragma once
// Runs of the game binary on files of the test's own: a pack, a story and a data
// directory that outlives each run, as a player's does between sessions.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace vessamire::testing {

// A pack as the parallel lists of its record, so a test can change a level,
// a flag or a best count and write the pack again.
struct PackLists {
    std::vector<std::string> levels;
    std::vector<int32_t> flags, best;

    std::string bytes() const {
        Pack p;
        for (size_t i = 0; i < levels.size(); ++i) addLevel(p, levels[i], flags[i], best[i]);
        return writePack(p);
    }
    std::string hash(size_t i) const { return md5Hex(levels[i]); }
};

class GameFiles {
public:
    GameFiles() { std::filesystem::create_directories(dataDir()); }

    std::string packPath() const { return dir.file("pack.bin"); }
    std::string storyPath() const { return dir.file("story.txt"); }
    std::string dataDir() const { return dir.file("data"); }
    std::string storePath(const std::string& name) const { return dataDir() + "/" + name + ".json"; }

    // A run uses the pack and story once they are written; without them, the embedded ones.
    void putPack(const std::string& bytes) {
        writeFile(packPath(), bytes);
        hasPack_ = true;
    }
    void putStory(const std::string& text) {
        writeFile(storyPath(), text);
        hasStory_ = true;
    }
    void putStore(const std::string& name, const std::string& text) const { writeFile(storePath(name), text); }
    // What a store holds on disk: null when there is no file, discarded when it does not parse.
    nlohmann::json storeOnDisk(const std::string& name = "vessamire") const {
        std::ifstream f(storePath(name));
        if (!f) return nlohmann::json();
        return nlohmann::json::parse(f, nullptr, false);
    }

    // The pack, the story and the data directory, then `extra` (a later option
    // wins over an earlier one). A run that fails fails the test.
    RunResult run(const std::string& script, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args;
        if (hasPack_) args.insert(args.end(), {"--pack", packPath()});
        if (hasStory_) args.insert(args.end(), {"--story", storyPath()});
        if (keepData) args.insert(args.end(), {"--data-dir", dataDir()});
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = runGame(args, script);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        return r;
    }

    TempDir dir;
    // Off, every run starts on a fresh directory of the game's own, as a first run does.
    bool keepData = true;

private:
    bool hasPack_ = false, hasStory_ = false;
};

// A script piece written n times over.
inline std::string repeat(const std::string& text, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += text;
    return s;
}

}  // namespace vessamire::testing
