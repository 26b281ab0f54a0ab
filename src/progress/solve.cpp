/*
 * Changes the store in memory first, flushes once, then sends, so the report is on disk before its
 * request.
 */
#include "progress/solve.h"

#include "context/game.h"
#include "engine/host.h"
#include "leveldata/level_record.h"
#include "progress/logger.h"

namespace vessamire {

void recordSolve(const Solve& solve) {
    Store& store = Game::store();
    record::recordWin(store.data, solve.hash, solve.clicks);
    Logger::countSolve(solve);
    store.flush();
    Logger::sendQueued();
}

}  // namespace vessamire
