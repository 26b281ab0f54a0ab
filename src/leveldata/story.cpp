/*
 * Splits story text on fixed separators and rejoins the parts of a line for display, with one
 * helper doing the splitting.
 */
#include "leveldata/story.h"

namespace vessamire {

namespace {
// N separators give N + 1 pieces, empty ones included. The separator must not be empty, or the
// search would never advance.
std::vector<std::string> splitAt(std::string_view text, std::string_view sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        if (at == std::string_view::npos) break;
        out.emplace_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    out.emplace_back(text.substr(start));
    return out;
}
}  // namespace

std::vector<std::string> splitStoryLines(std::string_view text) { return splitAt(text, "\n"); }

std::vector<std::string> storyParts(std::string_view line) { return splitAt(line, " / "); }

std::string storyDisplayText(std::string_view line) {
    std::string out;
    bool first = true;
    for (const std::string& part : storyParts(line)) {
        // A flag, not a test for empty output, so an empty first part still gets its break.
        if (!first) out += "\n\n";
        out += part;
        first = false;
    }
    return out;
}

}  // namespace vessamire
