#include "solver/solver.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <unordered_map>

namespace vessamire {

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint8_t kNever = 255;   // no way to upright
constexpr size_t kPairCells = size_t(1) << 18;   // largest pair table
constexpr size_t kPairBudget = size_t(1) << 25;  // all pair tables of a region
constexpr size_t kTableBits = 20;                 // transposition table: 2^20 entries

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

std::string at(int64_t x, int64_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Everything the search needs, with positions numbered.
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

int addPosition(Model& md, Pos p) {
    auto [it, fresh] = md.index.try_emplace(p, md.P());
    if (fresh) md.positions.push_back(p);
    return it->second;
}

Model buildModel(const Board& board) {
    Model md;
    // One move per cog position: two cogs in the same place click the same way.
    std::map<std::pair<int64_t, int64_t>, int> seen;
    for (size_t i = 0; i < board.cogs().size(); ++i) {
        const LevelCog& c = board.cogs()[i];
        if (!seen.emplace(std::make_pair(c.x, c.y), static_cast<int>(i)).second) continue;
        Move m{static_cast<int>(i), {}};
        for (const Turn& t : board.turnsOf(static_cast<int>(i), 1)) m.turns.push_back({board.cogs()[t.cog], t.change});
        md.moves.push_back(std::move(m));
    }
    for (const LevelHeart& h : board.hearts()) addPosition(md, {h.x, h.y});
    // Close the positions under every move.
    std::vector<std::pair<int, int8_t>> tmp;
    std::vector<std::vector<std::pair<int, int8_t>>> table(md.moves.size());
    for (int p = 0; p < md.P(); ++p) {
        for (size_t m = 0; m < md.moves.size(); ++m) {
            Pos at = md.positions[p];
            int change = 0;
            for (auto& [cog, ch] : md.moves[m].turns) {
                if (Board::captures(cog, at.x, at.y)) {
                    LevelHeart moved = Board::turned(cog, {at.x, at.y, 0}, ch);
                    at = {moved.x, moved.y};
                    change = ch;
                    break;  // the first turn to reach a heart takes it
                }
            }
            int q = addPosition(md, at);
            table[m].push_back({q, static_cast<int8_t>(change)});
        }
    }
    const int P = md.P();
    md.posNext.resize(md.moves.size() * P);
    md.posTurn.resize(md.moves.size() * P);
    for (size_t m = 0; m < md.moves.size(); ++m)
        for (int p = 0; p < P; ++p) {
            md.posNext[m * P + p] = table[m][p].first;
            md.posTurn[m * P + p] = table[m][p].second;
        }
    return md;
}

// A region's search space: its hearts, each with the states it can reach.
struct Region {
    std::vector<int> moves;          // model move indices
    std::vector<int> heartIndex;     // board heart indices (distinct starting states only)
    std::vector<int> allHearts;      // every board heart in the region
    int n = 0, M = 0;
    std::vector<std::vector<int>> global;    // per heart: local state -> model heart state
    std::vector<std::vector<uint16_t>> next; // per heart: next[m * R + local]
    std::vector<std::vector<uint8_t>> dist;  // per heart: moves to upright
    std::vector<uint16_t> start;
    int R(int k) const { return static_cast<int>(global[k].size()); }
    bool upright(int k, int local) const { return (global[k][local] & 3) == 0; }
};

struct PairTable {
    int a, b, Rb;
    std::vector<uint8_t> d;
    int at(const uint16_t* s) const { return d[static_cast<size_t>(s[a]) * Rb + s[b]]; }
};

// Moves to upright for every state of one heart, by searching backwards from the upright states.
std::vector<uint8_t> heartDistances(const Region& rg, int k) {
    const int R = rg.R(k), M = rg.M;
    std::vector<std::vector<uint16_t>> pred(R);
    for (int m = 0; m < M; ++m)
        for (int s = 0; s < R; ++s) pred[rg.next[k][m * R + s]].push_back(static_cast<uint16_t>(s));
    std::vector<uint8_t> d(R, kNever);
    std::vector<int> queue;
    for (int s = 0; s < R; ++s)
        if (rg.upright(k, s)) d[s] = 0, queue.push_back(s);
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        int s = queue[qi];
        for (uint16_t p : pred[s])
            if (d[p] == kNever && d[s] < kNever - 1) d[p] = d[s] + 1, queue.push_back(p);
    }
    return d;
}

// Predecessors of each state of one heart under each move: start[m * (R + 1) + s] .. start[m * (R + 1) + s + 1]
// index into list[m * R + ...].
struct Preds {
    std::vector<uint32_t> start;
    std::vector<uint16_t> list;
};

Preds predecessors(const Region& rg, int k) {
    const int R = rg.R(k), M = rg.M;
    Preds p{std::vector<uint32_t>(static_cast<size_t>(M) * (R + 1), 0), std::vector<uint16_t>(static_cast<size_t>(M) * R)};
    for (int m = 0; m < M; ++m) {
        uint32_t* st = &p.start[static_cast<size_t>(m) * (R + 1)];
        const uint16_t* next = &rg.next[k][static_cast<size_t>(m) * R];
        for (int s = 0; s < R; ++s) ++st[next[s] + 1];
        for (int s = 0; s < R; ++s) st[s + 1] += st[s];
        std::vector<uint32_t> fill(st, st + R);
        uint16_t* list = &p.list[static_cast<size_t>(m) * R];
        for (int s = 0; s < R; ++s) list[fill[next[s]]++] = static_cast<uint16_t>(s);
    }
    return p;
}

PairTable pairDistances(const Region& rg, const std::vector<Preds>& preds, int a, int b) {
    const int Ra = rg.R(a), Rb = rg.R(b), M = rg.M;
    const Preds& pa = preds[a];
    const Preds& pb = preds[b];
    PairTable t{a, b, Rb, std::vector<uint8_t>(static_cast<size_t>(Ra) * Rb, kNever)};
    std::vector<uint32_t> queue;
    for (int x = 0; x < Ra; ++x)
        if (rg.upright(a, x))
            for (int y = 0; y < Rb; ++y)
                if (rg.upright(b, y)) t.d[static_cast<size_t>(x) * Rb + y] = 0, queue.push_back(x * Rb + y);
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        uint32_t cell = queue[qi];
        int x = static_cast<int>(cell / Rb), y = static_cast<int>(cell % Rb);
        uint8_t d = t.d[cell];
        if (d >= kNever - 1) continue;
        for (int m = 0; m < M; ++m) {
            const uint32_t* sa = &pa.start[static_cast<size_t>(m) * (Ra + 1)];
            const uint32_t* sb = &pb.start[static_cast<size_t>(m) * (Rb + 1)];
            const uint16_t* la = &pa.list[static_cast<size_t>(m) * Ra];
            const uint16_t* lb = &pb.list[static_cast<size_t>(m) * Rb];
            for (uint32_t i = sa[x]; i < sa[x + 1]; ++i)
                for (uint32_t j = sb[y]; j < sb[y + 1]; ++j) {
                    size_t c = static_cast<size_t>(la[i]) * Rb + lb[j];
                    if (t.d[c] == kNever) t.d[c] = d + 1, queue.push_back(static_cast<uint32_t>(c));
                }
        }
    }
    return t;
}

struct Entry {
    uint64_t k1 = 0, k2 = 0;
    uint32_t iter = 0;
    uint8_t g = 0, bound = 0;
};

class Search {
public:
    Search(const Region& rg, const std::vector<PairTable>& pairs, Clock::time_point deadline, bool timed,
           std::function<void(int, uint64_t)> tick)
        : m_rg(rg), m_pairs(pairs), m_deadline(deadline), m_timed(timed), m_tick(std::move(tick)) {
        std::mt19937_64 rnd(0x5eed);
        size_t total = 0;
        for (int k = 0; k < rg.n; ++k) total = std::max<size_t>(total, 1 + *std::max_element(rg.global[k].begin(), rg.global[k].end()));
        m_z1.resize(total);
        m_z2.resize(total);
        for (size_t i = 0; i < total; ++i) m_z1[i] = rnd(), m_z2[i] = rnd();
        m_table.assign(size_t(1) << kTableBits, Entry{});
    }

    int heuristic(const uint16_t* s, int enough) const {
        int h = 0;
        for (int k = 0; k < m_rg.n; ++k) h = std::max<int>(h, m_rg.dist[k][s[k]]);
        if (h > enough) return h;
        for (const PairTable& p : m_pairs) {
            h = std::max(h, p.at(s));
            if (h > enough) return h;
        }
        return h;
    }

    enum class Outcome { Found, Exhausted, Deeper, Stopped };

    // Searches with bounds from `from` until found, proven impossible, past maxDepth, or out of time.
    Outcome run(int from, int maxDepth, int& bound) {
        const int n = m_rg.n;
        m_states.assign(static_cast<size_t>(maxDepth + 2) * n, 0);
        std::copy(m_rg.start.begin(), m_rg.start.end(), m_states.begin());
        m_f1.assign(maxDepth + 2, 0);
        m_f2.assign(maxDepth + 2, 0);
        for (int k = 0; k < n; ++k) {
            m_f1[0] += m_z1[m_rg.global[k][m_rg.start[k]]];
            m_f2[0] += m_z2[m_rg.global[k][m_rg.start[k]]];
        }
        m_path.assign(maxDepth + 1, 0);
        int T = from;
        while (true) {
            bound = T;
            if (T > maxDepth) return Outcome::Deeper;
            ++m_iter;
            m_T = T;
            m_found = false;
            m_finiteCut = false;
            if (m_tick) m_tick(T, m_expanded);
            int next = dfs(0);
            if (m_stopped) return Outcome::Stopped;
            if (m_found) {
                m_solution.assign(m_path.begin(), m_path.begin() + m_foundDepth);
                bound = m_foundDepth;
                return Outcome::Found;
            }
            if (!m_finiteCut) return Outcome::Exhausted;
            T = std::max(T + 1, next);
        }
    }

    const std::vector<int>& solution() const { return m_solution; }
    uint64_t expanded() const { return m_expanded; }

private:
    static constexpr int kInf = 1 << 20;

    Entry& slot(uint64_t k1) { return m_table[k1 & ((size_t(1) << kTableBits) - 1)]; }

    int dfs(int g) {
        const int n = m_rg.n;
        const uint16_t* s = &m_states[static_cast<size_t>(g) * n];
        const uint64_t k1 = m_f1[g], k2 = m_f2[g];
        Entry& e = slot(k1);
        __builtin_prefetch(&e);
        // The tables first: they cut most boards off without touching the transposition table.
        int h = heuristic(s, m_T - g);
        if (h >= kNever) return kInf;  // no way to upright from here
        if (g + h > m_T) {
            m_finiteCut = true;
            return g + h;
        }
        const bool known = e.iter != 0 && e.k1 == k1 && e.k2 == k2;
        if (known && e.bound > h) {
            h = e.bound;
            if (h >= kNever) return kInf;
            if (g + h > m_T) {
                m_finiteCut = true;
                return g + h;
            }
        }
        if (h == 0) {
            m_found = true;
            m_foundDepth = g;
            return g;
        }
        if (known && e.iter == m_iter && e.g <= g) return m_T + 1;  // seen no deeper in this pass
        if (!known) e = Entry{k1, k2, m_iter, static_cast<uint8_t>(g), 0};
        else e.iter = m_iter, e.g = static_cast<uint8_t>(g);

        if ((++m_expanded & 4095) == 0) {
            if (m_timed && Clock::now() > m_deadline) m_stopped = true;
            if (m_tick) m_tick(m_T, m_expanded);
        }
        if (m_stopped) return kInf;

        int best = kInf;
        uint16_t* child = &m_states[static_cast<size_t>(g + 1) * n];
        for (int m = 0; m < m_rg.M; ++m) {
            uint64_t f1 = k1, f2 = k2;
            for (int k = 0; k < n; ++k) {
                const int R = m_rg.R(k);
                uint16_t to = m_rg.next[k][m * R + s[k]];
                child[k] = to;
                if (to != s[k]) {
                    int from = m_rg.global[k][s[k]], dest = m_rg.global[k][to];
                    f1 += m_z1[dest] - m_z1[from];
                    f2 += m_z2[dest] - m_z2[from];
                }
            }
            m_f1[g + 1] = f1;
            m_f2[g + 1] = f2;
            m_path[g] = m;
            int r = dfs(g + 1);
            if (m_found || m_stopped) return r;
            best = std::min(best, r);
        }
        // What was learnt: no way to upright in fewer than best - g clicks from here.
        Entry& after = slot(k1);
        if (after.k1 == k1 && after.k2 == k2) {
            int learnt = best >= kInf ? kNever : std::min(best - g, kNever - 1);
            if (learnt > after.bound) after.bound = static_cast<uint8_t>(learnt);
        }
        return best;
    }

    const Region& m_rg;
    const std::vector<PairTable>& m_pairs;
    Clock::time_point m_deadline;
    bool m_timed;
    std::function<void(int, uint64_t)> m_tick;
    std::vector<uint64_t> m_z1, m_z2;
    std::vector<Entry> m_table;
    std::vector<uint16_t> m_states;
    std::vector<uint64_t> m_f1, m_f2;
    std::vector<int> m_path, m_solution;
    uint32_t m_iter = 0;
    int m_T = 0, m_foundDepth = 0;
    bool m_found = false, m_finiteCut = false, m_stopped = false;
    uint64_t m_expanded = 0;
};

enum class BfsOutcome { Found, Exhausted, TooBig };

// Breadth-first over whole boards, for regions small enough to list.
BfsOutcome breadthFirst(const Region& rg, int cap, std::vector<int>& solution, uint64_t& expanded) {
    if (cap <= 0) return BfsOutcome::TooBig;
    const int n = rg.n;
    auto key = [&](const uint16_t* s) {
        std::vector<int> g(n);
        for (int k = 0; k < n; ++k) g[k] = rg.global[k][s[k]];
        std::sort(g.begin(), g.end());
        return std::string(reinterpret_cast<const char*>(g.data()), g.size() * sizeof(int));
    };
    std::vector<uint16_t> states(rg.start.begin(), rg.start.end());
    std::vector<int> parent{-1}, via{-1};
    std::unordered_map<std::string, int> seen;
    seen.emplace(key(states.data()), 0);
    std::vector<uint16_t> child(n);
    for (size_t i = 0; i < parent.size(); ++i) {
        const uint16_t* s = &states[i * n];
        bool up = true;
        for (int k = 0; k < n && up; ++k) up = rg.upright(k, s[k]);
        if (up) {
            for (int at = static_cast<int>(i); parent[at] >= 0; at = parent[at]) solution.push_back(via[at]);
            std::reverse(solution.begin(), solution.end());
            return BfsOutcome::Found;
        }
        ++expanded;
        for (int m = 0; m < rg.M; ++m) {
            for (int k = 0; k < n; ++k) child[k] = rg.next[k][m * rg.R(k) + states[i * n + k]];
            if (!seen.emplace(key(child.data()), static_cast<int>(parent.size())).second) continue;
            if (parent.size() >= static_cast<size_t>(cap)) return BfsOutcome::TooBig;
            states.insert(states.end(), child.begin(), child.end());
            parent.push_back(static_cast<int>(i));
            via.push_back(m);
        }
    }
    return BfsOutcome::Exhausted;
}

// Union-find over positions and moves: hearts whose reachable positions share a move belong together.
struct Groups {
    std::vector<int> up;
    explicit Groups(size_t n) : up(n) { std::iota(up.begin(), up.end(), 0); }
    int find(int a) {
        while (up[a] != a) a = up[a] = up[up[a]];
        return a;
    }
    void join(int a, int b) { up[find(a)] = find(b); }
};

Region buildRegion(const Model& md, const Board& board, const std::vector<int>& hearts, const std::vector<int>& moves) {
    Region rg;
    rg.moves = moves;
    rg.allHearts = hearts;
    rg.M = static_cast<int>(moves.size());
    std::vector<int> starts;
    for (int h : hearts) {
        const LevelHeart& lh = board.hearts()[h];
        int s = md.index.at({lh.x, lh.y}) * 4 + lh.rot;
        if (std::find(starts.begin(), starts.end(), s) != starts.end()) continue;  // the same heart twice
        starts.push_back(s);
        rg.heartIndex.push_back(h);
    }
    rg.n = static_cast<int>(starts.size());
    for (int s0 : starts) {
        std::unordered_map<int, int> local{{s0, 0}};
        std::vector<int> states{s0};
        for (size_t i = 0; i < states.size(); ++i)
            for (int m : moves) {
                int t = md.nextState(m, states[i]);
                if (local.emplace(t, static_cast<int>(states.size())).second) states.push_back(t);
            }
        if (states.size() > 65535) throw std::runtime_error("a heart reaches too many places to search");
        const int R = static_cast<int>(states.size());
        std::vector<uint16_t> next(static_cast<size_t>(rg.M) * R);
        for (int mi = 0; mi < rg.M; ++mi)
            for (int l = 0; l < R; ++l) next[mi * R + l] = static_cast<uint16_t>(local.at(md.nextState(moves[mi], states[l])));
        rg.global.push_back(std::move(states));
        rg.next.push_back(std::move(next));
        rg.start.push_back(0);
    }
    for (int k = 0; k < rg.n; ++k) rg.dist.push_back(heartDistances(rg, k));
    return rg;
}

// A region's shape relative to its top-left cog, so that a copy elsewhere on the board is recognised.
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
    for (auto& [s, mi] : parts) key += s + "|", order.push_back(mi);
    std::vector<std::string> hs;
    for (int h : rg.heartIndex) {
        const LevelHeart& lh = board.hearts()[h];
        hs.push_back(std::to_string(lh.x - ox) + "," + std::to_string(lh.y - oy) + "," + std::to_string(lh.rot));
    }
    std::sort(hs.begin(), hs.end());
    for (auto& s : hs) key += s + ";";
    return key;
}

}  // namespace

SolveResult solve(const Board& board, const SolveOptions& options) {
    const Clock::time_point t0 = Clock::now();
    const bool timed = options.timeLimit > 0;
    const Clock::time_point deadline =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timed ? options.timeLimit : 0));
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };

    SolveResult result;
    for (const LevelHeart& h : board.hearts())
        if (h.rot > 3)
            throw std::invalid_argument("the heart at " + at(h.x, h.y) + " has orientation " + std::to_string(h.rot) +
                                        ", which has no meaning (0 to 3)");

    auto unsolvable = [&](std::string why) {
        result.status = SolveStatus::Unsolvable;
        result.reason = std::move(why);
        result.clicks = result.lowerBound = 0;
        result.solution.clear();
        result.seconds = elapsed();
        return result;
    };

    const Model md = buildModel(board);
    const int M = static_cast<int>(md.moves.size()), P = md.P();

    // Regions: positions and moves joined wherever a move reaches a position.
    Groups groups(static_cast<size_t>(P + M));
    std::vector<bool> touched(P, false);
    for (int m = 0; m < M; ++m)
        for (int p = 0; p < P; ++p)
            if (md.turn(m, p) != 0) groups.join(p, P + m), touched[p] = true;

    std::map<int, std::pair<std::vector<int>, std::vector<int>>> byGroup;  // root -> hearts, moves
    for (size_t i = 0; i < board.hearts().size(); ++i) {
        const LevelHeart& h = board.hearts()[i];
        int p = md.index.at({h.x, h.y});
        if (!touched[p]) {
            if (h.rot != 0) return unsolvable("the heart at " + at(h.x, h.y) + " is out of every cog's reach and not upright");
            continue;
        }
        byGroup[groups.find(p)].first.push_back(static_cast<int>(i));
    }
    for (int m = 0; m < M; ++m) {
        auto it = byGroup.find(groups.find(P + m));
        if (it != byGroup.end()) it->second.second.push_back(m);
    }

    std::vector<Region> regions;
    for (auto& [root, hm] : byGroup) regions.push_back(buildRegion(md, board, hm.first, hm.second));
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.moves[0] < b.moves[0]; });

    // Each heart must be able to reach upright on its own.
    std::vector<int> firstBound(regions.size(), 0);
    for (size_t r = 0; r < regions.size(); ++r) {
        const Region& rg = regions[r];
        for (int k = 0; k < rg.n; ++k) {
            if (rg.dist[k][0] == kNever) {
                const LevelHeart& h = board.hearts()[rg.heartIndex[k]];
                return unsolvable("the heart at " + at(h.x, h.y) + " can never be upright");
            }
            firstBound[r] = std::max<int>(firstBound[r], rg.dist[k][0]);
        }
    }

    struct Known {
        SolveStatus status;
        int clicks;
        std::vector<int> ranks;  // solution as ranks of the region's moves in shape order
    };
    std::map<std::string, Known> shapes;
    double lastTick = 0;
    int doneClicks = 0;

    auto finishLimited = [&](size_t r, int bound, const std::string& why) {
        int total = doneClicks + bound;
        for (size_t o = r + 1; o < regions.size(); ++o) total += firstBound[o];
        result.status = SolveStatus::LimitReached;
        result.lowerBound = total;
        result.reason = why;
        result.solution.clear();
        result.seconds = elapsed();
        return result;
    };

    for (size_t r = 0; r < regions.size(); ++r) {
        Region& rg = regions[r];
        RegionResult rr;
        for (int m : rg.moves) rr.cogs.push_back(md.moves[m].cog);
        rr.hearts = rg.allHearts;
        auto toCogs = [&](const std::vector<int>& localMoves) {
            std::vector<int> cogs;
            for (int mi : localMoves) cogs.push_back(md.moves[rg.moves[mi]].cog);
            return cogs;
        };

        std::vector<int> order;
        const std::string key = shapeKey(md, board, rg, order);
        std::vector<int> rankOf(rg.M);
        for (int i = 0; i < rg.M; ++i) rankOf[order[i]] = i;
        auto remember = [&](SolveStatus st, int clicks, const std::vector<int>& local) {
            Known k{st, clicks, {}};
            for (int mi : local) k.ranks.push_back(rankOf[mi]);
            shapes.emplace(key, std::move(k));
        };

        std::vector<int> local;
        int othersBound = doneClicks;
        for (size_t o = r + 1; o < regions.size(); ++o) othersBound += firstBound[o];
        int maxDepth = options.depthLimit > 0 ? options.depthLimit - othersBound : 250;
        maxDepth = std::min(maxDepth, 250);

        if (auto it = shapes.find(key); it != shapes.end()) {
            rr.reused = true;
            if (it->second.status == SolveStatus::Unsolvable) return unsolvable("no sequence of clicks makes every heart upright");
            for (int rank : it->second.ranks) local.push_back(order[rank]);
        } else {
            uint64_t expanded = 0;
            BfsOutcome b = breadthFirst(rg, options.breadthFirstCap, local, expanded);
            rr.expanded += expanded;
            result.expanded += expanded;
            if (b == BfsOutcome::Exhausted) {
                return unsolvable("no sequence of clicks makes every heart upright (every reachable board was tried)");
            }
            if (b == BfsOutcome::TooBig) {
                local.clear();
                // Pair tables, the informative ones only, most telling first.
                std::vector<PairTable> pairs;
                std::vector<Preds> preds;
                for (int k = 0; k < rg.n; ++k) preds.push_back(predecessors(rg, k));
                size_t used = 0;
                for (int a = 0; a < rg.n; ++a)
                    for (int c = a + 1; c < rg.n; ++c) {
                        if (timed && Clock::now() > deadline) {
                            rr.status = SolveStatus::LimitReached;
                            rr.lowerBound = firstBound[r];
                            result.regions.push_back(rr);
                            return finishLimited(r, firstBound[r], "time limit reached");
                        }
                        size_t cells = static_cast<size_t>(rg.R(a)) * rg.R(c);
                        if (cells > kPairCells || used + cells > kPairBudget) continue;
                        PairTable t = pairDistances(rg, preds, a, c);
                        if (t.d[0] == kNever) {
                            const LevelHeart& ha = board.hearts()[rg.heartIndex[a]];
                            const LevelHeart& hc = board.hearts()[rg.heartIndex[c]];
                            return unsolvable("the hearts at " + at(ha.x, ha.y) + " and " + at(hc.x, hc.y) +
                                              " can never be upright together");
                        }
                        bool better = false;
                        for (int x = 0; x < rg.R(a) && !better; ++x)
                            for (int y = 0; y < rg.R(c) && !better; ++y)
                                better = t.d[static_cast<size_t>(x) * t.Rb + y] > std::max(rg.dist[a][x], rg.dist[c][y]);
                        if (!better) continue;
                        used += cells;
                        pairs.push_back(std::move(t));
                    }
                std::stable_sort(pairs.begin(), pairs.end(),
                                 [](const PairTable& x, const PairTable& y) { return x.d[0] > y.d[0]; });

                auto tick = [&](int depth, uint64_t count) {
                    if (!options.progress) return;
                    double now = elapsed();
                    if (now - lastTick < 1.0) return;
                    lastTick = now;
                    SolveProgress pr;
                    pr.region = static_cast<int>(r) + 1;
                    pr.regions = static_cast<int>(regions.size());
                    pr.depth = depth;
                    pr.lowerBound = othersBound + depth;
                    pr.expanded = result.expanded + count;
                    pr.seconds = now;
                    options.progress(pr);
                };
                Search search(rg, pairs, deadline, timed, tick);
                int from = search.heuristic(rg.start.data(), 1 << 20);
                int bound = 0;
                Search::Outcome out = search.run(from, maxDepth, bound);
                rr.expanded += search.expanded();
                result.expanded += search.expanded();
                if (out == Search::Outcome::Exhausted) {
                    remember(SolveStatus::Unsolvable, 0, {});
                    return unsolvable("no sequence of clicks makes every heart upright (every reachable board was tried)");
                }
                if (out == Search::Outcome::Stopped || out == Search::Outcome::Deeper) {
                    rr.status = SolveStatus::LimitReached;
                    rr.lowerBound = bound;
                    result.regions.push_back(rr);
                    return finishLimited(r, bound, out == Search::Outcome::Stopped ? "time limit reached"
                                                                                     : "depth limit reached");
                }
                local = search.solution();
            }
            if (static_cast<int>(local.size()) > maxDepth) {
                rr.status = SolveStatus::LimitReached;
                rr.lowerBound = static_cast<int>(local.size());
                result.regions.push_back(rr);
                return finishLimited(r, static_cast<int>(local.size()), "depth limit reached");
            }
            remember(SolveStatus::Solved, static_cast<int>(local.size()), local);
        }
        rr.status = SolveStatus::Solved;
        rr.clicks = rr.lowerBound = static_cast<int>(local.size());
        rr.solution = toCogs(local);
        doneClicks += rr.clicks;
        result.solution.insert(result.solution.end(), rr.solution.begin(), rr.solution.end());
        result.regions.push_back(std::move(rr));
    }

    result.status = SolveStatus::Solved;
    result.clicks = result.lowerBound = doneClicks;
    result.seconds = elapsed();
    return result;
}

std::string undoMismatch(const Board& board) {
    const Model md = buildModel(board);
    for (const Move& m : md.moves) {
        std::vector<Turn> back = board.turnsOf(m.cog, -1);
        for (const Pos& p : md.positions) {
            // A heart at p, clicked and then undone, one square at a time as the game takes them.
            LevelHeart h{p.x, p.y, 0};
            for (auto& [cog, ch] : m.turns)
                if (Board::captures(cog, h.x, h.y)) {
                    h = Board::turned(cog, h, ch);
                    break;
                }
            for (const Turn& t : back)
                if (Board::captures(board.cogs()[t.cog], h.x, h.y)) {
                    h = Board::turned(board.cogs()[t.cog], h, t.change);
                    break;
                }
            if (h.x != p.x || h.y != p.y || h.rot != 0) {
                const LevelCog& c = board.cogs()[m.cog];
                return "undoing a click on " + at(c.x, c.y) + " does not bring a heart at " + at(p.x, p.y) + " back";
            }
        }
    }
    return {};
}

ReplayResult replay(const Board& board, std::span<const ClickAt> clicks) {
    Board b = board;
    ReplayResult out;
    for (size_t i = 0; i < clicks.size(); ++i) {
        int cog = b.cogAt(clicks[i].x, clicks[i].y);
        if (cog < 0) {
            out.ok = false;
            out.error = "click " + std::to_string(i + 1) + " at " + at(clicks[i].x, clicks[i].y) + ": no cog there";
            break;
        }
        b.click(cog);
        ++out.clicks;
    }
    out.hearts = b.hearts();
    out.solved = b.solved();
    return out;
}

}  // namespace vessamire
