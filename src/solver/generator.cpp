#include "solver/generator.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "solver/board.h"
#include "solver/generator_random.h"
#include "solver/solver.h"

namespace vessamire {
namespace {

// Heart pictures, '#' a heart. Each is symmetric about its middle column (or the line between
// the two middle ones); fewer hearts are made by taking cells away in mirrored pairs.
constexpr std::array<std::array<std::string_view, 6>, 14> kPictures{{
    {"#.#", ".#."},
    {"#..#", ".##."},
    {"#.#", "#.#", ".#."},
    {"#.#", "###", ".#."},
    {"#.#", "###", "###", ".#."},
    {"#..#", "####", ".##."},
    {".#.#.", "#.#.#", "#...#", ".#.#.", "..#.."},
    {".#.#.", "#####", ".###.", "..#.."},
    {"##.##", "#.#.#", "#...#", ".#.#.", "..#.."},
    {"##.##", "#####", ".###.", "..#.."},
    {".#..#.", "#.##.#", "#....#", ".#..#.", "..##.."},
    {"##.##", "#####", "#####", ".###.", "..#.."},
    {".#..#.", "######", "######", ".####.", "..##.."},
    {".##.##.", "#######", "#######", ".#####.", "..###..", "...#..."},
}};

struct Cell {
    int col, row;
    bool operator==(const Cell&) const = default;
    auto operator<=>(const Cell&) const = default;
};

struct Shape {
    int width = 0, height = 0;
    std::vector<Cell> cells;
};

Shape shapeOf(const std::array<std::string_view, 6>& rows) {
    Shape s;
    for (int r = 0; r < 6 && !rows[r].empty(); ++r) {
        s.height = r + 1;
        s.width = static_cast<int>(rows[r].size());
        for (int c = 0; c < s.width; ++c)
            if (rows[r][c] == '#') s.cells.push_back({c, r});
    }
    return s;
}

// Can `shape` lose cells in mirrored pairs (and single middle ones) down to n?
bool reducible(const Shape& s, int n) {
    const int extra = static_cast<int>(s.cells.size()) - n;
    if (extra < 0) return false;
    int middles = 0;
    for (const Cell& c : s.cells) middles += 2 * c.col == s.width - 1;
    return extra % 2 == 0 || middles > 0;
}

// Takes cells away in mirrored groups, from the inside of the picture first, so its outline
// stays a heart as long as it can. An odd number to take needs a middle cell.
void reduce(Shape& s, int n, GeneratorRandom& rnd) {
    const Shape whole = s;
    auto has = [&](int c, int r) {
        return std::find(whole.cells.begin(), whole.cells.end(), Cell{c, r}) != whole.cells.end();
    };
    while (static_cast<int>(s.cells.size()) > n) {
        const bool odd = (static_cast<int>(s.cells.size()) - n) % 2 == 1;
        std::vector<std::vector<Cell>> groups[2][2];  // [single][inner]
        for (const Cell& c : s.cells) {
            const int mirror = s.width - 1 - c.col;
            if (mirror < c.col) continue;
            std::vector<Cell> group{c};
            if (mirror != c.col) group.push_back({mirror, c.row});
            const bool inner =
                has(c.col - 1, c.row) && has(c.col + 1, c.row) && has(c.col, c.row - 1) && has(c.col, c.row + 1);
            groups[group.size() == 1][inner].push_back(std::move(group));
        }
        auto pick = [&](int single) -> std::vector<std::vector<Cell>>* {
            if (!groups[single][1].empty()) return &groups[single][1];
            if (!groups[single][0].empty()) return &groups[single][0];
            return nullptr;
        };
        std::vector<std::vector<Cell>>* from = odd ? pick(1) : pick(0);
        if (!from && !odd) from = pick(1);
        if (!from) return;  // reducible() said otherwise; the caller checks the count
        // Inside, the cells nearest the middle go first: one hole that grows reads as meant, where
        // holes here and there would not.
        if (from == &groups[0][1] || from == &groups[1][1]) {
            auto far = [&](const std::vector<Cell>& g) {
                const int dx = 2 * g[0].col - (s.width - 1), dy = 2 * g[0].row - (s.height - 1);
                return std::abs(dx) + std::abs(dy);
            };
            int nearest = INT32_MAX;
            for (const auto& g : *from) nearest = std::min(nearest, far(g));
            std::erase_if(*from, [&](const auto& g) { return far(g) > nearest; });
        }
        for (const Cell& c : (*from)[rnd.below(static_cast<int>(from->size()))])
            s.cells.erase(std::find(s.cells.begin(), s.cells.end(), c));
    }
}

Shape pickPicture(int hearts, GeneratorRandom& rnd) {
    std::vector<Shape> fits;
    size_t least = SIZE_MAX;
    for (const auto& rows : kPictures) {
        Shape s = shapeOf(rows);
        if (!reducible(s, hearts)) continue;
        least = std::min(least, s.cells.size());
        fits.push_back(std::move(s));
    }
    // A picture of the very count, else the nearest, so that little of it is taken away.
    const size_t most = least == static_cast<size_t>(hearts) ? least : least + std::max<size_t>(2, static_cast<size_t>(hearts) / 3);
    std::erase_if(fits, [&](const Shape& s) { return s.cells.size() > most; });
    Shape s = fits[rnd.below(static_cast<int>(fits.size()))];
    reduce(s, hearts, rnd);
    return s;
}

// Cog corners 2 to 10 in each axis: a square reaching past the board would turn hearts off it.
constexpr int kFirstCorner = 2, kLastCorner = kBoardCells - 2;

bool covers(Cell cog, Cell heart) {
    return heart.col >= cog.col - 2 && heart.col <= cog.col + 1 && heart.row >= cog.row - 2 && heart.row <= cog.row + 1;
}

// Cogs (as corner numbers) that cover every heart and join them into one tangle: each cog
// after the first shares a heart with the ones before it. Empty when `count` cogs cannot.
std::vector<Cell> placeCogs(const std::vector<Cell>& hearts, int count, GeneratorRandom& rnd) {
    std::vector<Cell> cogs;
    std::vector<bool> covered(hearts.size(), false);
    auto gain = [&](Cell cog, bool& touches) {
        int fresh = 0;
        touches = false;
        for (size_t i = 0; i < hearts.size(); ++i) {
            if (!covers(cog, hearts[i])) continue;
            if (covered[i]) touches = true;
            else ++fresh;
        }
        return fresh;
    };
    auto take = [&](Cell cog) {
        cogs.push_back(cog);
        for (size_t i = 0; i < hearts.size(); ++i)
            if (covers(cog, hearts[i])) covered[i] = true;
    };
    auto candidates = [&](bool needFresh) {
        std::vector<std::pair<Cell, int>> out;
        for (int row = kFirstCorner; row <= kLastCorner; ++row)
            for (int col = kFirstCorner; col <= kLastCorner; ++col) {
                const Cell c{col, row};
                // A click lands on every cog whose 16-pixel hitbox holds the pointer: cogs a
                // corner apart both ways would turn together.
                bool crowded = false;
                for (const Cell& o : cogs) crowded = crowded || (std::abs(o.col - col) < 2 && std::abs(o.row - row) < 2);
                if (crowded) continue;
                bool touches = false;
                const int fresh = gain(c, touches);
                int held = 0;
                for (const Cell& h : hearts) held += covers(c, h);
                if (held < 2) continue;  // a cog with one heart or none would be a dull click
                if (!cogs.empty() && !touches) continue;
                if (needFresh && fresh == 0) continue;
                out.emplace_back(c, fresh);
            }
        return out;
    };
    while (std::find(covered.begin(), covered.end(), false) != covered.end()) {
        if (static_cast<int>(cogs.size()) == count) return {};
        auto c = candidates(true);
        if (c.empty()) return {};
        // Half the time the cog that covers most, so the count asked is enough; else any.
        if (rnd.below(2) == 0) {
            int best = 0;
            for (auto& [cell, fresh] : c) best = std::max(best, fresh);
            std::erase_if(c, [&](const auto& e) { return e.second < best; });
        }
        take(c[rnd.below(static_cast<int>(c.size()))].first);
    }
    while (static_cast<int>(cogs.size()) < count) {
        auto c = candidates(false);
        if (c.empty()) return {};
        take(c[rnd.below(static_cast<int>(c.size()))].first);
    }
    return cogs;
}

// No solution of fewer than `clicks` clicks: the search to one click less finds none.
bool needsAtLeast(const Board& board, int clicks) {
    if (clicks <= 0) return true;
    if (board.solved()) return false;
    if (clicks == 1) return true;
    SolveOptions o;
    o.depthLimit = clicks - 1;
    return solve(board, o).status != SolveStatus::Solved;
}

// No solution of `clicks` clicks or fewer leaves the cog out.
bool everyCogNeeded(const std::vector<LevelCog>& cogs, const std::vector<LevelHeart>& hearts, int clicks) {
    for (size_t i = 0; i < cogs.size(); ++i) {
        std::vector<LevelCog> fewer = cogs;
        fewer.erase(fewer.begin() + static_cast<long>(i));
        SolveOptions o;
        o.depthLimit = clicks;
        if (solve(Board(fewer, hearts, 0), o).status == SolveStatus::Solved) return false;
    }
    return true;
}

bool diagramOrder(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ay != by ? ay < by : ax < bx; }

constexpr int kAttempts = 400;

}  // namespace

std::string checkKnobs(const GeneratorKnobs& k) {
    auto range = [](const char* what, int v, int lo, int hi) -> std::string {
        if (v >= lo && v <= hi) return {};
        return std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
               std::to_string(v);
    };
    if (auto e = range("cogs", k.cogs, kGeneratorMinCogs, kGeneratorMaxCogs); !e.empty()) return e;
    if (auto e = range("hearts", k.hearts, kGeneratorMinHearts, kGeneratorMaxHearts); !e.empty()) return e;
    if (auto e = range("clicks", k.minClicks, 1, kGeneratorMaxClicks); !e.empty()) return e;
    if (auto e = range("clicks", k.maxClicks, 1, kGeneratorMaxClicks); !e.empty()) return e;
    if (k.minClicks > k.maxClicks)
        return "the click range " + std::to_string(k.minClicks) + "-" + std::to_string(k.maxClicks) + " is empty";
    // Every cog is needed, so each takes a click at least.
    if (k.maxClicks < k.cogs)
        return std::to_string(k.cogs) + " cogs, each needed, take " + std::to_string(k.cogs) + " clicks at least, more than " +
               std::to_string(k.maxClicks);
    return {};
}

GeneratedLevel generateLevel(const GeneratorKnobs& knobs) {
    if (std::string why = checkKnobs(knobs); !why.empty()) throw GeneratorError(why);
    GeneratorRandom rnd(knobs.seed);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Shape shape = pickPicture(knobs.hearts, rnd);
        if (static_cast<int>(shape.cells.size()) != knobs.hearts) continue;
        const int left = rnd.between(0, kBoardCells - shape.width), top = rnd.between(0, kBoardCells - shape.height);
        std::vector<Cell> cells;
        for (const Cell& c : shape.cells) cells.push_back({c.col + left, c.row + top});
        std::vector<Cell> corners = placeCogs(cells, knobs.cogs, rnd);
        if (corners.empty()) continue;

        std::sort(corners.begin(), corners.end(), [](Cell a, Cell b) { return diagramOrder(a.col, a.row, b.col, b.row); });
        std::vector<LevelCog> cogs;
        for (const Cell& c : corners) cogs.push_back({8 * c.col, 8 * c.row});
        std::vector<LevelHeart> picture;
        for (const Cell& c : cells) picture.push_back({8 * c.col + 4, 8 * c.row + 4, 0});
        std::sort(picture.begin(), picture.end(),
                  [](const LevelHeart& a, const LevelHeart& b) { return diagramOrder(a.x, a.y, b.x, b.y); });

        // Turned back from the picture one cog at a time, each turn kept only while the board
        // still needs one click more than before: the scramble's reverse stays optimal.
        const int target = rnd.between(knobs.minClicks, knobs.maxClicks);
        Board board(cogs, picture, 0);
        std::vector<int> undone;
        while (static_cast<int>(undone.size()) < target) {
            const int depth = static_cast<int>(undone.size()) + 1;
            std::vector<int> order(cogs.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
            for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rnd.below(static_cast<int>(i))]);
            bool grown = false;
            for (int c : order) {
                Board next = board;
                next.undo(c);
                if (!needsAtLeast(next, depth)) continue;
                board = next;
                undone.push_back(c);
                grown = true;
                break;
            }
            if (!grown) break;
        }
        const int clicks = static_cast<int>(undone.size());
        if (clicks < knobs.minClicks) continue;

        GeneratedLevel level;
        level.cogs = cogs;
        level.clicks = clicks;
        level.solution.assign(undone.rbegin(), undone.rend());
        // The solution replayed: where each heart ends, and whether it ever moves. A heart
        // upright at the start that the solution never moves would be no part of the puzzle.
        const size_t n = board.hearts().size();
        std::vector<bool> moves(n, false);
        Board replayed = board;
        for (int c : level.solution) {
            std::vector<LevelHeart> before = replayed.hearts();
            replayed.click(c);
            for (size_t i = 0; i < n; ++i)
                if (replayed.hearts()[i].x != before[i].x || replayed.hearts()[i].y != before[i].y) moves[i] = true;
        }
        if (!replayed.solved()) continue;  // cannot happen: the scramble undone
        bool idle = false;
        for (size_t i = 0; i < n; ++i) idle = idle || (board.hearts()[i].rot == 0 && !moves[i]);
        if (idle) continue;
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return diagramOrder(board.hearts()[a].x, board.hearts()[a].y, board.hearts()[b].x, board.hearts()[b].y);
        });
        for (size_t i : order) {
            level.hearts.push_back(board.hearts()[i]);
            level.picture.push_back(replayed.hearts()[i]);
        }
        if (!everyCogNeeded(cogs, level.hearts, clicks)) continue;
        level.attempts = attempt;
        return level;
    }
    throw GeneratorError("no level with " + std::to_string(knobs.cogs) + " cogs, " + std::to_string(knobs.hearts) +
                         " hearts and a best count of " + std::to_string(knobs.minClicks) + "-" +
                         std::to_string(knobs.maxClicks) + " clicks was found from this seed");
}

}  // namespace vessamire
