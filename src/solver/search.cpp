#include "solver/search.h"

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>

namespace vessamire::detail {

BfsOutcome breadthFirst(const Region& rg, int cap, std::vector<int>& solution, uint64_t& expanded) {
    if (cap <= 0) return BfsOutcome::TooBig;
    const int n = rg.n;
    // Hearts are alike, so a board is the set of their states.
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

Search::Search(const Region& rg, const std::vector<PairTable>& pairs, Clock::time_point deadline, bool timed,
               std::function<void(int, uint64_t)> tick)
    : m_rg(rg), m_pairs(pairs), m_deadline(deadline), m_timed(timed), m_tick(std::move(tick)) {
    // Zobrist keys over model heart states: hearts that swap places give the same board.
    std::mt19937_64 rnd(0x5eed);
    size_t total = 0;
    for (int k = 0; k < rg.n; ++k)
        total = std::max<size_t>(total, 1 + *std::max_element(rg.global[k].begin(), rg.global[k].end()));
    m_z1.resize(total);
    m_z2.resize(total);
    for (size_t i = 0; i < total; ++i) m_z1[i] = rnd(), m_z2[i] = rnd();
    m_table.assign(size_t(1) << kTableBits, Entry{});
}

int Search::heuristic(const uint16_t* s, int enough) const {
    int h = 0;
    for (int k = 0; k < m_rg.n; ++k) h = std::max<int>(h, m_rg.dist[k][s[k]]);
    if (h > enough) return h;
    for (const PairTable& p : m_pairs) {
        h = std::max(h, p.at(s));
        if (h > enough) return h;
    }
    return h;
}

void Search::prepare(int maxDepth) {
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
}

Search::Outcome Search::run(int from, int maxDepth, int& bound) {
    prepare(maxDepth);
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

// Returns the least f = g + h met beyond the bound below this board (kInf where no board
// below it can ever be upright).
int Search::dfs(int g) {
    const int n = m_rg.n;
    const uint16_t* s = &m_states[static_cast<size_t>(g) * n];
    const uint64_t k1 = m_f1[g], k2 = m_f2[g];
    Entry& e = slot(k1);
    __builtin_prefetch(&e);
    // The tables first: they cut most boards off without touching the transposition table.
    int h = heuristic(s, m_T - g);
    if (h >= kNever) return kInf;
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
    learn(k1, k2, g, best);
    return best;
}

// No way to upright in fewer than best - g clicks from this board, if it still holds its slot.
void Search::learn(uint64_t k1, uint64_t k2, int g, int best) {
    Entry& e = slot(k1);
    if (e.k1 != k1 || e.k2 != k2) return;
    int learnt = best >= kInf ? kNever : std::min(best - g, kNever - 1);
    if (learnt > e.bound) e.bound = static_cast<uint8_t>(learnt);
}

}  // namespace vessamire::detail
