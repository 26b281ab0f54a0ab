/*
 * Splits a board into groups of hearts and moves that can affect each other, and tabulates each
 * group for a search. splitRegions joins positions with the moves that turn them, settles the
 * hearts no move turns, then hands each remaining group to buildRegion. That puts the hearts in
 * order, drops repeats and gives each heart an orbit, reusing one already built if it holds the
 * heart's start. Within an orbit the states are numbered first, then the transitions filled in,
 * then the distances found by walking those backwards. shapeKey takes a finished region and
 * describes it without its place on the board.
 */
#include "solver/regions.h"

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <tuple>

#include <unordered_map>

namespace vessamire::detail {

namespace {

// Union-find over positions and moves: hearts whose reachable positions share a move belong together.
struct Groups {
    std::vector<int> up;
    explicit Groups(size_t n) : up(n) { std::iota(up.begin(), up.end(), 0); }
    int find(int a) {
        while (up[a] != a) a = up[a] = up[up[a]];
        return a;
    }
    // Links root to root: relinking `a` itself would leave the rest of its group behind.
    void join(int a, int b) { up[find(a)] = find(b); }
};

// Every state a heart starting at model state s0 reaches under the region's moves, s0 first;
// `local` numbers them.
std::vector<int> reachableStates(const Model& md, const std::vector<int>& moves, int s0,
                                 std::unordered_map<int, int>& local) {
    local = {{s0, 0}};
    std::vector<int> states{s0};
    // `states` is both result and queue. It grows inside the loop, so it is walked by index; an
    // iterator would dangle after a push_back.
    for (size_t i = 0; i < states.size(); ++i)
        for (int m : moves) {
            int t = md.nextState(m, states[i]);
            // The size before the push is the new state's number, so `local.at(states[i]) == i`
            // holds throughout.
            if (local.emplace(t, static_cast<int>(states.size())).second) states.push_back(t);
        }
    return states;
}

// Moves to upright for every state of an orbit, by searching backwards from the upright states.
std::vector<uint8_t> orbitDistances(const Orbit& o, int M) {
    const int R = o.R();
    std::vector<std::vector<uint16_t>> pred(R);
    for (int s = 0; s < R; ++s)
        for (int m = 0; m < M; ++m) pred[o.next[static_cast<size_t>(s) * M + m]].push_back(static_cast<uint16_t>(s));
    std::vector<uint8_t> d(R, kNever);
    std::vector<int> queue;
    // All upright states start the queue together at 0, so the first distance a state receives is
    // its least, whichever upright state is nearest.
    for (int s = 0; s < R; ++s)
        if (o.upright(s)) d[s] = 0, queue.push_back(s);
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        int s = queue[qi];
        for (uint16_t p : pred[s])
            if (d[p] == kNever && d[s] < kNever - 1) d[p] = d[s] + 1, queue.push_back(p);
    }
    return d;
}

Orbit buildOrbit(const Model& md, const std::vector<int>& moves, int s0) {
    Orbit o;
    std::unordered_map<int, int> local;
    o.states = reachableStates(md, moves, s0, local);
    // Checked before any local number is narrowed to 16 bits: with 65535 states the last number is
    // 65534, which still fits.
    if (o.states.size() > 65535) throw std::runtime_error("a heart reaches too many places to search");
    const int R = o.R(), M = static_cast<int>(moves.size());
    o.next.resize(static_cast<size_t>(M) * R);
    // Rows are per state: with M = 3, move 1 from state 2 is at 2 * 3 + 1 = 7. The look-up finds
    // every target because the states are closed under these moves.
    for (int l = 0; l < R; ++l)
        for (int mi = 0; mi < M; ++mi)
            o.next[static_cast<size_t>(l) * M + mi] = static_cast<uint16_t>(local.at(md.nextState(moves[mi], o.states[l])));
    o.dist = orbitDistances(o, M);
    return o;
}

// The region's hearts in one order whatever the order the level lists them in, those turned by
// the same clicks together: the tables over pairs and triples take them in this order, so a
// board searches alike however it was written.
std::vector<int> canonicalOrder(const Model& md, const Board& board, std::vector<int> hearts, const std::vector<int>& moves) {
    struct Key {
        std::vector<bool> turnedBy;
        int64_t x, y;
        int32_t rot;
        bool operator<(const Key& o) const { return std::tie(turnedBy, x, y, rot) < std::tie(o.turnedBy, o.x, o.y, o.rot); }
    };
    std::map<int, Key> keys;
    for (int h : hearts) {
        const LevelHeart& lh = board.hearts()[h];
        const int p = md.index.at({lh.x, lh.y});
        Key k{{}, lh.x, lh.y, lh.rot};
        for (int m : moves) k.turnedBy.push_back(md.turn(m, p) != 0 || md.next(m, p) != p);
        keys.emplace(h, std::move(k));
    }
    // Arguments swapped for descending order: with two moves, a heart turned by the first only
    // (1,0) comes before one turned by the second only (0,1). Equal keys mean the same place and
    // rotation.
    std::stable_sort(hearts.begin(), hearts.end(), [&](int a, int b) { return keys.at(b) < keys.at(a); });
    return hearts;
}

Region buildRegion(const Model& md, const Board& board, const std::vector<int>& hearts, const std::vector<int>& moves) {
    Region rg;
    rg.moves = moves;
    rg.allHearts = hearts;
    rg.M = static_cast<int>(moves.size());
    std::unordered_map<int, std::pair<int, int>> known;  // model state -> orbit, local state
    std::vector<int> starts;
    for (int h : canonicalOrder(md, board, hearts, moves)) {
        const LevelHeart& lh = board.hearts()[h];
        // The low two bits hold the rotation, as Orbit::upright expects: position 5 with rotation
        // 2 is state 22, and 22 & 3 = 2 is not upright.
        int s = md.index.at({lh.x, lh.y}) * 4 + lh.rot;
        // Equal starts stay equal under every click, so one stands for both; `allHearts` still
        // lists each.
        if (std::find(starts.begin(), starts.end(), s) != starts.end()) continue;  // the same heart twice
        starts.push_back(s);
        rg.heartIndex.push_back(h);
        auto it = known.find(s);
        if (it == known.end()) {
            rg.orbits.push_back(buildOrbit(md, moves, s));
            const int o = static_cast<int>(rg.orbits.size()) - 1;
            // Every state of the new orbit is entered, so a later heart starting anywhere in it
            // shares its tables and differs only in `start`.
            for (int l = 0; l < rg.orbits[o].R(); ++l) known.emplace(rg.orbits[o].states[l], std::make_pair(o, l));
            it = known.find(s);
        }
        rg.orbitOf.push_back(it->second.first);
        rg.start.push_back(static_cast<uint16_t>(it->second.second));
    }
    rg.n = static_cast<int>(starts.size());
    return rg;
}

}  // namespace

RegionSplit splitRegions(const Model& md, const Board& board) {
    const int M = static_cast<int>(md.moves.size()), P = md.P();
    // Positions and moves joined wherever a move reaches a position.
    Groups groups(static_cast<size_t>(P + M));
    std::vector<bool> touched(P, false);
    // Nodes 0 to P - 1 are positions and P + m is move m: with P = 10, move 2 is node 12.
    for (int m = 0; m < M; ++m)
        for (int p = 0; p < P; ++p)
            if (md.turn(m, p) != 0) groups.join(p, P + m), touched[p] = true;

    RegionSplit split;
    std::map<int, std::pair<std::vector<int>, std::vector<int>>> byGroup;  // root -> hearts, moves
    for (size_t i = 0; i < board.hearts().size(); ++i) {
        const LevelHeart& h = board.hearts()[i];
        int p = md.index.at({h.x, h.y});
        // No move turns this heart: upright it needs no clicks and joins no region, otherwise the
        // whole board fails, before any region is built.
        if (!touched[p]) {
            if (h.rot != 0) {
                split.unsolvable = "the heart at " + at(h.x, h.y) + " is out of every cog's reach and not upright";
                return split;
            }
            continue;
        }
        byGroup[groups.find(p)].first.push_back(static_cast<int>(i));
    }
    // Moves whose group holds no heart are left out. The rest are added in ascending order, so
    // `moves[0]` is a region's lowest.
    for (int m = 0; m < M; ++m) {
        auto it = byGroup.find(groups.find(P + m));
        if (it != byGroup.end()) it->second.second.push_back(m);
    }
    for (auto& [root, hm] : byGroup) split.regions.push_back(buildRegion(md, board, hm.first, hm.second));
    // The map's order follows whichever nodes became roots. A move belongs to one region only, so
    // first moves never tie.
    std::sort(split.regions.begin(), split.regions.end(),
              [](const Region& a, const Region& b) { return a.moves[0] < b.moves[0]; });
    return split;
}

std::string shapeKey(const Model& md, const Board& board, const Region& rg, std::vector<int>& order) {
    int64_t ox = INT64_MAX, oy = INT64_MAX;
    for (int m : rg.moves)
        for (auto& [c, ch] : md.moves[m].turns) ox = std::min(ox, c.x), oy = std::min(oy, c.y);
    std::vector<std::pair<std::string, int>> parts;
    for (int mi = 0; mi < rg.M; ++mi) {
        std::string s;
        for (auto& [c, ch] : md.moves[rg.moves[mi]].turns)
            s += std::to_string(c.x - ox) + "," + std::to_string(c.y - oy) + "," + std::to_string(ch) + ";";
        parts.push_back({s, mi});
    }
    std::sort(parts.begin(), parts.end());
    std::string key;
    order.clear();
    // `order` holds indices into `rg.moves`, not model moves. Regions with equal keys correspond
    // entry by entry: `order[i]` of one matches `order[i]` of the other.
    for (auto& [s, mi] : parts) key += s + "|", order.push_back(mi);
    std::vector<std::string> hs;
    for (int h : rg.heartIndex) {
        const LevelHeart& lh = board.hearts()[h];
        hs.push_back(std::to_string(lh.x - ox) + "," + std::to_string(lh.y - oy) + "," + std::to_string(lh.rot));
    }
    // Sorted as text, so the key doesn't depend on heart order. With the corner at (5,3), a heart
    // at (7,3) with rotation 1 reads "2,0,1".
    std::sort(hs.begin(), hs.end());
    for (auto& s : hs) key += s + ";";
    return key;
}

}  // namespace vessamire::detail
