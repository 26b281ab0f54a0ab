#include "solver/search.h"

#include <algorithm>
#include <memory>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

// ---- the shared transposition table

namespace {
constexpr size_t kStripes = 4096;  // locks of the striped table
}

Table::Table(int bits, bool striped)
    : m_bits(bits), m_mask((size_t(1) << bits) - 1), m_slots(makeSlots(size_t(1) << bits)), m_striped(striped) {
    if (striped) m_locks.reset(new std::atomic<bool>[kStripes]);
}

Table::Slots Table::makeSlots(size_t n) {
    Slot* p = static_cast<Slot*>(allocateLarge(n * sizeof(Slot)));
    std::uninitialized_value_construct_n(p, n);
    return Slots(p);
}

uint64_t Table::pack(const Entry& e) {
    return uint64_t(e.check) << 40 | uint64_t(e.iter) << 24 | uint64_t(e.g) << 16 | uint64_t(e.bound) << 8;
}

Table::Entry Table::unpack(uint64_t a, uint64_t b) {
    Entry e;
    e.k1 = a ^ b;
    e.check = static_cast<uint32_t>(b >> 40);
    e.iter = static_cast<uint16_t>(b >> 24);
    e.g = static_cast<uint8_t>(b >> 16);
    e.bound = static_cast<uint8_t>(b >> 8);
    return e;
}

void Table::lock(size_t slot) const {
    std::atomic<bool>& l = m_locks[slot & (kStripes - 1)];
    while (l.exchange(true, std::memory_order_acquire))
        while (l.load(std::memory_order_relaxed)) {
        }
}

void Table::unlock(size_t slot) const { m_locks[slot & (kStripes - 1)].store(false, std::memory_order_release); }

bool Table::read(uint64_t k1, uint64_t k2, Entry& e) const {
    const size_t i = k1 & m_mask;
    if (m_striped) lock(i);
    const uint64_t a = m_slots[i].a.load(std::memory_order_relaxed), b = m_slots[i].b.load(std::memory_order_relaxed);
    if (m_striped) unlock(i);
    e = unpack(a, b);
    return e.iter != 0 && e.k1 == k1 && e.check == checkOf(k2);
}

void Table::write(const Entry& e) {
    const size_t i = e.k1 & m_mask;
    const uint64_t b = pack(e);
    if (m_striped) lock(i);
    m_slots[i].a.store(e.k1 ^ b, std::memory_order_relaxed);
    m_slots[i].b.store(b, std::memory_order_relaxed);
    if (m_striped) unlock(i);
}

// Twice the slots, each entry moved to its new place; what two entries shared is lost.
void Table::grow() {
    Slots old = std::move(m_slots);
    const size_t was = m_mask + 1;
    ++m_bits;
    m_mask = (size_t(1) << m_bits) - 1;
    m_slots = makeSlots(m_mask + 1);
    for (size_t i = 0; i < was; ++i) {
        const Entry e = unpack(old[i].a.load(std::memory_order_relaxed), old[i].b.load(std::memory_order_relaxed));
        if (e.iter != 0 && (e.k1 & (was - 1)) == i) write(e);
    }
}

// The pass counter wrapped: nothing seen is trusted as this pass's.
void Table::renumberPasses() {
    for (size_t i = 0; i <= m_mask; ++i) {
        Entry e = unpack(m_slots[i].a.load(std::memory_order_relaxed), m_slots[i].b.load(std::memory_order_relaxed));
        if (e.iter == 0 || (e.k1 & m_mask) != i) continue;
        e.iter = 1;
        write(e);
    }
}

// ---- the search

namespace {

constexpr int kTasksPerThread = 64;  // subtrees a pass is cut into, per thread
constexpr int kMostSplitDepth = 12;
constexpr int kLeastTaskDepth = 3;   // clicks a subtree leaves below its board, at least
// Clicks a board must leave below it, up to the bound, for the transposition table to keep it in a
// pass cut into subtrees. Of the deep bench levels' boards, those with fewer are nine in ten; on 4
// threads, passing them by costs up to 3% more boards and saves 4-13% of the time. A pass on one
// thread keeps every board: there a look-up costs next to nothing, and the pack's levels, whose
// bounds are low, would need half as many boards again without them.
constexpr int kTabledClicks = 9;

}  // namespace

Search::Search(const Region& rg, Clock::time_point deadline, bool timed, std::function<void(int, uint64_t)> tick,
               int threads, bool striped, const std::atomic<bool>* cancel)
    : m_rg(rg), m_deadline(deadline), m_timed(timed), m_tick(std::move(tick)), m_cancel(cancel),
      m_table(kFirstTableBits, striped) {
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
    prepareMoves();
    std::mt19937_64 rnd(0xc0ffee);
    const int contexts = 1 + rg.M * m_maxRun;
    m_c1.resize(contexts);
    m_c2.resize(contexts);
    for (int c = 1; c < contexts; ++c) m_c1[c] = rnd(), m_c2[c] = rnd();
    threads = std::clamp(threads, 1, kMostThreads);
    for (int i = 0; i < threads; ++i) m_walkers.push_back(std::make_unique<Walker>(*this, i));
}

Search::~Search() = default;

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

bool Search::pastDeadline() const {
    return (m_timed && Clock::now() > m_deadline) || (m_cancel && m_cancel->load(std::memory_order_relaxed));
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
    updateWalkers();
}

void Search::updateWalkers() {
    for (auto& w : m_walkers) {
        w->setLookups(m_lookups);
        w->setPairs(m_rg.n, m_conflicts != nullptr);
    }
}

void Search::setPairSets(const PairSets* pairs) {
    m_pairSets = pairs;
    dropHeld();
}

void Search::setConflicts(const Conflicts* conflicts) {
    m_conflicts = conflicts;
    dropHeld();
}

int Search::heuristic(const uint16_t* local, int enough) {
    std::vector<uint16_t> s(m_rg.n);
    for (int k = 0; k < m_rg.n; ++k) s[k] = static_cast<uint16_t>(m_offset[m_rg.orbitOf[k]] + local[k]);
    return m_walkers[0]->bound(s.data(), enough);
}

uint64_t Search::expanded() const {
    uint64_t total = 0;
    for (const auto& w : m_walkers) total += w->expanded;
    return total;
}

uint64_t Search::generated() const {
    uint64_t total = 0;
    for (const auto& w : m_walkers) total += w->generated;
    return total;
}

Search::Outcome Search::run(int from, int maxDepth, int& bound, uint64_t budget) {
    for (auto& w : m_walkers) w->prepare(maxDepth);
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
        const uint64_t done = expanded();
        if (budget > 0 && done > budget) return Outcome::Budget;
        // A table well below the boards a pass writes to it forgets too much.
        uint64_t stored = 0;
        for (const auto& w : m_walkers) stored += w->stored;
        while (m_table.bits() < kMostTableBits && stored - m_storedAtGrowth > (uint64_t(2) << m_table.bits())) {
            m_table.grow();
            m_storedAtGrowth = stored;
        }
        if (++m_iter == 0) {
            m_table.renumberPasses();
            m_iter = 2;
        }
        m_T = T;
        if (m_tick) m_tick(T, done);
        bool found = false, finiteCut = false;
        const int next = threads() > 1 && m_lastPass >= m_splitFrom ? passSplit(m_start.data(), k1, k2, h1, found, finiteCut)
                                                                   : passAlone(m_start.data(), k1, k2, h1, found, finiteCut);
        m_lastPass = expanded() - done;
        if (m_stopped) return Outcome::Stopped;
        if (found) {
            bound = static_cast<int>(m_solution.size());
            return Outcome::Found;
        }
        if (!finiteCut) return Outcome::Exhausted;
        T = std::max(T + 1, next);
    }
}

int Search::passAlone(const uint16_t* start, uint64_t k1, uint64_t k2, int h1, bool& found, bool& finiteCut) {
    Walker& w = *m_walkers[0];
    m_firstFound.store(kInf, std::memory_order_relaxed);
    m_tabledClicks = 0;
    w.startPass();
    const int next = w.dfs(0, start, k1, k2, -1, 0, h1);
    m_stopped = m_stop.load(std::memory_order_relaxed);
    if (w.found && !m_stopped) {
        found = true;
        m_solution.assign(w.path.begin(), w.path.begin() + w.foundDepth);
    }
    finiteCut = w.finiteCut;
    return next;
}

// Lists the subtrees of a pass: the boards below the start, a level at a time, each in the
// place where a single thread would meet it, until there are enough to share out. Returns the
// least g + h met beyond the bound above them.
int Search::splitTasks(const uint16_t* start, uint64_t k1, uint64_t k2, int h1, bool& finiteCut) {
    const int n = m_rg.n;
    Walker& w = *m_walkers[0];
    w.startPass();
    m_tasks.assign(1, Task{0, -1, 0, h1, k1, k2, 0});
    m_taskMoves.clear();
    m_taskStates.assign(start, start + n);
    const size_t enough = static_cast<size_t>(kTasksPerThread) * threads();
    const int deepest = std::min(kMostSplitDepth, m_T - kLeastTaskDepth);
    struct Seen {
        uint64_t t2;
        int g;
    };
    std::unordered_map<uint64_t, Seen> seen;  // boards in their context, at the least depth met
    int best = kInf;
    std::vector<Task> tasks;
    std::vector<int> moves;
    std::vector<uint16_t> states;
    for (int depth = 0; depth < deepest && m_tasks.size() < enough; ++depth) {
        tasks.clear();
        moves.clear();
        states.clear();
        bool grew = false;
        for (const Task& t : m_tasks) {
            const uint16_t* s = &m_taskStates[t.at * n];
            // Every task of a level keeps depth + 1 clicks, a board kept whole padded out.
            auto keep = [&](const Task& k, const int* path, const uint16_t* hearts) {
                Task c = k;
                c.at = tasks.size();
                moves.insert(moves.end(), path, path + depth + 1);
                states.insert(states.end(), hearts, hearts + n);
                tasks.push_back(c);
            };
            const int* path = m_taskMoves.data() + t.at * depth;
            if (t.g < depth) {  // a board kept whole: its subtree is one task
                std::vector<int> padded(path, path + t.g);
                padded.resize(depth + 1, -1);
                keep(t, padded.data(), s);
                continue;
            }
            const int ctx = context(t.last, t.run);
            const uint64_t t1 = t.k1 ^ m_c1[ctx], t2 = t.k2 ^ m_c2[ctx];
            int h = t.h1 >= kNever ? t.h1 : w.tableBound(t.g, s, t.h1);
            if (h >= kNever) continue;
            if (t.g + h > m_T) {
                finiteCut = true;
                best = std::min(best, t.g + h);
                continue;
            }
            Table::Entry known;
            if (m_table.read(t1, t2, known) && known.bound > h) {
                h = known.bound;
                if (h >= kNever) continue;
                if (t.g + h > m_T) {
                    finiteCut = true;
                    best = std::min(best, t.g + h);
                    continue;
                }
            }
            auto [it, fresh] = seen.try_emplace(t1, Seen{t2, t.g});
            if (!fresh && it->second.t2 == t2 && it->second.g <= t.g) {
                best = std::min(best, m_T + 1);  // the same subtree as one before it
                continue;
            }
            if (h == 0) {  // solved: its task finds it at once
                std::vector<int> padded(path, path + t.g);
                padded.resize(depth + 1, -1);
                keep(t, padded.data(), s);
                continue;
            }
            ++w.expanded;
            const int A = w.children(t.g, s, t.last, t.run);
            const size_t at = static_cast<size_t>(t.g) * m_rg.M;
            std::vector<int> childPath(path, path + t.g);
            childPath.push_back(0);
            for (int j = 0; j < A; ++j) {
                const int m = w.kidMove[at + j], ch = w.kidH1[at + j];
                if (ch >= kNever) continue;
                if (t.g + 1 + ch > m_T) {
                    finiteCut = true;
                    best = std::min(best, t.g + 1 + ch);
                    continue;
                }
                childPath.back() = m;
                keep(Task{t.g + 1, m, m == t.last ? t.run + 1 : 1, ch, w.kidK1[at + j], w.kidK2[at + j], 0},
                     childPath.data(), &w.kids[(at + j) * n]);
                grew = true;
            }
        }
        std::swap(m_tasks, tasks);
        std::swap(m_taskMoves, moves);
        std::swap(m_taskStates, states);
        if (!grew) break;
    }
    return best;
}

int Search::passSplit(const uint16_t* start, uint64_t k1, uint64_t k2, int h1, bool& found, bool& finiteCut) {
    int best = splitTasks(start, k1, k2, h1, finiteCut);
    const size_t stride = m_tasks.empty() ? 0 : m_taskMoves.size() / m_tasks.size();
    m_nextTask.store(0, std::memory_order_relaxed);
    m_firstFound.store(kInf, std::memory_order_relaxed);
    m_tabledClicks = kTabledClicks;
    std::vector<int> bests(threads(), kInf);
    Pool::shared().run(threads(), [&](int id) {
        Walker& w = *m_walkers[id];
        w.startPass();
        while (true) {
            const size_t i = m_nextTask.fetch_add(1, std::memory_order_relaxed);
            if (i >= m_tasks.size() || haltedFor(static_cast<int>(i))) break;
            const Task& t = m_tasks[i];
            w.startTask(static_cast<int>(i));
            std::copy(m_taskMoves.begin() + i * stride, m_taskMoves.begin() + i * stride + t.g, w.path.begin());
            const int r = w.dfs(t.g, &m_taskStates[i * m_rg.n], t.k1, t.k2, t.last, t.run, t.h1);
            if (w.found) {
                std::lock_guard<std::mutex> lk(m_foundMutex);
                if (static_cast<int>(i) < m_firstFound.load(std::memory_order_relaxed)) {
                    m_firstFound.store(static_cast<int>(i), std::memory_order_relaxed);
                    m_foundPath.assign(w.path.begin(), w.path.begin() + w.foundDepth);
                }
                break;  // every later subtree comes after this one
            }
            if (w.halted) break;
            bests[id] = std::min(bests[id], r);
        }
    });
    for (auto& w : m_walkers) finiteCut = finiteCut || w->finiteCut;
    for (int b : bests) best = std::min(best, b);
    m_stopped = m_stop.load(std::memory_order_relaxed);
    if (m_firstFound.load(std::memory_order_relaxed) < kInf && !m_stopped) {
        found = true;
        m_solution = m_foundPath;
    }
    return best;
}

// ---- one thread's walk

Walker::Walker(Search& search, int id) : m_s(search), m_id(id) {}

namespace {

// Room after a thread's own buffer, so that no other thread's data shares the cache line its
// last elements are written on (lines bounce between cores even when the bytes differ).
template <class T>
void ownLines(std::vector<T>& v) {
    std::vector<T> padded;
    padded.reserve(v.size() + 128 / sizeof(T) + 1);
    padded.assign(v.begin(), v.end());
    v.swap(padded);
}

}  // namespace

void Walker::setLookups(const std::vector<Lookup>& lookups) {
    m_lookups = lookups;
    ownLines(m_lookups);
}

// The heart order for the pair sets, and for the triples' the pairs of each half of the hearts:
// every three hearts hold two from the same half, so those pairs meet every triple (half the
// pairs, the same bound). Two hearts are their own pair.
void Walker::setPairs(int n, bool halves) {
    m_heartOrder.resize(n);
    for (int k = 0; k < n; ++k) m_heartOrder[k] = k;
    ownLines(m_heartOrder);
    m_pairs.clear();
    if (!halves) return;
    const int half = n < 3 ? n : (n + 1) / 2;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if ((a < half) == (b < half)) m_pairs.emplace_back(a, b);
    ownLines(m_pairs);
}

void Walker::prepare(int maxDepth) {
    const int n = m_s.m_rg.n, M = m_s.m_rg.M;
    const size_t slots = static_cast<size_t>(maxDepth + 1) * M;
    kids.assign(slots * n, 0);
    kidMove.assign(slots, 0);
    kidK1.assign(slots, 0);
    kidK2.assign(slots, 0);
    kidH1.assign(slots, 0);
    path.assign(maxDepth + 1, 0);
    m_rows.assign(n, nullptr);
    ownLines(m_rows), ownLines(kids), ownLines(kidMove), ownLines(kidK1), ownLines(kidK2), ownLines(kidH1), ownLines(path);
}

void Walker::startPass() {
    finiteCut = false;
    startTask(0);
}

void Walker::startTask(int task) {
    m_task = task;
    found = halted = false;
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

// Whether some three hearts of the board (two of them possibly one) need more than B clicks.
// W words per set, a constant where it is small (0: as many as the sets have).
template <int W>
bool Walker::pastIn(const uint16_t* s, int B) {
    const Conflicts& c = *m_s.m_conflicts;
    const int n = m_s.m_rg.n;
    const int words = W > 0 ? W : c.W;
    const uint64_t* level = c.level(B);
    const size_t G = static_cast<size_t>(c.G);
    const size_t count = m_pairs.size();
    const std::pair<int, int>* pairs = m_pairs.data();
    if (count == 0) return false;
    // The pair in front tells most often: its set is tested heart by heart, before the
    // board's own set is made.
    const uint64_t* front = level + (static_cast<size_t>(s[pairs[0].first]) * G + s[pairs[0].second]) * words;
    for (int k = 0; k < n; ++k)
        if ((front[s[k] / 64] >> (s[k] % 64)) & 1) return true;
    uint64_t fixed[W > 0 ? W : 1] = {};
    uint64_t* held = fixed;
    if constexpr (W == 0) m_held.assign(words, 0), held = m_held.data();
    for (int k = 0; k < n; ++k) held[s[k] / 64] |= uint64_t(1) << (s[k] % 64);
    auto setOf = [&](size_t i) { return level + (static_cast<size_t>(s[pairs[i].first]) * G + s[pairs[i].second]) * words; };
    size_t i = 1;
    if constexpr (W > 0) {
        // Four pairs at a time under one branch: a board within the bound tests every pair, so
        // the loop costs its instructions more than its waits for memory. The loop after finds
        // which of the four it was.
        for (; i + 4 <= count; i += 4) {
            const uint64_t *p0 = setOf(i), *p1 = setOf(i + 1), *p2 = setOf(i + 2), *p3 = setOf(i + 3);
            uint64_t any = 0;
            for (int w = 0; w < W; ++w) any |= (p0[w] | p1[w] | p2[w] | p3[w]) & held[w];
            if (any) break;
        }
    }
    for (; i < count; ++i) {
        const uint64_t* set = setOf(i);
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

bool Walker::past(const uint16_t* s, int B) {
    return byWords(m_s.m_conflicts->W, [&](auto words) { return pastIn<words()>(s, B); });
}

// Whether some two hearts of the board (or one alone) need more than B clicks.
template <int W>
bool Walker::pairPastIn(const uint16_t* s, int B) {
    const PairSets& p = *m_s.m_pairSets;
    const int n = m_s.m_rg.n;
    const int words = W > 0 ? W : p.W;
    uint64_t fixed[W > 0 ? W : 1] = {};
    uint64_t* held = fixed;
    if constexpr (W == 0) m_held.assign(words, 0), held = m_held.data();
    for (int k = 0; k < n; ++k) held[s[k] / 64] |= uint64_t(1) << (s[k] % 64);
    const uint64_t* level = p.level(B);
    int* order = m_heartOrder.data();
    for (int i = 0; i < n; ++i) {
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

bool Walker::pairPast(const uint16_t* s, int B) {
    return byWords(m_s.m_pairSets->W, [&](auto words) { return pairPastIn<words()>(s, B); });
}

bool Walker::anyPast(const uint16_t* s, int B) { return m_s.m_conflicts ? past(s, B) : pairPast(s, B); }

int Walker::bound(const uint16_t* s, int enough) {
    int h = 0;
    for (int k = 0; k < m_s.m_rg.n; ++k) h = std::max<int>(h, m_s.m_dist[s[k]]);
    if (h > enough) return h;
    if (m_s.m_conflicts || m_s.m_pairSets) {
        // The least bound that no triple (or pair) goes past is the largest they give.
        const int levels = m_s.setLevels();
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

// The board's bound from the tables, consulted until one puts it past the pass's bound.
int Walker::tableBound(int g, const uint16_t* s, int h) {
    const int T = m_s.m_T;
    // The sets first: one test covers every pair (or triple). Past the pass's bound, the board
    // needs at least one click more than the bound leaves it.
    if ((m_s.m_conflicts || m_s.m_pairSets) && g + h <= T && anyPast(s, T - g)) h = T - g + 1;
    for (size_t i = 0; i < m_lookups.size() && g + h <= T; ++i) {
        h = std::max(h, m_lookups[i].at(s));
        // A table that cuts a board off moves halfway to the front: the telling ones gather there.
        if (g + h > T && i > 0) std::swap(m_lookups[i], m_lookups[i / 2]);
    }
    return h;
}

// Every child of the board at depth g at once: one row of each heart's table holds all its moves.
int Walker::children(int g, const uint16_t* s, int last, int run) {
    const int n = m_s.m_rg.n, M = m_s.m_rg.M;
    const size_t at = static_cast<size_t>(g) * M;
    int* moves = &kidMove[at];
    uint64_t *c1 = &kidK1[at], *c2 = &kidK2[at];
    int* ch = &kidH1[at];
    uint16_t* kid = &kids[at * n];
    int A = 0;
    for (int m = 0; m < M; ++m)
        if (m_s.allowed(last, run, m)) moves[A++] = m;
    const uint16_t* next = m_s.m_next.data();
    const uint64_t *z1 = m_s.m_z1.data(), *z2 = m_s.m_z2.data();
    const uint8_t* dist = m_s.m_dist.data();
    // Each heart's row found once for all its moves.
    const uint16_t** rows = m_rows.data();
    for (int k = 0; k < n; ++k) rows[k] = next + static_cast<size_t>(s[k]) * M;
    for (int j = 0; j < A; ++j) {
        const int m = moves[j];
        uint16_t* to = kid + static_cast<size_t>(j) * n;
        // A board's keys are the sums of its states' parts.
        uint64_t a1 = 0, a2 = 0;
        int most = 0;
        for (int k = 0; k < n; ++k) {
            const uint16_t x = rows[k][m];
            to[k] = x;
            a1 += z1[x];
            a2 += z2[x];
            most = std::max<int>(most, dist[x]);
        }
        c1[j] = a1, c2[j] = a2, ch[j] = most;
    }
    generated += static_cast<uint64_t>(A);
    return A;
}

// Now and then: the time limit, and the progress (heard on the caller's thread only).
void Walker::tick() {
    published.store(expanded, std::memory_order_relaxed);
    if (m_s.pastDeadline()) m_s.m_stop.store(true, std::memory_order_relaxed);
    if (m_id == 0 && m_s.m_tick) {
        uint64_t total = expanded;
        for (size_t i = 1; i < m_s.m_walkers.size(); ++i) total += m_s.m_walkers[i]->published.load(std::memory_order_relaxed);
        m_s.m_tick(m_s.m_T, total);
    }
}

// Returns the least g + h met beyond the bound below this board (kInf where no board below it
// can ever be upright). `h1` is the board's bound from its hearts alone.
int Walker::dfs(int g, const uint16_t* s, uint64_t k1, uint64_t k2, int last, int run, int h1) {
    const int T = m_s.m_T;
    const int ctx = m_s.context(last, run);
    const uint64_t t1 = k1 ^ m_s.m_c1[ctx], t2 = k2 ^ m_s.m_c2[ctx];  // the board in this context
    Table& table = m_s.m_table;
    // Boards close to the bound skip the transposition table: below them it finds few boards met
    // before, and on several threads each look-up waits for a line another core wrote.
    const bool tabled = T - g >= m_s.m_tabledClicks;
    if (tabled) table.prefetch(t1);
    // The tables first: they cut most boards off without touching the transposition table.
    int h = h1 >= kNever ? h1 : tableBound(g, s, h1);
    if (h >= kNever) return Search::kInf;
    if (g + h > T) {
        finiteCut = true;
        return g + h;
    }
    Table::Entry known;
    const bool have = tabled && table.read(t1, t2, known);
    if (have && known.bound > h) {
        h = known.bound;
        if (h >= kNever) return Search::kInf;
        if (g + h > T) {
            finiteCut = true;
            return g + h;
        }
    }
    if (h == 0) {
        found = true;
        foundDepth = g;
        return g;
    }
    // Searched in this pass from no deeper: nothing below it is upright within the bound.
    if (have && known.iter == m_s.m_iter && known.g <= g) return T + 1;

    if ((++expanded & 4095) == 0) tick();
    if (m_s.haltedFor(m_task)) {
        halted = true;
        return Search::kInf;
    }

    const int A = children(g, s, last, run);
    const size_t at = static_cast<size_t>(g) * m_s.m_rg.M;
    int best = Search::kInf;
    for (int j = 0; j < A; ++j) {
        const int m = kidMove[at + j], ch = kidH1[at + j];
        int r;
        if (ch >= kNever) {
            r = Search::kInf;
        } else if (g + 1 + ch > T) {
            finiteCut = true;
            r = g + 1 + ch;
        } else {
            path[g] = m;
            r = dfs(g + 1, &kids[(at + j) * m_s.m_rg.n], kidK1[at + j], kidK2[at + j], m, m == last ? run + 1 : 1, ch);
            if (found || halted) return r;
        }
        best = std::min(best, r);
    }
    if (tabled) learn(t1, t2, g, best);
    return best;
}

// No way to upright in fewer than best - g clicks from this board in this context, and searched
// below it from depth g in this pass: kept with what its slot knew of the same board.
void Walker::learn(uint64_t k1, uint64_t k2, int g, int best) {
    const int learnt = best >= Search::kInf ? kNever : std::min(best - g, kNever - 1);
    Table::Entry e;
    if (m_s.m_table.read(k1, k2, e)) {
        const bool thisPass = e.iter == m_s.m_iter;
        if (thisPass && e.g <= g && e.bound >= learnt) return;
        e.g = static_cast<uint8_t>(thisPass ? std::min<int>(e.g, g) : g);
        e.bound = static_cast<uint8_t>(std::max<int>(e.bound, learnt));
    } else {
        e = Table::Entry{k1, Table::checkOf(k2), 0, static_cast<uint8_t>(g), static_cast<uint8_t>(learnt)};
    }
    e.iter = m_s.m_iter;
    m_s.m_table.write(e);
    ++stored;
}

}  // namespace vessamire::detail
