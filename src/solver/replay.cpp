/*
 * Plays clicks on a copy of the board, stopping at the first one that finds no cog.
 */
#include "solver/model.h"
#include "solver/solver.h"

namespace vessamire {

ReplayResult replay(const Board& board, std::span<const ClickAt> clicks) {
    Board b = board;
    ReplayResult out;
    for (size_t i = 0; i < clicks.size(); ++i) {
        int cog = b.cogAt(clicks[i].x, clicks[i].y);
        if (cog < 0) {
            out.ok = false;
            out.error = "click " + std::to_string(i + 1) + " at " + detail::at(clicks[i].x, clicks[i].y) + ": no cog there";
            break;
        }
        b.click(cog);
        ++out.clicks;
    }
    // After a failed click too, these describe the board as the earlier clicks left it.
    out.hearts = b.hearts();
    out.solved = b.solved();
    return out;
}

}  // namespace vessamire
