// Fuzz target: the headless script runner takes any script without crashing or hanging; a bad
// line is an error with its line number, never undefined behaviour. Each input runs against a
// fresh game.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_game.h"
#include "app/script_runner.h"

using namespace vessamire;

namespace {

// Inputs the target leaves out: a fuzzer must not write files where it pleases (`shot`), read
// whatever it names (`file pick`), or spend its time in long runs that the runner rightly accepts
// (a count up to its limit). Numbers past the limit, infinities and NaN stay in: they must fail.
bool runnable(std::string_view script) {
    if (script.size() > 4096) return false;
    if (script.find("shot") != std::string_view::npos || script.find("pick") != std::string_view::npos) return false;
    std::istringstream in{std::string(script)};
    double total = 0;
    for (std::string word; in >> word;) {
        double v = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (ec != std::errc() || !std::isfinite(v)) continue;
        v = std::fabs(v);
        if (v <= 10000000) total += v;
    }
    return total <= 2000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!runnable(text)) return 0;
    fuzzing::FuzzGame g;
    std::istringstream in{std::string(text)};
    std::ostringstream out, err;
    const int rc = runScript(*g.step, *g.host, in, out, err);
    // A failed run says which line failed; a good one says nothing.
    if (rc != 0 && err.str().rfind("script line ", 0) != 0) __builtin_trap();
    if (rc == 0 && !err.str().empty()) __builtin_trap();
    return 0;
}
