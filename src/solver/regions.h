#pragma once
// Independent regions: hearts that no common click can reach are searched apart and their
// optima add up. Within a region the hearts are alike, so hearts that can reach the same
// states share one orbit: its states (position and orientation) numbered once, where each
// move takes each of them, and how far each is from upright.
#include <cstdint>
#include <string>
#include <vector>

#include "solver/model.h"

namespace vessamire::detail {

inline constexpr uint8_t kNever = 255;  // no way to upright

struct Orbit {
    std::vector<int> states;     // local state -> model heart state
    std::vector<uint16_t> next;  // next[s * M + m]: where move m takes local state s
    std::vector<uint8_t> dist;   // moves to upright
    int R() const { return static_cast<int>(states.size()); }
    bool upright(int s) const { return (states[s] & 3) == 0; }
};

struct Region {
    std::vector<int> moves;       // model move indices
    std::vector<int> heartIndex;  // board heart indices (distinct starting states only)
    std::vector<int> allHearts;   // every board heart in the region
    int n = 0, M = 0;
    std::vector<Orbit> orbits;
    std::vector<int> orbitOf;     // per heart
    std::vector<uint16_t> start;  // per heart: its local state in its orbit
    const Orbit& orbit(int k) const { return orbits[orbitOf[k]]; }
    int R(int k) const { return orbit(k).R(); }
    bool upright(int k, int s) const { return orbit(k).upright(s); }
    int next(int k, int m, int s) const { return orbit(k).next[static_cast<size_t>(s) * M + m]; }
    int dist(int k, int s) const { return orbit(k).dist[s]; }
    // Heart states numbered across the orbits, each orbit's first at its offset, so that one
    // table can serve every heart; `states()` in all.
    std::vector<int> offsets() const {
        std::vector<int> at;
        int total = 0;
        for (const Orbit& o : orbits) at.push_back(total), total += o.R();
        return at;
    }
    int states() const {
        int total = 0;
        for (const Orbit& o : orbits) total += o.R();
        return total;
    }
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
