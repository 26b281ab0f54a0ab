#include "solver/bounds.h"

#include <algorithm>

namespace vessamire::detail {

namespace {

constexpr size_t kPairCells = size_t(1) << 18;   // largest pair table
constexpr size_t kPairBudget = size_t(1) << 25;  // all pair tables of a region

// Predecessors of each state of one heart under each move: start[m * (R + 1) + s] ..
// start[m * (R + 1) + s + 1] index into list[m * R + ...].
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

// A pair table is worth its memory only where it says more than its two hearts alone.
bool tellsMore(const Region& rg, const PairTable& t) {
    for (int x = 0; x < rg.R(t.a); ++x)
        for (int y = 0; y < rg.R(t.b); ++y)
            if (t.d[static_cast<size_t>(x) * t.Rb + y] > std::max(rg.dist[t.a][x], rg.dist[t.b][y])) return true;
    return false;
}

}  // namespace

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

PairChoice choosePairTables(const Region& rg, const Board& board, std::chrono::steady_clock::time_point deadline,
                            bool timed) {
    PairChoice choice;
    std::vector<Preds> preds;
    for (int k = 0; k < rg.n; ++k) preds.push_back(predecessors(rg, k));
    size_t used = 0;
    for (int a = 0; a < rg.n; ++a)
        for (int c = a + 1; c < rg.n; ++c) {
            if (timed && std::chrono::steady_clock::now() > deadline) {
                choice.timedOut = true;
                return choice;
            }
            size_t cells = static_cast<size_t>(rg.R(a)) * rg.R(c);
            if (cells > kPairCells || used + cells > kPairBudget) continue;
            PairTable t = pairDistances(rg, preds, a, c);
            if (t.d[0] == kNever) {
                const LevelHeart& ha = board.hearts()[rg.heartIndex[a]];
                const LevelHeart& hc = board.hearts()[rg.heartIndex[c]];
                choice.unsolvable =
                    "the hearts at " + at(ha.x, ha.y) + " and " + at(hc.x, hc.y) + " can never be upright together";
                return choice;
            }
            if (!tellsMore(rg, t)) continue;
            used += cells;
            choice.tables.push_back(std::move(t));
        }
    std::stable_sort(choice.tables.begin(), choice.tables.end(),
                     [](const PairTable& x, const PairTable& y) { return x.d[0] > y.d[0]; });
    return choice;
}

}  // namespace vessamire::detail
