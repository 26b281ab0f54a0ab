#pragma once
// Scenarios through the game binary on a small pack of our own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "support/run_game.h"

namespace vessamire::testing {

// The default 720 by 600 window is a 120 by 100 screen; the board sits at (12, 2).
inline std::string at(double x, double y) {
    std::ostringstream s;
    s << x + 12 << " " << y + 2;
    return s.str();
}

// Level 0: two cogs, one heart each turned half-way (best possible 4).
// Level 1: one click solves it. Level 2: no hearts. Level 3: the end game.
// Level 4 does not exist: the closing card.
struct TestPack {
    std::vector<std::string> levels{
        writeLevelData(std::vector<LevelCog>{{24, 48}, {72, 48}}, std::vector<LevelHeart>{{20, 44, 2}, {76, 52, 2}}),
        writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{36, 36, 3}}),
        writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{}),
        writeLevelData(std::vector<LevelCog>{{24, 48}, {72, 48}}, std::vector<LevelHeart>{{68, 44, 1}, {76, 52, 2}}),
    };
    std::vector<int32_t> flags{0, 0, 0, 16};
    std::vector<int32_t> best{4, 1, 0, 5};
    std::string story = "Story zero / second part\n\n\n";

    std::string bytes() const {
        Pack p;
        for (size_t i = 0; i < levels.size(); ++i) addLevel(p, levels[i], flags[i], best[i]);
        return writePack(p);
    }
    std::string hash(size_t i) const { return md5Hex(levels[i]); }
};

class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.file("pack.bin"), std::ios::binary) << pack.bytes();
        std::ofstream(dir.file("story.txt"), std::ios::binary) << pack.story;
    }
    void rewrite() { SetUp(); }
    RunResult play(int level, const std::string& script, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--pack", dir.file("pack.bin"), "--story", dir.file("story.txt"),
                                      "--level", std::to_string(level), "--data-dir", dir.file("data")};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = runGame(args, script);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        return r;
    }
    // What the game store holds on disk.
    nlohmann::json storeOnDisk() {
        std::ifstream f(dir.file("data") + "/vessamire.json");
        if (!f) return nlohmann::json();
        return nlohmann::json::parse(f, nullptr, false);
    }
    static const nlohmann::json* button(const nlohmann::json& d, const std::string& icon) {
        for (auto& b : d["buttons"])
            if (b["icon"] == icon) return &b;
        return nullptr;
    }
    static std::string repeat(const std::string& line, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += line + "\n";
        return s;
    }

    TempDir dir;
    TestPack pack;
};

}  // namespace vessamire::testing
