#pragma once
// The escaping of query values the game sends and the statistics server and the
// alert endpoint decode: letters, digits and @*_+-./ stay; any other character
// below 256 becomes %XX, any other %uXXXX (one per UTF-16 unit, upper-case hex).
#include <optional>
#include <string>
#include <string_view>

namespace vessamire {

// Escapes UTF-8 text. A byte that is not part of valid UTF-8 counts as the
// character of that code (so it becomes %XX): nothing is dropped.
std::string escapeQuery(std::string_view utf8);

// The reverse, to UTF-8: %XX is the character U+00XX, %uXXXX the character U+XXXX
// (a surrogate pair becoming one character); '+' is a plus sign. Nullopt for a
// broken escape or a lone surrogate.
std::optional<std::string> unescapeQuery(std::string_view text);

}  // namespace vessamire
