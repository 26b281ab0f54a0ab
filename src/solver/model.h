#pragma once
// The board numbered for the search: one move per distinct click, every position a heart can
// reach, and for each move where a heart at each position goes and how it turns.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "solver/board.h"

namespace vessamire::detail {

struct Pos {
    int64_t x, y;
    bool operator==(const Pos&) const = default;
};
struct PosHash {
    size_t operator()(const Pos& p) const {
        uint64_t h = static_cast<uint64_t>(p.x) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(p.y) * 0xC2B2AE3D27D4EB4FULL;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// One distinct click: the turns it makes, in order.
struct Move {
    int cog;
    std::vector<std::pair<LevelCog, int>> turns;
};

struct Model {
    std::vector<Move> moves;
    std::vector<Pos> positions;
    std::unordered_map<Pos, int, PosHash> index;
    // posNext[m * P + p], posTurn[m * P + p]: where a heart at p goes and how it turns.
    std::vector<int> posNext;
    std::vector<int8_t> posTurn;

    int P() const { return static_cast<int>(positions.size()); }
    int next(int m, int p) const { return posNext[static_cast<size_t>(m) * P() + p]; }
    int turn(int m, int p) const { return posTurn[static_cast<size_t>(m) * P() + p]; }
    // Heart states are position * 4 + rot.
    int nextState(int m, int s) const {
        int p = s >> 2, r = s & 3;
        return next(m, p) * 4 + ((r + turn(m, p) + 4) & 3);
    }
};

Model buildModel(const Board& board);

// "(x, y)", as the solver's messages name places.
std::string at(int64_t x, int64_t y);

}  // namespace vessamire::detail
