#include "progress/solve.h"

#include "context/game.h"
#include "engine/host.h"
#include "leveldata/level_record.h"
#include "progress/logger.h"

namespace vessamire {

void recordSolve(const Solve& solve) {
    if (Game::so) record::recordWin(Game::so->data, solve.hash, solve.clicks);
    Logger::countSolve(solve);
    if (Game::so) Game::so->flush();
    Logger::sendQueued();
}

}  // namespace vessamire
