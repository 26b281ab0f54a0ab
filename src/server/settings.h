#pragma once
// What an operator can set on the command line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/address.h"

namespace vessamire::server {

// The text the game appends to an alert message before hashing it; the same value as the game's.
inline constexpr const char* kDefaultAlertSalt = "vessamire-mends-hearts-1";
static_assert(std::string_view(kDefaultAlertSalt).size() == 24, "the game's constant is 24 characters");

struct Settings {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;
    std::string db = "vessamire-stats.db";  // a SQLite file, or a postgresql:// URL
    std::vector<std::string> packs;         // more packs beside the shipped one
    std::string root = "/";                 // every path is served under it
    std::string alertSalt = kDefaultAlertSalt;

    int rateAddress = 50;       // requests a second from one address (twice that in a burst); 0: no limit
    int ratePlayer = 60;        // reports a minute from one player; 0: no limit
    int newPlayersPerHour = 60;  // new player ids an hour for one address; 0: no limit
    std::vector<Network> trustedProxies;  // front servers whose X-Forwarded-For names the client
    int maxConnections = 10000;
    int maxPerAddress = 256;    // open connections from one address
    int timeoutMs = 10000;      // to receive one whole request (and an idle connection's wait for the next)
    int cacheMs = 3000;         // the statistics document and the dashboard are rebuilt at most this often
    int dbTimeoutMs = 5000;     // one database statement at most (PostgreSQL), then it counts as down
    int playerLevels = 100;      // code levels one player may bring to the server
    size_t maxLevelCode = 1200;  // letters of a level code; a full board of hearts takes about 600
    int documentDays = 7;        // the days whose daily levels the statistics document holds
    int documentLevels = 100;    // the code levels it holds, the most played
    int32_t maxClicks = 1000000;
    size_t maxCodeLength = 8192;
    size_t maxHostLength = 512;
    size_t maxMessageLength = 1024;

    bool help = false;
    bool version = false;
};

std::string usageText();
// Throws std::invalid_argument with a message for the operator.
Settings parseSettings(const std::vector<std::string>& args);

}  // namespace vessamire::server
