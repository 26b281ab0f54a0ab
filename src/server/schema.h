#pragma once
// The tables both storage engines keep and the statements they word alike. Each engine keeps its
// own connection, placeholders and transactions; only the column types it names differently are
// its to give.
#include <cstdint>
#include <string>
#include <vector>

namespace vessamire::server::schema {

struct Types {
    const char* rowId;      // a primary key the database numbers itself
    const char* bigInteger;  // 64 bits: times and counters
    const char* boolean;
};

// The table of the schema version and the results counter, there before any migration runs.
std::string metaTable(const Types& types);

// The migrations a database at `version` still needs, in order, each one version further;
// StorageError when the database is newer than this server.
std::vector<std::string> migrationsFrom(int64_t version, const Types& types);

inline constexpr const char* kSchemaVersion = "SELECT value FROM meta WHERE key = 'schema'";
inline constexpr const char* kResultsGeneration = "SELECT value FROM meta WHERE key = 'results'";
inline constexpr const char* kNextResultsGeneration = "UPDATE meta SET value = value + 1 WHERE key = 'results'";
inline constexpr const char* kBestCounts =
    "SELECT level, clicks, COUNT(*) FROM bests GROUP BY level, clicks ORDER BY level, clicks";
inline constexpr const char* kReportsByLevel = "SELECT level, COUNT(*) FROM reports GROUP BY level";
inline constexpr const char* kRejectionsByLevel = "SELECT level, count FROM rejection_totals";
inline constexpr const char* kProbeWrite = "UPDATE meta SET value = value WHERE key = 'schema'";
inline constexpr const char* kPlayerCount = "SELECT COUNT(*) FROM players";
inline constexpr const char* kCodeLevelCount = "SELECT COUNT(*) FROM code_levels";

}  // namespace vessamire::server::schema
