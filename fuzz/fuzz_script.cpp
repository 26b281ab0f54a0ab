// Fuzz target: the headless script runner takes any script without crashing or hanging; a bad
// line is an error with its line number, never undefined behaviour. Each input runs against a
// fresh game.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_game.h"
#include "script_runner.h"

using namespace vessamire;

namespace {

// Inputs the target leaves out: a fuzzer must not write files where it pleases (`shot`), read
// whatever it names (`file pick`), or spend its time in long runs of frames (the numbers of a script are capped).
bool runnable(std::string_view script) {
    if (script.find("shot") != std::string_view::npos || script.find("pick") != std::string_view::npos) return false;
    // Every number counts towards the cap, frame counts and coordinates alike.
    long total = 0, number = 0;
    for (char c : script) {
        if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            if (number > 1000) return false;
        } else {
            total += number;
            number = 0;
        }
    }
    return total + number <= 2000 && script.size() <= 4096;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!runnable(text)) return 0;
    fuzzing::FuzzGame g;
    std::istringstream in{std::string(text)};
    std::ostringstream out, err;
    const int rc = runScript(*g.game, *g.host, in, out, err);
    // A failed run says which line failed; a good one says nothing.
    if (rc != 0 && err.str().rfind("script line ", 0) != 0) __builtin_trap();
    if (rc == 0 && !err.str().empty()) __builtin_trap();
    return 0;
}
