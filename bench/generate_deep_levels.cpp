// Makes the deep single-region levels of bench/deep/: random overlapping cogs, hearts in their
// squares, scrambled by random undos from the solved board, each written as a level source
// with the minimum the solver proves for it. With --plain, the scrambler a player would write:
// cogs anywhere on the inner corners, hearts among the cells they turn, random clicks; only
// boards that stay one region are kept.
//
//   generate_deep_levels --out=DIR [--seed=N] [--count=N] [--cogs=N] [--hearts=N]
//                        [--scramble=N] [--min-best=N] [--best=N] [--time=SECONDS]
//                        [--threads=N] [--plain]
// Levels whose proof takes longer than --time, or whose minimum is below --min-best (or is not
// --best), are dropped. --threads is the search's (default: every core).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "leveldata/board_rules.h"
#include "leveldata/level_source.h"
#include "solver/solver.h"

namespace {

using namespace vessamire;

struct Options {
    std::string out;
    uint64_t seed = 1;
    int count = 8, cogs = 6, hearts = 20, scramble = 40, minBest = 20, best = 0, threads = 0;
    double time = 60;
    bool plain = false;
};

// Cogs on cell corners, each overlapping one placed before it, so the squares form one region.
std::vector<LevelCog> randomCogs(std::mt19937_64& rng, int count) {
    std::vector<LevelCog> cogs{{8 * int64_t(4 + rng() % 5), 8 * int64_t(4 + rng() % 5)}};
    std::set<std::pair<int64_t, int64_t>> used{{cogs[0].x, cogs[0].y}};
    while (static_cast<int>(cogs.size()) < count) {
        const LevelCog& from = cogs[rng() % cogs.size()];
        int64_t x = from.x + 8 * (int64_t(rng() % 5) - 2), y = from.y + 8 * (int64_t(rng() % 5) - 2);
        if (x < 16 || x > 80 || y < 16 || y > 80 || !used.insert({x, y}).second) continue;
        cogs.push_back({x, y});
    }
    return cogs;
}

// Cogs on distinct inner corners of the board, anywhere.
std::vector<LevelCog> plainCogs(std::mt19937_64& rng, int count) {
    std::vector<LevelCog> cogs;
    std::set<std::pair<int64_t, int64_t>> used;
    while (static_cast<int>(cogs.size()) < count) {
        const int64_t x = 8 * int64_t(1 + rng() % 11), y = 8 * int64_t(1 + rng() % 11);
        if (used.insert({x, y}).second) cogs.push_back({x, y});
    }
    return cogs;
}

// Whether the cogs' squares join into one: two squares share cells when the cogs stand less
// than a square's width apart both ways.
bool joined(const std::vector<LevelCog>& cogs) {
    std::vector<int> reached{0};
    std::vector<bool> in(cogs.size(), false);
    in[0] = true;
    for (size_t i = 0; i < reached.size(); ++i)
        for (size_t j = 0; j < cogs.size(); ++j) {
            const LevelCog &a = cogs[reached[i]], &b = cogs[j];
            if (!in[j] && std::abs(a.x - b.x) < 32 && std::abs(a.y - b.y) < 32) in[j] = true, reached.push_back(static_cast<int>(j));
        }
    return reached.size() == cogs.size();
}

std::vector<LevelHeart> randomHearts(std::mt19937_64& rng, const std::vector<LevelCog>& cogs, int count) {
    std::vector<LevelHeart> cells;
    for (int64_t x = 4; x < kBoardPixels; x += kCellSize)
        for (int64_t y = 4; y < kBoardPixels; y += kCellSize)
            for (const LevelCog& c : cogs)
                if (rules::captures(c.x, c.y, x, y)) {
                    cells.push_back({x, y, 0});
                    break;
                }
    std::shuffle(cells.begin(), cells.end(), rng);
    cells.resize(std::min<size_t>(cells.size(), static_cast<size_t>(count)));
    return cells;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            size_t n = std::strlen(name);
            return a.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("--out=")) o.out = v;
        else if (const char* v = value("--seed=")) o.seed = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("--count=")) o.count = std::atoi(v);
        else if (const char* v = value("--cogs=")) o.cogs = std::atoi(v);
        else if (const char* v = value("--hearts=")) o.hearts = std::atoi(v);
        else if (const char* v = value("--scramble=")) o.scramble = std::atoi(v);
        else if (const char* v = value("--min-best=")) o.minBest = std::atoi(v);
        else if (const char* v = value("--time=")) o.time = std::atof(v);
        else if (const char* v = value("--best=")) o.best = std::atoi(v);
        else if (const char* v = value("--threads=")) o.threads = std::atoi(v);
        else if (a == "--plain") o.plain = true;
        else {
            std::cerr << "generate_deep_levels: unknown argument \"" << a << "\"\n";
            return false;
        }
    }
    if (o.out.empty()) std::cerr << "generate_deep_levels: --out=DIR is needed\n";
    return !o.out.empty() && o.cogs > 0 && o.hearts > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;
    std::mt19937_64 rng(o.seed);
    int made = 0;
    for (int attempt = 0; made < o.count; ++attempt) {
        std::vector<LevelCog> cogs = o.plain ? plainCogs(rng, o.cogs) : randomCogs(rng, o.cogs);
        if (!joined(cogs)) continue;  // more than one region
        Board board(cogs, randomHearts(rng, cogs, o.hearts), 0);
        int last = -1, run = 0;
        for (int k = 0; k < o.scramble && o.plain; ++k) board.click(static_cast<int>(rng() % cogs.size()));
        for (int k = 0; k < o.scramble && !o.plain; ++k) {
            int c = static_cast<int>(rng() % cogs.size());
            run = c == last ? run + 1 : 1;
            if (run == 4) {
                --k;
                continue;
            }
            last = c;
            board.undo(c);
        }
        SolveOptions so;
        so.timeLimit = o.time;
        so.threads = o.threads;
        SolveResult r = solve(board, so);
        std::cerr << "attempt " << attempt << ": "
                  << (r.status == SolveStatus::Solved ? std::to_string(r.clicks) + " clicks"
                                                      : "at least " + std::to_string(r.lowerBound))
                  << " in " << r.seconds << " s, " << r.regions.size() << " region(s)\n";
        if (r.status != SolveStatus::Solved || r.clicks < o.minBest || r.regions.size() != 1) continue;
        if (o.best > 0 && r.clicks != o.best) continue;
        LevelSource src;
        src.best = r.clicks;
        src.cogs = board.cogs();
        src.hearts = board.hearts();
        src.comments = {"Generated by generate_deep_levels " + std::string(o.plain ? "--plain " : "") + "--seed=" +
                        std::to_string(o.seed) + " --cogs=" + std::to_string(o.cogs) + " --hearts=" +
                        std::to_string(o.hearts) + " --scramble=" + std::to_string(o.scramble) + ", attempt " +
                        std::to_string(attempt) + ": one region, proven in " +
                        std::to_string(static_cast<int>(r.seconds + 0.5)) + " s on " +
                        (o.threads > 0 ? std::to_string(o.threads) : std::string("every")) + " thread(s)."};
        const std::string name = o.out + (o.plain ? "/plain-" : "/deep-") + std::to_string(o.seed) + "-" +
                                 std::to_string(attempt) + ".level";
        std::ofstream(name) << writeLevelSource(src);
        std::cout << name << ": " << r.clicks << " clicks\n";
        ++made;
    }
    return 0;
}
