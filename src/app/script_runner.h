#pragma once
// Runs a headless script, one command a line, against the game.
#include <iosfwd>
#include <string>

namespace vessamire {

class HeadlessHost;
class Step;

struct ScriptError {
    int line;
    std::string message;
};

// Runs the script against the game `step` has built, one step per scripted
// frame. Returns 0 when the script ran to its end; prints errors to `err`.
int runScript(Step& step, HeadlessHost& host, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vessamire
