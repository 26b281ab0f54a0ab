#pragma once
// Levels from outside the pack: the daily level, made by the generator from the UTC date, and a
// code level, opened from a level code. Each is held as a one-level pack ("daily", "code") so the
// level scene, its record (under the level's hash), its histogram and its report work as for the
// pack's levels; the report carries what the server needs to know the level.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "solver/daily.h"

namespace vessamire {

class SharedLevels {
public:
    static constexpr const char* DAILY = "daily";
    static constexpr const char* CODE = "code";
    // The game store's list of days on which the daily level was solved.
    static constexpr const char* DAILY_DAYS = "dailyDays";

    // Today's date by the host's clock, in UTC.
    static CivilDate today();
    // Makes the day's level into the "daily" pack (once per date) and opens it; false (logged)
    // when the generator fails.
    static bool openDaily(CivilDate date);
    // Opens the level of a code; else the reason the code is refused, for the player.
    static std::optional<std::string> openCode(const std::string& code);
    // Puts the level of a code into the "code" pack without opening it (the first scene's way).
    static std::optional<std::string> loadCode(const std::string& code);
    // The code level's best count, once its proof (started as the code is loaded) is in.
    static std::optional<int> provenBest();
    // A level code in a page address ("...#level=CODE"), if any.
    static std::optional<std::string> codeInAddress(const std::string& address);

    // What a report of a level of this pack carries besides its hash.
    static std::string reportExtra(const std::string& mode, const std::string& data);
    // A level's code, for the copy button.
    static std::string codeOf(const std::string& data);

    // The daily level's date, once made.
    static const std::string& dailyDate();
    // A solve of the daily level on `date` counts towards the streak (the store is flushed by the solve).
    static void recordDailySolve(nlohmann::json& store, const std::string& date);
    // Days in a row, up to today, with the daily level solved; a streak not yet extended
    // today still stands until today ends.
    static int streak(const nlohmann::json& store, CivilDate today);
};

}  // namespace vessamire
