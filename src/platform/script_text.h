#pragma once
// Bytes written into a script line and read back: the recorder writes what background work told
// the game this way. '%', '#' (a comment), control bytes (a line break) and a space at either
// end (lost to the line's trimming) are written as %XX; everything else stands as it is, so a
// proof's report reads as itself ("proven 12").
#include <optional>
#include <string>

namespace vessamire {

std::string scriptText(const std::string& bytes);
// Nullopt for a '%' not followed by two hex digits.
std::optional<std::string> readScriptText(const std::string& text);

}  // namespace vessamire
