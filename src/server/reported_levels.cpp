#include "server/reported_levels.h"

#include "leveldata/level_code.h"
#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "solver/daily.h"
#include "solver/generator.h"

namespace vessamire::server {

std::optional<ReportedLevel> ReportedLevels::fromCode(std::string_view hash, std::string_view code,
                                                      std::string& why) const {
    if (code.size() > m_limits.maxCodeLength) {
        why = "level code longer than " + std::to_string(m_limits.maxCodeLength) + " letters";
        return std::nullopt;
    }
    ReportedLevel r;
    try {
        r.data = decodeLevelCode(code);
    } catch (const LevelCodeError& e) {
        why = std::string("level code refused: ") + e.what();
        return std::nullopt;
    }
    if (md5Hex(r.data) != hash) {
        why = "level code holds another level than the hash";
        return std::nullopt;
    }
    LevelData d = readLevelData(r.data);
    if (d.truncated || d.capped || d.trailingBytes || d.cogs.empty() || d.hearts.empty()) {
        why = "level code holds no level the game plays";
        return std::nullopt;
    }
    for (const LevelHeart& h : d.hearts)
        if (h.rot < 0 || h.rot > 3) {
            why = "level has hearts of random or unknown orientation";
            return std::nullopt;
        }
    r.level.pack = "code";
    r.level.hash = std::string(hash);
    r.level.board.emplace(std::move(d.cogs), std::move(d.hearts), 0);
    // Nothing to play: every click would come after the win.
    if (r.level.board->solved()) {
        why = "level code holds a level solved before any click";
        return std::nullopt;
    }
    return r;
}

std::optional<ReportedLevel> ReportedLevels::daily(std::string_view date, int64_t nowMs, std::string& why) {
    const std::optional<CivilDate> day = parseDateText(date);
    if (!day) {
        why = "daily is not a date";
        return std::nullopt;
    }
    const int64_t asked = daysFromCivil(*day), today = daysFromCivil(utcDate(nowMs));
    // A player east of UTC never runs ahead of it by more than the day the game names.
    if (asked > today + 1 || asked < today - m_limits.dailyDaysBack) {
        why = "daily level of " + dateText(*day) + " is outside the days accepted";
        return std::nullopt;
    }
    const std::string key = dateText(*day);
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_daily.find(key); it != m_daily.end()) return it->second;
    }
    // Made outside the lock, so that a report of a day already made never waits for another day's
    // level; two threads asking for the same new day may both make it, and the first one is kept.
    const GeneratorKnobs knobs = dailyKnobs(*day);
    GeneratedLevel g;
    try {
        g = generateLevel(knobs);
    } catch (const GeneratorError& e) {
        why = std::string("daily level of ") + key + " cannot be made: " + e.what();
        return std::nullopt;
    }
    ReportedLevel r;
    r.data = writeLevelData(g.cogs, g.hearts);
    r.name = key;
    r.level.pack = "daily";
    r.level.index = static_cast<int>(knobs.seed);
    r.level.hash = md5Hex(r.data);
    r.level.minClicks = g.clicks;
    r.level.board.emplace(std::move(g.cogs), std::move(g.hearts), 0);
    std::lock_guard lock(m_mutex);
    std::erase_if(m_daily, [&](const auto& e) {
        const int64_t d = daysFromCivil(*parseDateText(e.first));
        return d > today + 1 || d < today - m_limits.dailyDaysBack;
    });
    return m_daily.try_emplace(key, std::move(r)).first->second;
}

bool ReportedLevels::made(std::string_view date) const {
    std::lock_guard lock(m_mutex);
    return m_daily.count(std::string(date)) != 0;
}

}  // namespace vessamire::server
