#pragma once
// What the statistics client says to the server and how it reads the replies:
// the query texts, the host text of the id request, the id and best-count
// readings. No state; the queue that sends them is Logger's (logger_net.cpp).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire::stats {

// The protocol version every request carries.
inline constexpr const char* VERSION = "j";

// The address the game was loaded from when it is a web address; otherwise
// the device's manufacturer and system ("Maker -- System").
std::string hostText(const std::string& loadAddress, const std::string& manufacturer, const std::string& os);

std::string idQuery(const std::string& hostText);
std::string downloadQuery();
// uid, hash, the click count and the solution code go in as they are: the id
// is a number (see playerId), the hash hexadecimal, the code capital letters.
// `extra` (a code level's "&data=CODE", the daily level's "&daily=DATE") goes in as it is.
std::string reportQuery(const std::string& uid, const std::string& hash, int clicks, const std::string& cogs,
                        const std::string& extra = "");
std::string alertQuery(const std::string& message, const std::string& salt);
// Whether a query is a report made with this player id.
bool isReportFrom(const std::string& query, const std::string& uid);

// A text read as a number the way a script would (surrounding white space,
// decimal with fraction and exponent, 0x hexadecimal, Infinity), then cut to
// a signed 32-bit integer: fraction dropped, wrapping; what is no number is 0.
int32_t toInt32(const std::string& text);

// The player id in an id reply: the reply without surrounding white space
// (a server's trailing line break is not part of it), or nullopt when it
// does not read as a non-zero integer.
std::optional<std::string> playerId(const std::string& reply);

// A best map value as a click count: a number, or a text holding one; nullopt
// for anything else (null, a list, a word).
std::optional<int32_t> bestCount(const nlohmann::json& value);

// How long the client waits after a 429 or 503 before it asks again: the reply's
// Retry-After in whole seconds, at least 1 and at most kMaxRetrySeconds; without
// one, or with one that is no count of seconds (a date, a word), kDefaultRetrySeconds.
inline constexpr int kMaxRetrySeconds = 300;
inline constexpr int kDefaultRetrySeconds = 30;
int retrySeconds(const std::optional<std::string>& retryAfter);

// The most a statistics document may take: one is kilobytes for a pack of levels.
inline constexpr size_t kMaxDocumentBytes = 1u << 20;
// A downloaded document read and checked: a JSON object of at most kMaxDocumentBytes
// whose members are click histograms (click counts in decimal -> numbers of players)
// named by level hashes, and optionally "best" (level hash -> a count, a text holding
// one, or another plain value that is passed over). Otherwise nullopt, with `why`
// saying what is wrong; `notJson` tells a reply that is no JSON object at all (a page
// of some other server) from one that is too large or of the wrong shape.
std::optional<nlohmann::json> readDocument(const std::string& text, std::string& why, bool& notJson);

// The statistics server's base URL as a setting gives it, ending in "/".
std::string baseUrl(std::string url);
// The alert endpoint: a given ".../include/alert.php" as it is; a site's
// address gets that path added.
std::string alertEndpoint(std::string url);

}  // namespace vessamire::stats
