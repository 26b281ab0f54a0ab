#pragma once
// The escaping of query values the statistics server and the alert endpoint
// expect: letters, digits and @*_+-./ stay; any other character below 256
// becomes %XX, any other %uXXXX (one per UTF-16 unit, upper-case hex).
#include <string>
#include <string_view>

namespace vessamire {

// Escapes UTF-8 text. A byte that is not part of valid UTF-8 counts as the
// character of that code (so it becomes %XX): nothing is dropped.
std::string escapeQuery(std::string_view utf8);

}  // namespace vessamire
