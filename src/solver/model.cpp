#include "solver/model.h"

#include <algorithm>
#include <map>

namespace vessamire::detail {

// Appended piece by piece: a chain of + on a temporary trips GCC 12's -Wrestrict in release builds.
std::string at(int64_t x, int64_t y) {
    std::string s(1, '(');
    s.append(std::to_string(x)).append(", ").append(std::to_string(y)).push_back(')');
    return s;
}

namespace {

int addPosition(Model& md, Pos p) {
    auto [it, fresh] = md.index.try_emplace(p, md.P());
    if (fresh) md.positions.push_back(p);
    return it->second;
}

// Where a click takes a heart at `from`, and its turn: the first of the click's turns to reach
// the heart takes it.
std::pair<Pos, int> moved(const Move& m, Pos from) {
    for (auto& [cog, change] : m.turns)
        if (Board::captures(cog, from.x, from.y)) {
            LevelHeart to = Board::turned(cog, {from.x, from.y, 0}, change);
            return {{to.x, to.y}, change};
        }
    return {from, 0};
}

}  // namespace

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
    // Positions numbered from the hearts' in board order, not listing order, so that a board
    // is numbered (and searched) alike however its hearts are listed.
    std::vector<std::pair<int64_t, int64_t>> starts;
    for (const LevelHeart& h : board.hearts()) starts.emplace_back(h.y, h.x);
    std::sort(starts.begin(), starts.end());
    for (auto [y, x] : starts) addPosition(md, {x, y});
    // Close the positions under every move; the list grows while it is walked.
    std::vector<std::vector<std::pair<int, int8_t>>> table(md.moves.size());
    for (int p = 0; p < md.P(); ++p)
        for (size_t m = 0; m < md.moves.size(); ++m) {
            auto [to, change] = moved(md.moves[m], md.positions[p]);
            table[m].push_back({addPosition(md, to), static_cast<int8_t>(change)});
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

}  // namespace vessamire::detail
