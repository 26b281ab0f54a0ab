#pragma once
// Scenarios through the game binary on a small pack of our own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "leveldata/level_data.h"
#include "support/dump_query.h"
#include "support/game_files.h"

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
struct TestPack : PackLists {
    TestPack() {
        levels = {
            writeLevelData(std::vector<LevelCog>{{24, 48}, {72, 48}}, std::vector<LevelHeart>{{20, 44, 2}, {76, 52, 2}}),
            writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{36, 36, 3}}),
            writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{}),
            writeLevelData(std::vector<LevelCog>{{24, 48}, {72, 48}}, std::vector<LevelHeart>{{68, 44, 1}, {76, 52, 2}}),
        };
        flags = {0, 0, 0, 16};
        best = {4, 1, 0, 5};
    }
    std::string story = "Story zero / second part\n\n\n";
};

class Scenario : public ::testing::Test, protected GameFiles {
protected:
    void SetUp() override {
        putPack(pack.bytes());
        putStory(pack.story);
    }
    void rewrite() { SetUp(); }
    RunResult play(int level, const std::string& script, std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--level", std::to_string(level)});
        return run(script, extra);
    }
    static const nlohmann::json* button(const nlohmann::json& d, const std::string& icon) {
        return buttonWithIcon(d, icon);
    }
    // The line n times, each on a line of its own.
    static std::string repeat(const std::string& line, int n) { return vessamire::testing::repeat(line + "\n", n); }

    TestPack pack;
};

}  // namespace vessamire::testing
