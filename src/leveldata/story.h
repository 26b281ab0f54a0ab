#pragma once
// Story text: one line per level of the normal pack; " / " inside a line marks a break.
#include <string>
#include <string_view>
#include <vector>

namespace vessamire {

// Lines split at each line feed (so a final line feed leaves an empty last line).
std::vector<std::string> splitStoryLines(std::string_view text);

// The parts of one line, split at each " / ".
std::vector<std::string> storyParts(std::string_view line);

// The line as shown on the story overlay: each " / " becomes a blank line.
std::string storyDisplayText(std::string_view line);

}  // namespace vessamire
