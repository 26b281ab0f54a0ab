#pragma once
// Levels outside the packs that a report can name: a code level, whose report carries its level
// data as a level code, and the daily level of a date, which the server makes again with the
// game's own generator. Either becomes a KnownLevel that the replay check takes like a pack's.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/level_index.h"

namespace vessamire::server {

struct ReportedLevel {
    KnownLevel level;  // pack "code" or "daily"; a daily level's index is its seed
    std::string data;  // its level data
    std::string name;  // a daily level's date, "2027-01-10"; empty for a code level
};

struct ReportedLevelLimits {
    size_t maxCodeLength = 1200;  // letters of a level code; a full board of hearts takes about 600
    int dailyDaysBack = 30;       // a daily level played offline may be reported this late
};

class ReportedLevels {
public:
    explicit ReportedLevels(ReportedLevelLimits limits = {}) : m_limits(limits) {}

    // The level a code holds, when it is a playable level with the reported hash; else why not.
    std::optional<ReportedLevel> fromCode(std::string_view hash, std::string_view code, std::string& why) const;

    // The daily level of `date` ("YYYY-MM-DD"), from yesterday's side of the world's time zones
    // up to dailyDaysBack days ago, made once and kept; else why not.
    std::optional<ReportedLevel> daily(std::string_view date, int64_t nowMs, std::string& why);
    // Whether daily() has the level of `date` made already, and so answers at once.
    bool made(std::string_view date) const;

private:
    ReportedLevelLimits m_limits;
    mutable std::mutex m_mutex;
    std::map<std::string, ReportedLevel> m_daily;  // by date, the window's days only
};

}  // namespace vessamire::server
