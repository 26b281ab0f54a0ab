#pragma once
// The player's record of solved levels, as kept in the game store's data (a JSON
// object). Pure: JSON in, JSON out, no store, no flush; callers flush.
//
//   data["levels"][hash] = {"completed": true, "leastClicks": N}
//   data["lastPlayed"]   = a level hash, "gameover", or no value
//
// A record exists only for levels solved at least once. Values of the wrong type
// (a damaged or hand-edited file) are read leniently and never throw.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire::record {

inline constexpr const char* LEVELS = "levels";
inline constexpr const char* COMPLETED = "completed";
inline constexpr const char* LEAST_CLICKS = "leastClicks";
inline constexpr const char* LAST_PLAYED = "lastPlayed";
// The resume value once the closing card has been shown.
inline constexpr const char* GAME_OVER = "gameover";

struct LevelRecord {
    bool completed = false;  // only a stored boolean true counts
    int leastClicks = 0;     // 0: no best yet (also for a negative value or one that is not a number in int range)
};

// The record of the level with this hash; a missing one reads as not completed.
LevelRecord read(const nlohmann::json& data, const std::string& hash);

// A stored click count: a number in int range, truncated toward zero; anything else is 0.
int readCount(const nlohmann::json& value);

// Records a win in `clicks`: makes the record if there is none, marks it completed and
// keeps the lesser count (a stored 0 counts as none). Returns the previous best, 0
// when there was none. A `data` or `levels` that is not an object is replaced by one.
int recordWin(nlohmann::json& data, const std::string& hash, int clicks);

// The level to resume: the stored text (a hash or GAME_OVER), or none.
std::optional<std::string> resumeHash(const nlohmann::json& data);
// Sets the level to resume; none removes the value.
void setResumeHash(nlohmann::json& data, const std::optional<std::string>& hash);

}  // namespace vessamire::record
