#pragma once
// Small random boards for checking the solver against plain search: 2 to 4 cogs (with
// mirror partners when the flags ask for them) and 4 to 9 hearts around them.
#include "solver/board.h"

#include <random>
#include <vector>

namespace vessamire::solvertest {

inline Board randomMirroredBoard(std::mt19937& rnd) {
    const int32_t flags = static_cast<int32_t>(rnd() % 4);
    std::vector<LevelCog> cogs;
    auto add = [&](int64_t x, int64_t y) {
        for (const LevelCog& c : cogs)
            if (c.x == x && c.y == y) return;
        cogs.push_back({x, y});
    };
    const int nc = 2 + static_cast<int>(rnd() % 3);
    for (int i = 0; i < nc; ++i) {
        int64_t x = 8 * (2 + int(rnd() % 9)), y = 8 * (2 + int(rnd() % 9));
        add(x, y);
        if ((flags & kMirrorX) && rnd() % 2) add(96 - x, y);
        if ((flags & kMirrorY) && rnd() % 2) add(x, 96 - y);
    }
    std::vector<LevelHeart> hearts;
    const int nh = 4 + static_cast<int>(rnd() % 6);
    for (int i = 0; i < nh; ++i) {
        const LevelCog& c = cogs[rnd() % cogs.size()];
        hearts.push_back({c.x + 8 * int(rnd() % 4) - 12, c.y + 8 * int(rnd() % 4) - 12, int(rnd() % 4)});
    }
    return Board(cogs, hearts, flags);
}

}  // namespace vessamire::solvertest
