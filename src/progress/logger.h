#pragma once
// Placeholder statistics client: decides isLocal and offers the level hooks.
// The statistics server client replaces the bodies.
#include <string>

namespace vessamire {

class Main;

class Logger {
public:
    static bool& isLocal;  // in GameState::current
    static void connect(Main& game);
    static void startLevel(int id, const std::string& mode);
    static void restartLevel(int id, const std::string& mode);
    static void endLevel(int id, const std::string& mode);
};

}  // namespace vessamire
