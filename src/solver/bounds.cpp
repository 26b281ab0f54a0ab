#include "solver/bounds.h"

#include <algorithm>

namespace vessamire::detail {

namespace {

constexpr size_t kTableCells = size_t(1) << 21;   // largest table
constexpr size_t kTableBudget = size_t(1) << 25;  // all tables of a region

// Predecessors of each state of an orbit under each move: list[start[m * (R + 1) + s] ..
// start[m * (R + 1) + s + 1]).
struct Preds {
    std::vector<uint32_t> start;
    std::vector<uint16_t> list;
};

Preds predecessors(const Orbit& o, int M) {
    const int R = o.R();
    Preds p{std::vector<uint32_t>(static_cast<size_t>(M) * (R + 1), 0), std::vector<uint16_t>(static_cast<size_t>(M) * R)};
    for (int m = 0; m < M; ++m) {
        uint32_t* st = &p.start[static_cast<size_t>(m) * (R + 1)];
        for (int s = 0; s < R; ++s) ++st[o.next[static_cast<size_t>(s) * M + m] + 1];
        for (int s = 0; s < R; ++s) st[s + 1] += st[s];
        std::vector<uint32_t> fill(st, st + R);
        uint16_t* list = &p.list[static_cast<size_t>(m) * R];
        for (int s = 0; s < R; ++s) list[fill[o.next[static_cast<size_t>(s) * M + m]]++] = static_cast<uint16_t>(s);
    }
    return p;
}

size_t cellsOf(const Region& rg, const std::vector<int>& orbits) {
    size_t cells = 1;
    for (int o : orbits) cells *= static_cast<size_t>(rg.orbits[o].R());
    return cells;
}

}  // namespace

PatternTable Patterns::build(const std::vector<int>& orbits) const {
    const int K = static_cast<int>(orbits.size()), M = m_rg.M;
    const Orbit* o[3] = {&m_rg.orbits[orbits[0]], K > 1 ? &m_rg.orbits[orbits[1]] : nullptr,
                         K > 2 ? &m_rg.orbits[orbits[2]] : nullptr};
    const uint32_t R0 = o[0]->R(), R1 = K > 1 ? o[1]->R() : 1, R2 = K > 2 ? o[2]->R() : 1;
    std::vector<Preds> preds;
    for (int i = 0; i < K; ++i) preds.push_back(predecessors(*o[i], M));
    PatternTable t{orbits, std::vector<uint8_t>(static_cast<size_t>(R0) * R1 * R2, kNever)};
    std::vector<uint32_t> queue;
    for (uint32_t a = 0; a < R0; ++a)
        for (uint32_t b = 0; b < R1; ++b)
            for (uint32_t c = 0; c < R2; ++c)
                if (o[0]->upright(a) && (K < 2 || o[1]->upright(b)) && (K < 3 || o[2]->upright(c))) {
                    uint32_t cell = (a * R1 + b) * R2 + c;
                    t.d[cell] = 0;
                    queue.push_back(cell);
                }
    // Each predecessor of a joint state is one predecessor of each heart under the same move.
    auto range = [&](int i, int m, uint32_t s, uint32_t R, const uint16_t*& list, uint32_t& from, uint32_t& to) {
        const Preds& p = preds[i];
        const uint32_t* st = &p.start[static_cast<size_t>(m) * (R + 1)];
        list = &p.list[static_cast<size_t>(m) * R];
        from = st[s];
        to = st[s + 1];
    };
    static const uint16_t kZero = 0;
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        const uint32_t cell = queue[qi];
        const uint32_t c = cell % R2, b = (cell / R2) % R1, a = cell / (R1 * R2);
        const uint8_t d = t.d[cell];
        if (d >= kNever - 1) continue;
        for (int m = 0; m < M; ++m) {
            const uint16_t *la, *lb = &kZero, *lc = &kZero;
            uint32_t a0, a1, b0 = 0, b1 = 1, c0 = 0, c1 = 1;
            range(0, m, a, R0, la, a0, a1);
            if (K > 1) range(1, m, b, R1, lb, b0, b1);
            if (K > 2) range(2, m, c, R2, lc, c0, c1);
            for (uint32_t i = a0; i < a1; ++i)
                for (uint32_t j = b0; j < b1; ++j)
                    for (uint32_t l = c0; l < c1; ++l) {
                        const uint32_t pc = (la[i] * R1 + (K > 1 ? lb[j] : 0)) * R2 + (K > 2 ? lc[l] : 0);
                        if (t.d[pc] == kNever) t.d[pc] = d + 1, queue.push_back(pc);
                    }
        }
    }
    return t;
}

// The table for a set of hearts, built once per set of orbits; `use` learns its indexing.
const PatternTable& Patterns::table(std::vector<int> hearts, Lookup& use) {
    std::sort(hearts.begin(), hearts.end(), [&](int x, int y) {
        return m_rg.orbitOf[x] != m_rg.orbitOf[y] ? m_rg.orbitOf[x] < m_rg.orbitOf[y] : x < y;
    });
    std::vector<int> orbits;
    for (int h : hearts) orbits.push_back(m_rg.orbitOf[h]);
    auto it = m_tables.find(orbits);
    if (it == m_tables.end()) {
        m_cells += cellsOf(m_rg, orbits);
        it = m_tables.emplace(orbits, build(orbits)).first;
    }
    use.d = it->second.d.data();
    use.size = static_cast<int>(hearts.size());
    for (int i = 0; i < 3; ++i) use.k[i] = i < use.size ? hearts[i] : hearts[0];
    use.r1 = use.size > 1 ? m_rg.R(hearts[1]) : 1;
    use.r2 = use.size > 2 ? m_rg.R(hearts[2]) : 1;
    return it->second;
}

bool Patterns::addPairs(std::pair<int, int>& never, std::chrono::steady_clock::time_point deadline, bool timed,
                        bool& timedOut) {
    std::map<std::vector<int>, bool> telling;  // per pair of orbits: says more than the hearts alone
    for (int a = 0; a < m_rg.n; ++a)
        for (int b = a + 1; b < m_rg.n; ++b) {
            if (timed && std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                return false;
            }
            std::vector<int> orbits{m_rg.orbitOf[a], m_rg.orbitOf[b]};
            std::sort(orbits.begin(), orbits.end());
            const size_t cells = cellsOf(m_rg, orbits);
            if (!m_tables.count(orbits) && (cells > kTableCells || m_cells + cells > kTableBudget)) continue;
            Lookup use{};
            const PatternTable& t = table({a, b}, use);
            if (use.at(m_rg.start.data()) == kNever) {
                never = {a, b};
                return false;
            }
            auto [tell, fresh] = telling.try_emplace(orbits, false);
            if (fresh) {
                const Orbit& o0 = m_rg.orbits[orbits[0]];
                const Orbit& o1 = m_rg.orbits[orbits[1]];
                for (int x = 0; x < o0.R() && !tell->second; ++x)
                    for (int y = 0; y < o1.R() && !tell->second; ++y)
                        tell->second = t.d[static_cast<size_t>(x) * o1.R() + y] > std::max(o0.dist[x], o1.dist[y]);
            }
            if (tell->second) m_lookups.push_back(use);
        }
    // The most telling at the start first: they cut boards off soonest.
    std::stable_sort(m_lookups.begin(), m_lookups.end(), [&](const Lookup& x, const Lookup& y) {
        return x.at(m_rg.start.data()) > y.at(m_rg.start.data());
    });
    return true;
}

void Patterns::addTriples(int most) {
    m_triples = true;
    struct Candidate {
        int value;
        int k[3];
    };
    std::vector<Candidate> candidates;
    for (int a = 0; a < m_rg.n; ++a)
        for (int b = a + 1; b < m_rg.n; ++b)
            for (int c = b + 1; c < m_rg.n; ++c) {
                std::vector<int> orbits{m_rg.orbitOf[a], m_rg.orbitOf[b], m_rg.orbitOf[c]};
                std::sort(orbits.begin(), orbits.end());
                const size_t cells = cellsOf(m_rg, orbits);
                if (!m_tables.count(orbits) && (cells > kTableCells || m_cells + cells > kTableBudget)) continue;
                Lookup use{};
                table({a, b, c}, use);
                candidates.push_back({use.at(m_rg.start.data()), {a, b, c}});
            }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.value > y.value; });
    std::vector<Lookup> triples;
    for (const Candidate& c : candidates) {
        if (static_cast<int>(triples.size()) >= most) break;
        Lookup use{};
        table({c.k[0], c.k[1], c.k[2]}, use);
        triples.push_back(use);
    }
    // A pair inside a chosen triple never tells more than the triple.
    auto covered = [&](const Lookup& pair) {
        for (const Lookup& t : triples) {
            int hits = 0;
            for (int i = 0; i < 3; ++i) hits += t.k[i] == pair.k[0] || t.k[i] == pair.k[1];
            if (hits == 2) return true;
        }
        return false;
    };
    std::erase_if(m_lookups, [&](const Lookup& l) { return l.size == 2 && covered(l); });
    m_lookups.insert(m_lookups.begin(), triples.begin(), triples.end());
}

}  // namespace vessamire::detail
