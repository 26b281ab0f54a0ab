#include "solver/bounds.h"

#include <algorithm>
#include <set>

namespace vessamire::detail {

namespace {

constexpr size_t kTableCells = size_t(1) << 21;   // largest table
constexpr size_t kTableBudget = size_t(1) << 25;  // all tables of a region
constexpr size_t kGroupCells = size_t(1) << 16;   // a group's table
constexpr size_t kMostLookups = 128;  // past this many, consulting costs more than it cuts
constexpr size_t kSharedLevel = 4096;  // cells of a table's level worth sharing among threads

// Predecessors of each state of an orbit under each move: list[start[m * (R + 1) + s] ..
// start[m * (R + 1) + s + 1]).
struct Preds {
    std::vector<uint32_t> start;
    // States are stored in 16 bits, so an orbit may have at most 65536 of them.
    std::vector<uint16_t> list;
};

// A counting sort per move: count how many states lead to each state, add the counts up into start
// positions, then drop each state into its slot. If states 0, 1 and 2 lead to 1, 1 and 0, start
// becomes 0, 1, 3, 3 and list 2, 0, 1, so the predecessors of state 1 are list[1] and list[2].
Preds predecessors(const Orbit& o, int M) {
    const int R = o.R();
    Preds p{std::vector<uint32_t>(static_cast<size_t>(M) * (R + 1), 0), std::vector<uint16_t>(static_cast<size_t>(M) * R)};
    for (int m = 0; m < M; ++m) {
        uint32_t* st = &p.start[static_cast<size_t>(m) * (R + 1)];
        // Counts go one place to the right, so that the running sum below leaves st[s] at the
        // first entry of s and st[s + 1] just past its last.
        for (int s = 0; s < R; ++s) ++st[o.next[static_cast<size_t>(s) * M + m] + 1];
        for (int s = 0; s < R; ++s) st[s + 1] += st[s];
        // The slots are handed out from a copy because st must keep the start positions for the
        // readers of the table.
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

// Backwards from the cells where every heart is upright, a level of distance at a time. A large
// level is shared among `threads` of the pool: each cell is claimed by whichever thread reaches
// it first, and its distance is the same either way.
PatternTable Patterns::build(const std::vector<int>& orbits, int threads) const {
    const int K = static_cast<int>(orbits.size()), M = m_rg.M;
    std::vector<const Orbit*> o;
    std::vector<Preds> preds;
    std::vector<uint32_t> R;
    for (int i = 0; i < K; ++i) {
        o.push_back(&m_rg.orbits[orbits[i]]);
        preds.push_back(predecessors(*o.back(), M));
        R.push_back(static_cast<uint32_t>(o.back()->R()));
    }
    PatternTable t{orbits, std::vector<uint8_t>(cellsOf(m_rg, orbits), kNever)};
    std::vector<uint32_t> level;
    // Every cell whose hearts are all upright, digit by digit.
    {
        std::vector<uint32_t> digit(K, 0);
        for (size_t cell = 0; cell < t.d.size(); ++cell) {
            bool up = true;
            for (int i = 0; i < K && up; ++i) up = o[i]->upright(static_cast<int>(digit[i]));
            if (up) t.d[cell] = 0, level.push_back(static_cast<uint32_t>(cell));
            for (int i = K - 1; i >= 0 && ++digit[i] == R[i]; --i) digit[i] = 0;
        }
    }
    // Each predecessor of a joint state is one predecessor of each heart under the same move.
    auto expand = [&](const uint32_t* cells, size_t count, uint8_t d, bool shared, std::vector<uint32_t>& out) {
        std::vector<const uint16_t*> list(K);
        std::vector<uint32_t> digit(K), from(K), to(K), at(K);
        for (size_t qi = 0; qi < count; ++qi) {
            uint32_t rest = cells[qi];
            for (int i = K - 1; i >= 0; --i) digit[i] = rest % R[i], rest /= R[i];
            for (int m = 0; m < M; ++m) {
                bool none = false;
                for (int i = 0; i < K; ++i) {
                    const uint32_t* st = &preds[i].start[static_cast<size_t>(m) * (R[i] + 1)];
                    list[i] = &preds[i].list[static_cast<size_t>(m) * R[i]];
                    from[i] = at[i] = st[digit[i]];
                    to[i] = st[digit[i] + 1];
                    none = none || from[i] == to[i];
                }
                if (none) continue;
                while (true) {
                    uint32_t pc = 0;
                    for (int i = 0; i < K; ++i) pc = pc * R[i] + list[i][at[i]];
                    if (shared) {
                        uint8_t never = kNever;
                        uint8_t* cell = &t.d[pc];
                        if (__atomic_load_n(cell, __ATOMIC_RELAXED) == kNever &&
                            __atomic_compare_exchange_n(cell, &never, static_cast<uint8_t>(d + 1), false, __ATOMIC_RELAXED,
                                                        __ATOMIC_RELAXED))
                            out.push_back(pc);
                    } else if (t.d[pc] == kNever) {
                        t.d[pc] = d + 1, out.push_back(pc);
                    }
                    int i = K - 1;
                    while (i >= 0 && ++at[i] == to[i]) at[i] = from[i], --i;
                    if (i < 0) break;
                }
            }
        }
    };
    for (uint8_t d = 0; !level.empty() && d < kNever - 1; ++d) {
        const int workers = level.size() >= kSharedLevel ? threads : 1;
        std::vector<std::vector<uint32_t>> found(workers);
        if (workers == 1) {
            expand(level.data(), level.size(), d, false, found[0]);
        } else {
            Pool::shared().run(workers, [&](int w) {
                const size_t lo = level.size() * w / workers, hi = level.size() * (w + 1) / workers;
                expand(level.data() + lo, hi - lo, d, true, found[w]);
            });
        }
        level.clear();
        for (const auto& f : found) level.insert(level.end(), f.begin(), f.end());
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
    const PatternTable& t = orbitTable(orbits);
    use.d = t.d.data();
    use.size = static_cast<int>(hearts.size());
    for (int i = 0; i < use.size; ++i) use.k[i] = hearts[i], use.r[i] = static_cast<uint32_t>(m_rg.R(hearts[i]));
    return t;
}

const PatternTable& Patterns::orbitTable(const std::vector<int>& orbits) {
    auto it = m_tables.find(orbits);
    if (it == m_tables.end()) {
        m_cells += cellsOf(m_rg, orbits);
        it = m_tables.emplace(orbits, build(orbits, m_threads)).first;
    }
    return it->second;
}

// A level of a table shared among threads waits for every thread at its end, and its cells are
// claimed in one another's cache lines; tables built side by side, one to a thread, do neither.
// So several tables go one to a thread, the largest first, and a lone table shares its levels.
bool Patterns::buildAll(std::vector<std::vector<int>> wanted, const Deadline& deadline) {
    std::erase_if(wanted, [&](const std::vector<int>& orbits) { return m_tables.count(orbits) > 0; });
    if (wanted.size() <= 1 || m_threads <= 1) {
        for (const std::vector<int>& orbits : wanted) {
            if (deadline.passed()) return false;
            orbitTable(orbits);
        }
        return true;
    }
    std::stable_sort(wanted.begin(), wanted.end(), [&](const std::vector<int>& x, const std::vector<int>& y) {
        return cellsOf(m_rg, x) > cellsOf(m_rg, y);
    });
    std::vector<PatternTable> built(wanted.size());  // no cells: not built before the deadline
    std::atomic<size_t> next{0};
    Pool::shared().run(static_cast<int>(std::min<size_t>(m_threads, wanted.size())), [&](int) {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < wanted.size();) {
            if (deadline.passed()) return;
            built[i] = build(wanted[i], 1);
        }
    });
    bool all = true;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (built[i].d.empty()) {
            all = false;
            continue;
        }
        m_cells += cellsOf(m_rg, wanted[i]);
        m_tables.emplace(wanted[i], std::move(built[i]));
    }
    return all;
}

// For each bound B and each state, keeps a row of bits telling which other states need more than B
// moves when paired with it. States of all orbits share one numbering through offset. Pairs of
// orbits without a table leave their bits clear. Returns false with `out` untouched when the sets
// would exceed `bytes`.
bool Patterns::pairSets(PairSets& out, size_t bytes) const {
    const std::vector<int> offset = m_rg.offsets();
    PairSets p;
    p.G = m_rg.states();
    // Rounds up to whole words: 130 states need 3.
    p.W = (p.G + 63) / 64;
    int most = 0;
    for (const auto& [orbits, t] : m_tables)
        if (orbits.size() == 2)
            for (uint8_t v : t.d)
                if (v != kNever) most = std::max<int>(most, v);
    p.levels = most + 1;  // the last keeps only the never sets
    const size_t G = static_cast<size_t>(p.G), words = static_cast<size_t>(p.levels) * G * p.W;
    if (words * sizeof(uint64_t) > bytes) return false;
    p.bits.assign(words, 0);
    // Sets the bit in every level below `past`. If the largest distance is 9 there are 10 levels:
    // a distance of 3 marks levels 0 to 2, and kNever marks all ten.
    auto mark = [&](size_t a, size_t b, int past) {
        for (int B = 0; B < past; ++B) p.bits[(static_cast<size_t>(B) * G + a) * p.W + b / 64] |= uint64_t(1) << (b % 64);
    };
    for (const auto& [orbits, t] : m_tables) {
        if (orbits.size() != 2) continue;
        const size_t ra = m_rg.orbits[orbits[0]].R(), rb = m_rg.orbits[orbits[1]].R();
        for (size_t i = 0; i < ra; ++i)
            for (size_t j = 0; j < rb; ++j) {
                const int past = std::min<int>(t.d[i * rb + j], p.levels);  // past every bound below it
                if (past == 0) continue;
                const size_t x = offset[orbits[0]] + i, y = offset[orbits[1]] + j;
                // Marked both ways round, so either state of the pair can choose the row.
                mark(x, y, past), mark(y, x, past);
            }
    }
    out = std::move(p);
    return true;
}

bool Patterns::conflicts(Conflicts& out, size_t bytes, const Deadline& deadline, bool& timedOut) {
    const int O = static_cast<int>(m_rg.orbits.size());
    Conflicts c;
    const std::vector<int> offset = m_rg.offsets();
    c.G = m_rg.states();
    c.W = (c.G + 63) / 64;
    const size_t G = static_cast<size_t>(c.G);
    // Every table over three orbits, and the largest bound any of them gives short of never.
    std::vector<const PatternTable*> tables(static_cast<size_t>(O) * O * O);
    if (G * G * c.W * sizeof(uint64_t) > bytes) return false;
    size_t fresh = 0;  // cells of the tables not built yet: a few, or the sets cost more than they save
    std::vector<std::vector<int>> wanted;
    for (int a = 0; a < O; ++a)
        for (int b = a; b < O; ++b)
            for (int d = b; d < O; ++d) {
                std::vector<int> orbits{a, b, d};
                const size_t cells = cellsOf(m_rg, orbits);
                if (!m_tables.count(orbits)) fresh += cells;
                if (!m_tables.count(orbits) && (cells > kTableCells || m_cells + fresh > kTableBudget)) return false;
                wanted.push_back(std::move(orbits));
            }
    if (fresh > kTableCells) return false;
    if (!buildAll(std::move(wanted), deadline)) {
        timedOut = true;
        return false;
    }
    int most = 0;
    for (int a = 0; a < O; ++a)
        for (int b = a; b < O; ++b)
            for (int d = b; d < O; ++d) {
                const PatternTable& t = m_tables.at({a, b, d});
                tables[(static_cast<size_t>(a) * O + b) * O + d] = &t;
                for (uint8_t v : t.d)
                    if (v != kNever) most = std::max<int>(most, v);
            }
    c.levels = most + 1;  // the last keeps only the never sets
    const size_t words = static_cast<size_t>(c.levels) * G * G * c.W;
    if (words * sizeof(uint64_t) > bytes) return false;
    c.bits.assign(words, 0);
    auto mark = [&](size_t a, size_t b, size_t x, int past) {
        for (int B = 0; B < past; ++B)
            c.bits[((static_cast<size_t>(B) * G + a) * G + b) * c.W + x / 64] |= uint64_t(1) << (x % 64);
    };
    // Each cell of each table, under all six orders of its three hearts (they are alike). Each
    // thread writes the sets of its own share of first states.
    const int workers = G * G * G >= kSharedLevel * 64 ? m_threads : 1;
    auto markShare = [&](int w) {
        const size_t lo = G * w / workers, hi = G * (w + 1) / workers;
        auto mine = [&](size_t x) { return x >= lo && x < hi; };
        for (int a = 0; a < O; ++a)
            for (int b = a; b < O; ++b)
                for (int d = b; d < O; ++d) {
                    const PatternTable& t = *tables[(static_cast<size_t>(a) * O + b) * O + d];
                    const size_t ra = m_rg.orbits[a].R(), rb = m_rg.orbits[b].R(), rd = m_rg.orbits[d].R();
                    size_t cell = 0;
                    for (size_t i = 0; i < ra; ++i)
                        for (size_t j = 0; j < rb; ++j)
                            for (size_t k = 0; k < rd; ++k, ++cell) {
                                const int past = std::min<int>(t.d[cell], c.levels);  // past every bound below it
                                if (past == 0) continue;
                                const size_t x = offset[a] + i, y = offset[b] + j, z = offset[d] + k;
                                if (mine(x)) mark(x, y, z, past), mark(x, z, y, past);
                                if (mine(y)) mark(y, x, z, past), mark(y, z, x, past);
                                if (mine(z)) mark(z, x, y, past), mark(z, y, x, past);
                            }
                }
    };
    if (workers == 1) markShare(0);
    else Pool::shared().run(workers, markShare);
    out = std::move(c);
    return true;
}

// Puts hearts with few states together in tables of three or more, smallest first so that more of
// them fit. Hearts left outside a group keep -1 and are covered by pairs.
void Patterns::addGroups() {
    m_groupOf.assign(m_rg.n, -1);
    std::vector<int> hearts(m_rg.n);
    for (int k = 0; k < m_rg.n; ++k) hearts[k] = k;
    std::stable_sort(hearts.begin(), hearts.end(), [&](int x, int y) { return m_rg.R(x) < m_rg.R(y); });
    // Fill each group while its table stays small; a group of two is only a pair.
    std::vector<int> group;
    size_t cells = 1;
    int groups = 0;
    auto close = [&] {
        if (group.size() >= 3) {
            Lookup use{};
            table(group, use);
            m_lookups.push_back(use);
            for (int h : group) m_groupOf[h] = groups;
            ++groups;
        }
        group.clear();
        cells = 1;
    };
    for (int h : hearts) {
        const size_t r = static_cast<size_t>(m_rg.R(h));
        // The hearts are sorted by state count, so all later ones are too large as well: 40 states
        // pass with 64000 cells, 41 fail with 68921.
        if (r * r * r > kGroupCells) break;  // too many states to share a table with two others
        // Three hearts of 30 states take 27000 cells; a fourth would make 810000, so the group is
        // closed and that heart begins the next one.
        if (cells * r > kGroupCells || static_cast<int>(group.size()) == kMostInTable || m_cells + cells * r > kTableBudget)
            close();
        group.push_back(h);
        cells *= r;
    }
    // The last group is still open when the loop ends.
    close();
}

// False means one of two things: the deadline passed, with timedOut set, or a pair has kNever at
// the start and is handed back in `never`.
bool Patterns::addPairs(std::pair<int, int>& never, const Deadline& deadline, bool& timedOut) {
    std::map<std::vector<int>, bool> telling;  // per pair of orbits: says more than the hearts alone
    for (int a = 0; a < m_rg.n; ++a)
        for (int b = a + 1; b < m_rg.n; ++b) {
            if (m_groupOf[a] >= 0 && m_groupOf[a] == m_groupOf[b]) continue;  // the group says it all
            if (deadline.passed()) {
                timedOut = true;
                return false;
            }
            std::vector<int> orbits{m_rg.orbitOf[a], m_rg.orbitOf[b]};
            std::sort(orbits.begin(), orbits.end());
            const size_t cells = cellsOf(m_rg, orbits);
            // A table that exists costs nothing more, so the limits apply to new ones only. A pair
            // skipped here just adds no lookup.
            if (!m_tables.count(orbits) && (cells > kTableCells || m_cells + cells > kTableBudget)) continue;
            Lookup use{};
            const PatternTable& t = table({a, b}, use);
            if (use.at(m_rg.start.data()) == kNever) {
                never = {a, b};
                return false;
            }
            // The answer depends on the orbits alone, so it is worked out once and reused by other
            // hearts on them. Hearts needing 3 and 4 moves alone need at least 4 together: a table
            // giving 4 everywhere adds nothing, one cell giving 6 makes it worth consulting.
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
    // The list is sorted by now, so the lookups dropped are those with the lowest values at the
    // start.
    if (m_lookups.size() > kMostLookups) m_lookups.resize(kMostLookups);
    return true;
}

bool Patterns::addTriples(int most, const Deadline& deadline) {
    struct Candidate {
        int value;
        int k[3];
    };
    std::vector<Candidate> candidates;
    // Every three hearts not all in one group, with their orbits in order.
    auto eachTriple = [&](auto&& f) {
        for (int a = 0; a < m_rg.n; ++a)
            for (int b = a + 1; b < m_rg.n; ++b)
                for (int c = b + 1; c < m_rg.n; ++c) {
                    if (m_groupOf[a] >= 0 && m_groupOf[a] == m_groupOf[b] && m_groupOf[b] == m_groupOf[c]) continue;
                    std::vector<int> orbits{m_rg.orbitOf[a], m_rg.orbitOf[b], m_rg.orbitOf[c]};
                    std::sort(orbits.begin(), orbits.end());
                    f(a, b, c, orbits);
                }
    };
    // The tables the candidates need, each within the budget left after those before it; building
    // them can take a while on a large region.
    std::vector<std::vector<int>> wanted;
    std::set<std::vector<int>> planned;
    size_t plannedCells = 0;
    eachTriple([&](int, int, int, const std::vector<int>& orbits) {
        if (m_tables.count(orbits) || planned.count(orbits)) return;
        const size_t cells = cellsOf(m_rg, orbits);
        if (cells > kTableCells || m_cells + plannedCells + cells > kTableBudget) return;
        wanted.push_back(orbits);
        planned.insert(orbits);
        plannedCells += cells;
    });
    if (!buildAll(std::move(wanted), deadline)) return false;
    eachTriple([&](int a, int b, int c, const std::vector<int>& orbits) {
        if (!m_tables.count(orbits)) return;  // past the budget
        Lookup use{};
        table({a, b, c}, use);
        candidates.push_back({use.at(m_rg.start.data()), {a, b, c}});
    });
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
        for (const Lookup& t : triples)
            if (t.holds(pair.k[0]) && t.holds(pair.k[1])) return true;
        return false;
    };
    std::erase_if(m_lookups, [&](const Lookup& l) { return l.size == 2 && covered(l); });
    m_lookups.insert(m_lookups.begin(), triples.begin(), triples.end());
    m_triples = true;
    return true;
}

}  // namespace vessamire::detail
