#pragma once
// Request targets as the game sends them: a path and a query of name=value pairs whose values are
// escaped the game's way (leveldata/query_escape.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vessamire::server {

struct Query {
    std::string path;  // still escaped, without the query
    std::vector<std::pair<std::string, std::string>> params;  // names and values, decoded to UTF-8

    // The first value of `name`, or nullopt.
    const std::string* get(std::string_view name) const;
};

// Nullopt when an escape is broken or a name repeats (a forged request, never the game's).
std::optional<Query> parseTarget(std::string_view target);

// Empty when every name and value is UTF-8 text without a NUL character (what both storage
// engines keep as they are), else what is wrong, naming the value.
std::string textProblem(const Query& q);
bool isUtf8(std::string_view s);
// At most `n` bytes of UTF-8 text, never cutting a character in two.
std::string_view clipUtf8(std::string_view s, size_t n);

// Validation of the values a report carries.
bool isLevelHash(std::string_view s);                      // 32 lower-case hexadecimal digits
std::optional<int32_t> parsePlayerId(std::string_view s);  // decimal digits of a positive 32-bit id
std::optional<int32_t> parseClicks(std::string_view s, int32_t max);  // decimal, 0..max
bool isCapitalLetters(std::string_view s);

}  // namespace vessamire::server
