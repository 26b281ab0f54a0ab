#include "solver/search.h"

#include <algorithm>
#include <random>
#include <type_traits>
#include <unordered_map>

namespace vessamire::detail {

namespace {

constexpr int kFirstTableBits = 14;
constexpr int kMostTableBits = 23;  // 128 MB of entries
constexpr int kLongestCycle = 12;   // clicks of one cog in a row looked at for a cycle

// Keys over model heart states, summed: hearts are alike, so hearts that swap places give the
// same board.
struct Keys {
    std::vector<uint64_t> z1, z2;
    explicit Keys(const Region& rg) {
        std::mt19937_64 rnd(0x5eed);
        size_t total = 0;
        for (const Orbit& o : rg.orbits) total = std::max<size_t>(total, 1 + *std::max_element(o.states.begin(), o.states.end()));
        z1.resize(total);
        z2.resize(total);
        for (size_t i = 0; i < total; ++i) z1[i] = rnd(), z2[i] = rnd();
    }
};

}  // namespace

BfsOutcome breadthFirst(const Region& rg, int cap, std::vector<int>& solution, uint64_t& expanded) {
    if (cap <= 0) return BfsOutcome::TooBig;
    const int n = rg.n;
    const Keys keys(rg);
    struct Key {
        uint64_t a, b;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return static_cast<size_t>(k.a ^ (k.b >> 7)); }
    };
    auto key = [&](const uint16_t* s) {
        Key k{0, 0};
        for (int i = 0; i < n; ++i) {
            const int global = rg.orbit(i).states[s[i]];
            k.a += keys.z1[global];
            k.b += keys.z2[global];
        }
        return k;
    };
    std::vector<uint16_t> states(rg.start.begin(), rg.start.end());
    std::vector<int> parent{-1}, via{-1};
    std::unordered_map<Key, int, KeyHash> seen;
    seen.reserve(static_cast<size_t>(cap) + 1);
    seen.emplace(key(states.data()), 0);
    std::vector<uint16_t> child(n);
    for (size_t i = 0; i < parent.size(); ++i) {
        bool up = true;
        for (int k = 0; k < n && up; ++k) up = rg.upright(k, states[i * n + k]);
        if (up) {
            for (int at = static_cast<int>(i); parent[at] >= 0; at = parent[at]) solution.push_back(via[at]);
            std::reverse(solution.begin(), solution.end());
            return BfsOutcome::Found;
        }
        ++expanded;
        for (int m = 0; m < rg.M; ++m) {
            for (int k = 0; k < n; ++k) child[k] = static_cast<uint16_t>(rg.next(k, m, states[i * n + k]));
            if (!seen.emplace(key(child.data()), static_cast<int>(parent.size())).second) continue;
            if (parent.size() >= static_cast<size_t>(cap)) return BfsOutcome::TooBig;
            states.insert(states.end(), child.begin(), child.end());
            parent.push_back(static_cast<int>(i));
            via.push_back(m);
        }
    }
    return BfsOutcome::Exhausted;
}

Search::Search(const Region& rg, Clock::time_point deadline, bool timed, std::function<void(int, uint64_t)> tick)
    : m_rg(rg), m_deadline(deadline), m_timed(timed), m_tick(std::move(tick)) {
    const Keys keys(rg);
    const int M = rg.M, G = rg.states();
    m_offset = rg.offsets();
    m_next.resize(static_cast<size_t>(G) * M);
    m_dist.resize(G);
    m_z1.resize(G);
    m_z2.resize(G);
    for (size_t oi = 0; oi < rg.orbits.size(); ++oi) {
        const Orbit& o = rg.orbits[oi];
        const int base = m_offset[oi];
        for (int l = 0; l < o.R(); ++l) {
            const size_t x = static_cast<size_t>(base + l);
            for (int m = 0; m < M; ++m) m_next[x * M + m] = static_cast<uint16_t>(base + o.next[static_cast<size_t>(l) * M + m]);
            m_dist[x] = o.dist[l];
            m_z1[x] = keys.z1[o.states[l]];
            m_z2[x] = keys.z2[o.states[l]];
        }
    }
    for (int k = 0; k < rg.n; ++k) m_start.push_back(static_cast<uint16_t>(m_offset[rg.orbitOf[k]] + rg.start[k]));
    m_scratch.resize(rg.n);
    prepareMoves();
    std::mt19937_64 rnd(0xc0ffee);
    const int contexts = 1 + rg.M * m_maxRun;
    m_c1.resize(contexts);
    m_c2.resize(contexts);
    for (int c = 1; c < contexts; ++c) m_c1[c] = rnd(), m_c2[c] = rnd();
    m_tableBits = kFirstTableBits;
    m_table.assign(size_t(1) << m_tableBits, Entry{});
}

// Which runs of one click and which pairs of clicks the search may leave out.
void Search::prepareMoves() {
    const int M = m_rg.M;
    m_order.assign(M, 0);
    for (int m = 0; m < M; ++m)
        for (int p = 1; p <= kLongestCycle && m_order[m] == 0; ++p) {
            bool identity = true;
            for (const Orbit& o : m_rg.orbits)
                for (int s = 0; s < o.R() && identity; ++s) {
                    int t = s;
                    for (int i = 0; i < p; ++i) t = o.next[static_cast<size_t>(t) * M + m];
                    identity = t == s;
                }
            if (identity) m_order[m] = p;
        }
    m_maxRun = 1;
    for (int m = 0; m < M; ++m) m_maxRun = std::max(m_maxRun, m_order[m] > 0 ? m_order[m] - 1 : kLongestCycle);
    m_commute.assign(static_cast<size_t>(M) * M, 0);
    for (int a = 0; a < M; ++a)
        for (int b = 0; b < M; ++b) {
            bool same = true;
            for (const Orbit& o : m_rg.orbits)
                for (int s = 0; s < o.R() && same; ++s) {
                    auto next = [&](int x, int m) { return o.next[static_cast<size_t>(x) * M + m]; };
                    same = next(next(s, a), b) == next(next(s, b), a);
                }
            m_commute[static_cast<size_t>(a) * M + b] = same;
        }
}

// After `run` clicks in a row of `last`: never the click that closes a cycle of `last`, and
// of two clicks that commute, only the lower first.
bool Search::allowed(int last, int run, int m) const {
    if (last < 0) return true;
    if (m == last) return m_order[m] == 0 ? run < m_maxRun : run + 1 < m_order[m];
    return !(m < last && m_commute[static_cast<size_t>(last) * m_rg.M + m]);
}

void Search::setLookups(const std::vector<Lookup>& lookups) {
    m_lookups = lookups;
    for (Lookup& l : m_lookups)
        for (int j = 0; j < l.size; ++j) l.off[j] = static_cast<uint16_t>(m_offset[m_rg.orbitOf[l.k[j]]]);
    dropHeld();
}

// The look-ups that the sets in use already hold.
void Search::dropHeld() {
    const int held = m_conflicts ? 3 : m_pairSets ? 2 : 0;
    std::erase_if(m_lookups, [held](const Lookup& l) { return l.size <= held; });
}

void Search::setPairSets(const PairSets* pairs) {
    m_pairSets = pairs;
    m_heartOrder.resize(m_rg.n);
    for (int k = 0; k < m_rg.n; ++k) m_heartOrder[k] = k;
    dropHeld();
}

namespace {

// Calls `test` with the words of a set as a constant, for the counts worth compiling apart
// (up to 512 states), and with 0 past them: word by word.
template <class Test>
bool byWords(int words, Test&& test) {
    switch (words) {
        case 1: return test(std::integral_constant<int, 1>{});
        case 2: return test(std::integral_constant<int, 2>{});
        case 3: return test(std::integral_constant<int, 3>{});
        case 4: return test(std::integral_constant<int, 4>{});
        case 5: return test(std::integral_constant<int, 5>{});
        case 6: return test(std::integral_constant<int, 6>{});
        case 7: return test(std::integral_constant<int, 7>{});
        case 8: return test(std::integral_constant<int, 8>{});
        default: return test(std::integral_constant<int, 0>{});
    }
}

}  // namespace

void Search::setConflicts(const Conflicts* conflicts) {
    m_conflicts = conflicts;
    dropHeld();
    // Every three hearts hold two from the same half of the hearts, so the pairs within each
    // half meet every triple: half the pairs, the same bound. Two hearts are their own pair.
    m_pairs.clear();
    const int n = m_rg.n, half = n < 3 ? n : (n + 1) / 2;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if ((a < half) == (b < half)) m_pairs.emplace_back(a, b);
}

// Whether some three hearts of the board (two of them possibly one) need more than B clicks.
// W words per set, a constant where it is small (0: as many as the sets have).
template <int W>
bool Search::pastIn(const uint16_t* s, int B) {
    const Conflicts& c = *m_conflicts;
    const int words = W > 0 ? W : c.W;
    const uint64_t* level = c.level(B);
    const size_t G = static_cast<size_t>(c.G);
    const size_t count = m_pairs.size();
    const std::pair<int, int>* pairs = m_pairs.data();
    if (count == 0) return false;
    // The pair in front tells most often: its set is tested heart by heart, before the
    // board's own set is made.
    const uint64_t* front = level + (static_cast<size_t>(s[pairs[0].first]) * G + s[pairs[0].second]) * words;
    for (int k = 0; k < m_rg.n; ++k)
        if ((front[s[k] / 64] >> (s[k] % 64)) & 1) return true;
    uint64_t fixed[W > 0 ? W : 1] = {};
    uint64_t* held = fixed;
    if constexpr (W == 0) m_held.assign(words, 0), held = m_held.data();
    for (int k = 0; k < m_rg.n; ++k) held[s[k] / 64] |= uint64_t(1) << (s[k] % 64);
    for (size_t i = 1; i < count; ++i) {
        const uint64_t* set = level + (static_cast<size_t>(s[pairs[i].first]) * G + s[pairs[i].second]) * words;
        uint64_t hit = 0;
        for (int w = 0; w < words; ++w) hit |= set[w] & held[w];
        if (hit) {
            // It moves halfway to the front, as the tables do: pairs that tell gather there.
            std::swap(m_pairs[i], m_pairs[i / 2]);
            return true;
        }
    }
    return false;
}

bool Search::past(const uint16_t* s, int B) {
    return byWords(m_conflicts->W, [&](auto words) { return pastIn<words()>(s, B); });
}

int Search::heuristic(const uint16_t* local, int enough) {
    for (int k = 0; k < m_rg.n; ++k) m_scratch[k] = static_cast<uint16_t>(m_offset[m_rg.orbitOf[k]] + local[k]);
    return bound(m_scratch.data(), enough);
}

// Whether some two hearts of the board (or one alone) need more than B clicks.
template <int W>
bool Search::pairPastIn(const uint16_t* s, int B) {
    const PairSets& p = *m_pairSets;
    const int words = W > 0 ? W : p.W;
    uint64_t fixed[W > 0 ? W : 1] = {};
    uint64_t* held = fixed;
    if constexpr (W == 0) m_held.assign(words, 0), held = m_held.data();
    for (int k = 0; k < m_rg.n; ++k) held[s[k] / 64] |= uint64_t(1) << (s[k] % 64);
    const uint64_t* level = p.level(B);
    int* order = m_heartOrder.data();
    for (int i = 0; i < m_rg.n; ++i) {
        const uint64_t* set = level + static_cast<size_t>(s[order[i]]) * words;
        uint64_t hit = 0;
        for (int w = 0; w < words; ++w) hit |= set[w] & held[w];
        if (hit) {
            if (i > 0) std::swap(order[i], order[i / 2]);
            return true;
        }
    }
    return false;
}

bool Search::pairPast(const uint16_t* s, int B) {
    return byWords(m_pairSets->W, [&](auto words) { return pairPastIn<words()>(s, B); });
}

int Search::bound(const uint16_t* s, int enough) {
    int h = 0;
    for (int k = 0; k < m_rg.n; ++k) h = std::max<int>(h, m_dist[s[k]]);
    if (h > enough) return h;
    if (m_conflicts || m_pairSets) {
        // The least bound that no triple (or pair) goes past is the largest they give.
        const int levels = setLevels();
        int B = 0;
        while (B < levels && anyPast(s, B)) ++B;
        if (B == levels) return kNever;
        h = std::max(h, B);
        if (h > enough) return h;
    }
    for (const Lookup& p : m_lookups) {
        h = std::max(h, p.at(s));
        if (h > enough) return h;
    }
    return h;
}

Search::Entry* Search::probe(uint64_t k1, uint64_t k2) {
    Entry& e = m_table[k1 & ((size_t(1) << m_tableBits) - 1)];
    return e.iter != 0 && e.k1 == k1 && e.k2 == static_cast<uint32_t>(k2 >> 32) ? &e : nullptr;
}

Search::Entry& Search::claim(uint64_t k1) { return m_table[k1 & ((size_t(1) << m_tableBits) - 1)]; }

// Twice the slots, each entry moved to its new place; what two entries shared is lost.
void Search::growTable() {
    std::vector<Entry> old = std::move(m_table);
    ++m_tableBits;
    m_table.assign(size_t(1) << m_tableBits, Entry{});
    for (const Entry& e : old)
        if (e.iter != 0) claim(e.k1) = e;
}

void Search::prepare(int maxDepth) {
    const size_t slots = static_cast<size_t>(maxDepth + 1) * m_rg.M;
    m_kids.assign(slots * m_rg.n, 0);
    m_kidMove.assign(slots, 0);
    m_kidK1.assign(slots, 0);
    m_kidK2.assign(slots, 0);
    m_kidH1.assign(slots, 0);
    m_path.assign(maxDepth + 1, 0);
}

Search::Outcome Search::run(int from, int maxDepth, int& bound, uint64_t budget) {
    prepare(maxDepth);
    uint64_t k1 = 0, k2 = 0;
    int h1 = 0;
    for (uint16_t x : m_start) {
        k1 += m_z1[x];
        k2 += m_z2[x];
        h1 = std::max<int>(h1, m_dist[x]);
    }
    int T = from;
    while (true) {
        bound = T;
        if (T > maxDepth) return Outcome::Deeper;
        if (budget > 0 && m_expanded > budget) return Outcome::Budget;
        // A table well below the boards of a pass forgets too much.
        while (m_tableBits < kMostTableBits && m_expanded - m_expandedAtGrowth > (uint64_t(2) << m_tableBits)) {
            growTable();
            m_expandedAtGrowth = m_expanded;
        }
        if (++m_iter == 0) {  // the pass counter wrapped: nothing seen is trusted as this pass's
            for (Entry& e : m_table) e.iter = e.iter != 0 ? 1 : 0;
            m_iter = 2;
        }
        m_T = T;
        m_found = false;
        m_finiteCut = false;
        if (m_tick) m_tick(T, m_expanded);
        int next = dfs(0, m_start.data(), k1, k2, -1, 0, h1);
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

// The board's bound from the tables, consulted until one puts it past the pass's bound.
int Search::tableBound(int g, const uint16_t* s, int h) {
    // The sets first: one test covers every pair (or triple). Past the pass's bound, the board
    // needs at least one click more than the bound leaves it.
    if ((m_conflicts || m_pairSets) && g + h <= m_T && anyPast(s, m_T - g)) h = m_T - g + 1;
    for (size_t i = 0; i < m_lookups.size() && g + h <= m_T; ++i) {
        h = std::max(h, m_lookups[i].at(s));
        // A table that cuts a board off moves halfway to the front: the telling ones gather there.
        if (g + h > m_T && i > 0) std::swap(m_lookups[i], m_lookups[i / 2]);
    }
    return h;
}

// Every child of the board at depth g at once: one row of each heart's table holds all its moves.
int Search::children(int g, const uint16_t* s, int last, int run) {
    const int n = m_rg.n, M = m_rg.M;
    const size_t at = static_cast<size_t>(g) * M;
    int* moves = &m_kidMove[at];
    uint64_t *c1 = &m_kidK1[at], *c2 = &m_kidK2[at];
    int* ch = &m_kidH1[at];
    uint16_t* kids = &m_kids[at * n];
    int A = 0;
    for (int m = 0; m < M; ++m)
        if (allowed(last, run, m)) moves[A++] = m;
    const uint16_t* next = m_next.data();
    const uint64_t *z1 = m_z1.data(), *z2 = m_z2.data();
    const uint8_t* dist = m_dist.data();
    for (int j = 0; j < A; ++j) {
        const uint16_t* column = next + moves[j];
        uint16_t* kid = kids + static_cast<size_t>(j) * n;
        // A board's keys are the sums of its states' parts.
        uint64_t a1 = 0, a2 = 0;
        int most = 0;
        for (int k = 0; k < n; ++k) {
            const uint16_t to = column[static_cast<size_t>(s[k]) * M];
            kid[k] = to;
            a1 += z1[to];
            a2 += z2[to];
            most = std::max<int>(most, dist[to]);
        }
        c1[j] = a1, c2[j] = a2, ch[j] = most;
    }
    m_generated += static_cast<uint64_t>(A);
    return A;
}

// Returns the least g + h met beyond the bound below this board (kInf where no board below it
// can ever be upright). `h1` is the board's bound from its hearts alone.
int Search::dfs(int g, const uint16_t* s, uint64_t k1, uint64_t k2, int last, int run, int h1) {
    const int ctx = context(last, run);
    const uint64_t t1 = k1 ^ m_c1[ctx], t2 = k2 ^ m_c2[ctx];  // the board in this context
    Entry& slot = claim(t1);
    __builtin_prefetch(&slot);
    // The tables first: they cut most boards off without touching the transposition table.
    int h = h1 >= kNever ? h1 : tableBound(g, s, h1);
    if (h >= kNever) return kInf;
    if (g + h > m_T) {
        m_finiteCut = true;
        return g + h;
    }
    Entry* known = probe(t1, t2);
    if (known && known->bound > h) {
        h = known->bound;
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
    if (known && known->iter == m_iter && known->g <= g) return m_T + 1;  // seen no deeper in this pass
    if (!known) slot = Entry{t1, static_cast<uint32_t>(t2 >> 32), m_iter, static_cast<uint8_t>(g), 0};
    else known->iter = m_iter, known->g = static_cast<uint8_t>(g);

    if ((++m_expanded & 4095) == 0) {
        if (m_timed && Clock::now() > m_deadline) m_stopped = true;
        if (m_tick) m_tick(m_T, m_expanded);
    }
    if (m_stopped) return kInf;

    const int A = children(g, s, last, run);
    const size_t at = static_cast<size_t>(g) * m_rg.M;
    int best = kInf;
    for (int j = 0; j < A; ++j) {
        const int m = m_kidMove[at + j], ch = m_kidH1[at + j];
        int r;
        if (ch >= kNever) {
            r = kInf;
        } else if (g + 1 + ch > m_T) {
            m_finiteCut = true;
            r = g + 1 + ch;
        } else {
            m_path[g] = m;
            r = dfs(g + 1, &m_kids[(at + j) * m_rg.n], m_kidK1[at + j], m_kidK2[at + j], m, m == last ? run + 1 : 1, ch);
            if (m_found || m_stopped) return r;
        }
        best = std::min(best, r);
    }
    learn(t1, t2, g, best);
    return best;
}

// No way to upright in fewer than best - g clicks from this board in this context, if it still
// holds its slot.
void Search::learn(uint64_t k1, uint64_t k2, int g, int best) {
    Entry* e = probe(k1, k2);
    if (!e) return;
    int learnt = best >= kInf ? kNever : std::min(best - g, kNever - 1);
    if (learnt > e->bound) e->bound = static_cast<uint8_t>(learnt);
}

}  // namespace vessamire::detail
