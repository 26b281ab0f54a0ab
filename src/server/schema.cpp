#include "server/schema.h"

#include "server/storage.h"

namespace vessamire::server::schema {

std::string metaTable(const Types& t) {
    return std::string("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value ") + t.bigInteger + " NOT NULL)";
}

namespace {

// Each entry takes the schema one version further; never edit one that has shipped.
std::vector<std::string> migrations(const Types& t) {
    const std::string id = t.rowId, big = t.bigInteger, boolean = t.boolean;
    return {
        "CREATE TABLE players (uid INTEGER PRIMARY KEY, host TEXT NOT NULL, created " + big + " NOT NULL);\n"
        "       CREATE TABLE reports (id " + id + ", uid INTEGER NOT NULL REFERENCES players(uid),\n"
        "                             level TEXT NOT NULL, clicks INTEGER NOT NULL, cogs TEXT NOT NULL,\n"
        "                             time " + big + " NOT NULL, UNIQUE (uid, level, cogs));\n"
        "       CREATE INDEX reports_level ON reports(level);\n"
        "       CREATE TABLE bests (level TEXT NOT NULL, uid INTEGER NOT NULL, clicks INTEGER NOT NULL,\n"
        "                           PRIMARY KEY (level, uid));\n"
        "       CREATE TABLE rejections (id " + id + ", uid TEXT NOT NULL, level TEXT NOT NULL,\n"
        "                                clicks TEXT NOT NULL, cogs TEXT NOT NULL, reason TEXT NOT NULL,\n"
        "                                address TEXT NOT NULL, time " + big + " NOT NULL);\n"
        "       CREATE INDEX rejections_level ON rejections(level);\n"
        "       CREATE TABLE alerts (id " + id + ", message TEXT NOT NULL, hash TEXT NOT NULL,\n"
        "                            hash_ok " + boolean + " NOT NULL, level TEXT NOT NULL, clicks INTEGER,\n"
        "                            address TEXT NOT NULL, time " + big + " NOT NULL);\n"
        "       INSERT INTO meta (key, value) VALUES ('results', 0);",
        // Rejections are a pruned sample; their counts per level are kept apart, and only for
        // levels the server knows (the rest under ''), so forged level names cannot grow them.
        "CREATE TABLE rejection_totals (level TEXT PRIMARY KEY, count " + big + " NOT NULL);\n"
        "       INSERT INTO rejection_totals (level, count) SELECT level, COUNT(*) FROM rejections GROUP BY level;",
        // Levels from outside the packs: a code level's code as its first reporter sent it (counted
        // against that player), and the daily levels that verified reports have named, by day.
        "CREATE TABLE code_levels (level TEXT PRIMARY KEY, code TEXT NOT NULL,\n"
        "                          uid INTEGER NOT NULL REFERENCES players(uid), time " + big + " NOT NULL);\n"
        "       CREATE INDEX code_levels_uid ON code_levels(uid);\n"
        "       CREATE TABLE daily_levels (level TEXT PRIMARY KEY, day TEXT NOT NULL, proven INTEGER NOT NULL);\n"
        "       CREATE INDEX daily_levels_day ON daily_levels(day);",
    };
}

}  // namespace

std::vector<std::string> migrationsFrom(int64_t version, const Types& types) {
    std::vector<std::string> all = migrations(types);
    const int64_t latest = static_cast<int64_t>(all.size());
    // An older server stops here instead of working on tables it does not know.
    if (version > latest)
        throw StorageError("the database has schema " + std::to_string(version) + ", newer than this server's " +
                           std::to_string(latest));
    // The version is the number of entries already applied, so it serves as the offset: 0 returns
    // the whole list, and a version equal to its length returns none. It must not be negative.
    return {all.begin() + version, all.end()};
}

}  // namespace vessamire::server::schema
