#include "progress/logger.h"

#include "startup/main.h"

namespace vessamire {

bool& Logger::isLocal = GameState::current.isLocal;

void Logger::connect(Main& game) {
    isLocal = game.host().loadAddress().rfind("file://", 0) == 0;
}

// No statistics are kept yet: these hooks do nothing on purpose.
void Logger::startLevel(int, const std::string&) {}
void Logger::restartLevel(int, const std::string&) {}
void Logger::endLevel(int, const std::string&) {}

}  // namespace vessamire
