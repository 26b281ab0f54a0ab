#include "server/query.h"

#include <algorithm>

#include "leveldata/query_escape.h"

namespace vessamire::server {

const std::string* Query::get(std::string_view name) const {
    for (const auto& [n, v] : params)
        if (n == name) return &v;
    return nullptr;
}

std::optional<Query> parseTarget(std::string_view target) {
    Query q;
    size_t mark = target.find('?');
    q.path = std::string(target.substr(0, mark));
    if (mark == std::string_view::npos) return q;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        auto name = unescapeQuery(pair.substr(0, eq));
        auto value = unescapeQuery(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        if (q.get(*name)) return std::nullopt;
        q.params.emplace_back(std::move(*name), std::move(*value));
    }
    return q;
}

bool isLevelHash(std::string_view s) {
    return s.size() == 32 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {
std::optional<int64_t> parseDecimal(std::string_view s, int64_t max) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > max) return std::nullopt;
    return v;
}
}  // namespace

std::optional<int32_t> parsePlayerId(std::string_view s) {
    if (!s.empty() && s[0] == '0') return std::nullopt;  // ids are issued without leading zeros
    auto v = parseDecimal(s, INT32_MAX);
    if (!v || *v == 0) return std::nullopt;
    return static_cast<int32_t>(*v);
}

std::optional<int32_t> parseClicks(std::string_view s, int32_t max) {
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    auto v = parseDecimal(s, max);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(*v);
}

bool isCapitalLetters(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace vessamire::server
