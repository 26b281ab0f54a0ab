#pragma once
// Independent regions: hearts that no common click can reach are searched apart and their
// optima add up. A region lists, for each of its hearts, every state (position and
// orientation) the heart can reach, numbered locally, and where each move takes it.
#include <cstdint>
#include <string>
#include <vector>

#include "solver/model.h"

namespace vessamire::detail {

inline constexpr uint8_t kNever = 255;  // no way to upright

struct Region {
    std::vector<int> moves;          // model move indices
    std::vector<int> heartIndex;     // board heart indices (distinct starting states only)
    std::vector<int> allHearts;      // every board heart in the region
    int n = 0, M = 0;
    std::vector<std::vector<int>> global;     // per heart: local state -> model heart state
    std::vector<std::vector<uint16_t>> next;  // per heart: next[m * R + local]
    std::vector<std::vector<uint8_t>> dist;   // per heart: moves to upright
    std::vector<uint16_t> start;
    int R(int k) const { return static_cast<int>(global[k].size()); }
    bool upright(int k, int local) const { return (global[k][local] & 3) == 0; }
};

struct RegionSplit {
    std::vector<Region> regions;  // in the order of their first move
    std::string unsolvable;       // a heart out of every cog's reach and not upright, when not empty
};

RegionSplit splitRegions(const Model& md, const Board& board);

// A region's shape relative to its top-left cog, so that a copy elsewhere on the board is
// recognised; `order` receives the region's moves in the key's order.
std::string shapeKey(const Model& md, const Board& board, const Region& rg, std::vector<int>& order);

}  // namespace vessamire::detail
