/*
 * Turns the command line into a Settings value and holds the help text. parseSettings goes through
 * the arguments once from left to right, starting from the defaults in settings.h and overwriting
 * a field for each option it meets. Numbers go through number() and the listening address through
 * listen(), so range and syntax errors surface here, before anything is opened. A bad argument
 * ends the parse with std::invalid_argument, and no half-filled Settings gets out.
 */
#include "server/settings.h"

#include <charconv>
#include <stdexcept>

namespace vessamire::server {

namespace {
// Reads the whole of `v` as a decimal number from `min` to `max`, both included. T sets the first
// limit: "70000" does not fit uint16_t, so from_chars itself reports it, and a minus sign is not
// accepted for an unsigned T.
template <class T>
T number(const std::string& opt, const std::string& v, T min, T max) {
    T out{};
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // from_chars stops quietly at the first character it cannot use, so "10x" would pass as 10
    // without the check that `p` reached the end. An empty string gives an error code.
    if (ec != std::errc() || p != v.data() + v.size() || out < min || out > max)
        throw std::invalid_argument("invalid value for " + opt + ": '" + v + "' (" + std::to_string(min) + " to " +
                                    std::to_string(max) + ")");
    return out;
}

// Splits at the last colon, because an IPv6 host has colons of its own: "[::1]:8080" gives the
// host "[::1]" and the port "8080". The host is not resolved or checked here beyond not being
// empty.
void listen(const std::string& v, Settings& s) {
    auto colon = v.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("invalid value for --listen: '" + v + "' (expected HOST:PORT)");
    std::string host = v.substr(0, colon);
    // The brackets serve to set an IPv6 address apart from the port; Settings keeps the bare
    // address, "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    s.host = host;
    s.port = number<uint16_t>("--listen", v.substr(colon + 1), 0, 65535);
}
}  // namespace

// The defaults are written out by hand here, so a default changed in Settings must be changed in
// this text too.
std::string usageText() {
    return "usage: vessamire-stats [options]\n"
           "  --listen HOST:PORT      address to serve on (default 127.0.0.1:8080; port 0 picks a free one);\n"
           "                          the first line printed is the address, as http://HOST:PORT/ and the root\n"
           "  --db PATH|URL           a SQLite file (default vessamire-stats.db) or a postgresql:// URL\n"
           "  --pack FILE             also accept reports for the levels of this pack (repeatable;\n"
           "                          the shipped pack is always loaded)\n"
           "  --root PATH             serve everything under this path (default /)\n"
           "  --alert-salt TEXT       the constant the game hashes with alert messages (default: the\n"
           "                          game's; or from the environment as VESSAMIRE_ALERT_SALT)\n"
           "  --rate-address N        requests a second from one address, 0 for no limit (default 50)\n"
           "  --rate-player N         reports a minute from one player, 0 for no limit (default 60)\n"
           "  --new-players N         new player ids an hour from one address, 0 for no limit (default 60)\n"
           "  --trusted-proxy ADDR    a front server (address or network, repeatable) whose X-Forwarded-For\n"
           "                          names the client, for the per-address limits (default: none)\n"
           "  --max-connections N     open connections at most (default 10000)\n"
           "  --max-per-address N     open connections from one address at most (default 256)\n"
           "  --timeout-ms N          time to receive a request or wait idle (default 10000)\n"
           "  --cache-ms N            rebuild the statistics document and the dashboard at most this often\n"
           "                          (default 3000)\n"
           "  --db-timeout-ms N       a PostgreSQL statement taking longer counts as the database down\n"
           "                          (default 5000)\n"
           "  --player-levels N       code levels one player may bring, each kept with its first report\n"
           "                          (default 100)\n"
           "  --max-level-code N      letters of a level code at most (default 1200)\n"
           "  --document-days N       days of daily levels in the statistics document (default 7)\n"
           "  --document-levels N     code levels in the statistics document, the most played (default 100)\n"
           "  --help                  show this text\n"
           "  --version               show the version\n";
}

// A repeated option overwrites its earlier value, except --pack and --trusted-proxy, which add to
// their lists. --help and --version just set a flag and parsing goes on, so a wrong argument after
// them still throws.
Settings parseSettings(const std::vector<std::string>& args) {
    Settings s;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves `i` onto it, so that the loop's own ++i then passes
        // over it. `a` still refers to the option, which keeps the error messages right. A value
        // is taken as it stands, even when it begins with a dash.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument("missing value for " + a);
            return args[++i];
        };
        // Options match as whole arguments, so "--db=file" ends up as an unknown option.
        if (a == "--help" || a == "-h") s.help = true;
        else if (a == "--version") s.version = true;
        else if (a == "--listen") listen(value(), s);
        else if (a == "--db") {
            s.db = value();
            if (s.db.empty()) throw std::invalid_argument("invalid value for --db: empty");
        } else if (a == "--pack") s.packs.push_back(value());
        else if (a == "--root") {
            s.root = value();
            if (s.root.empty() || s.root.front() != '/')
                throw std::invalid_argument("invalid value for --root: '" + s.root + "' (must start with /)");
            // The root is kept with a slash at both ends: "/stats" becomes "/stats/", while "/"
            // stays as it is.
            if (s.root.back() != '/') s.root += '/';
        } else if (a == "--alert-salt") {
            s.alertSalt = value();
            if (s.alertSalt.empty()) throw std::invalid_argument("invalid value for --alert-salt: empty");
        } else if (a == "--rate-address") s.rateAddress = number<int>(a, value(), 0, 1000000);
        else if (a == "--rate-player") s.ratePlayer = number<int>(a, value(), 0, 1000000);
        else if (a == "--new-players") s.newPlayersPerHour = number<int>(a, value(), 0, 1000000);
        else if (a == "--trusted-proxy") {
            std::string v = value();
            std::optional<Network> n = parseNetwork(v);
            if (!n) throw std::invalid_argument("invalid value for --trusted-proxy: '" + v + "' (an address or ADDRESS/BITS)");
            s.trustedProxies.push_back(*n);
        } else if (a == "--max-connections") s.maxConnections = number<int>(a, value(), 1, 1000000);
        else if (a == "--max-per-address") s.maxPerAddress = number<int>(a, value(), 1, 1000000);
        else if (a == "--timeout-ms") s.timeoutMs = number<int>(a, value(), 10, 3600000);
        else if (a == "--cache-ms") s.cacheMs = number<int>(a, value(), 0, 3600000);
        else if (a == "--db-timeout-ms") s.dbTimeoutMs = number<int>(a, value(), 100, 3600000);
        else if (a == "--player-levels") s.playerLevels = number<int>(a, value(), 0, 1000000);
        else if (a == "--max-level-code") s.maxLevelCode = number<size_t>(a, value(), 16, 8192);
        else if (a == "--document-days") s.documentDays = number<int>(a, value(), 1, 31);
        else if (a == "--document-levels") s.documentLevels = number<int>(a, value(), 0, 200);
        else throw std::invalid_argument("unknown option '" + a + "'");
    }
    return s;
}

}  // namespace vessamire::server
