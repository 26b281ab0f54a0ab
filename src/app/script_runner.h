#pragma once
// Runs a headless script, one command a line, against the game.
#include <iosfwd>
#include <string>

namespace vessamire {

class HeadlessHost;
class Main;

struct ScriptError {
    int line;
    std::string message;
};

// Returns 0 when the script ran to its end; prints errors to `err`.
int runScript(Main& game, HeadlessHost& host, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vessamire
