#pragma once
// Key names of the two stores and the defaults the game store gets at start-up.
#include <nlohmann/json.hpp>

#include "leveldata/level_record.h"

namespace vessamire {

class Store;

namespace saved {
// The game store "vessamire".
inline constexpr const char* GAME_STORE = "vessamire";
inline constexpr const char* LEVELS = record::LEVELS;
inline constexpr const char* TOTAL_SCORE = "totalScore";
inline constexpr const char* HTTP_QUEUE = "httpQueue";
inline constexpr const char* UID = "uid";
inline constexpr const char* STATS = "stats";
inline constexpr const char* LAST_STATS_DOWNLOAD = "lastStatsDownload";
inline constexpr const char* LAST_PLAYED = record::LAST_PLAYED;
inline constexpr const char* SCORE_SUBMITTED = "scoreSubmitted";
// Fields of a level record (read and written through leveldata/level_record.h).
inline constexpr const char* COMPLETED = record::COMPLETED;
inline constexpr const char* LEAST_CLICKS = record::LEAST_CLICKS;
// The sound store "audio".
inline constexpr const char* SOUND_STORE = "audio";
inline constexpr const char* MUTE = "mute";

// Whether a stored value counts as false: missing, null, false, 0, "" or NaN.
bool isFalsy(const nlohmann::json& data, const char* key);
// Lenient reads: a value of the wrong type counts as the fallback.
long long readInt(const nlohmann::json& data, const char* key, long long fallback = 0);
double readNumber(const nlohmann::json& data, const char* key, double fallback = 0);
bool readBool(const nlohmann::json& data, const char* key, bool fallback = false);
}  // namespace saved

// Start-up defaults of the game store, in memory only (no flush).
void applyStoreDefaults(Store& store);

}  // namespace vessamire
