/*
 * Reads and updates the player's solved-level record inside a JSON value that the caller owns. The
 * readers check the type at each step down and fall back to a default at the first mismatch, while
 * the writers put an empty object where a container has the wrong type. Stored click counts go
 * through readCount on both paths, so a bad value means "no best" to the display and to the next
 * win alike.
 */
#include "leveldata/level_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vessamire::record {

namespace {
constexpr int64_t kMin = std::numeric_limits<int>::min();
constexpr int64_t kMax = std::numeric_limits<int>::max();
}  // namespace

int readCount(const nlohmann::json& v) {
    // Tested before is_number_integer, which is also true for unsigned values: fetched as int64_t,
    // 2^64 - 5 would wrap to -5 and pass the range check.
    if (v.is_number_unsigned()) {
        const auto n = v.get<uint64_t>();
        return n <= static_cast<uint64_t>(kMax) ? static_cast<int>(n) : 0;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<int64_t>();
        return n >= kMin && n <= kMax ? static_cast<int>(n) : 0;
    }
    if (v.is_number_float()) {
        // NaN fails both comparisons and so reads as 0.
        const double d = v.get<double>();
        // Converting an out-of-range double to int is undefined, so the range is checked first;
        // 7.9 reads as 7.
        return d >= static_cast<double>(kMin) && d <= static_cast<double>(kMax) ? static_cast<int>(d) : 0;
    }
    return 0;
}

namespace {
// A count below 0 could never be beaten by a win (and would show as perfect), so it is no best.
int readLeast(const nlohmann::json& v) { return std::max(0, readCount(v)); }
}  // namespace

LevelRecord read(const nlohmann::json& data, const std::string& hash) {
    LevelRecord r;
    if (!data.is_object()) return r;
    auto levels = data.find(LEVELS);
    if (levels == data.end() || !levels->is_object()) return r;
    auto it = levels->find(hash);
    if (it == levels->end() || !it->is_object()) return r;
    auto done = it->find(COMPLETED);
    r.completed = done != it->end() && done->is_boolean() && done->get<bool>();
    auto least = it->find(LEAST_CLICKS);
    if (least != it->end()) r.leastClicks = readLeast(*least);
    return r;
}

int recordWin(nlohmann::json& data, const std::string& hash, int clicks) {
    if (!data.is_object()) data = nlohmann::json::object();
    // operator[] adds a null for a missing key, which the type check then turns into an object.
    auto& levels = data[LEVELS];
    if (!levels.is_object()) levels = nlohmann::json::object();
    auto& rec = levels[hash];
    if (!rec.is_object()) rec = nlohmann::json::object();
    rec[COMPLETED] = true;
    int previous = 0;
    if (auto least = rec.find(LEAST_CLICKS); least != rec.end()) previous = readLeast(*least);
    // With 7 stored, a win in 5 stores 5 and one in 9 changes nothing; both return 7.
    if (previous == 0 || clicks < previous) rec[LEAST_CLICKS] = clicks;
    return previous;
}

std::optional<std::string> resumeHash(const nlohmann::json& data) {
    if (!data.is_object()) return std::nullopt;
    auto it = data.find(LAST_PLAYED);
    if (it == data.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void setResumeHash(nlohmann::json& data, const std::optional<std::string>& hash) {
    if (!data.is_object()) {
        if (!hash) return;
        data = nlohmann::json::object();
    }
    if (hash) data[LAST_PLAYED] = *hash;
    else data.erase(LAST_PLAYED);
}

}  // namespace vessamire::record
