/*
 * Turns the command-line words into a HostOptions, or throws std::invalid_argument with text meant
 * for the user. parseOptions walks the words once and checks number, size and web address values
 * as they arrive, through the small helpers above it. Only after the walk does it look to the
 * environment for a statistics address and test the options against each other, because they may
 * come in any order. Help and version are merely flagged in the result, and the walk goes on past
 * them.
 */
#include "platform/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace vessamire {

namespace {

constexpr int kMaxLevel = 999999;

// The whole text has to be used up: "12x" stops at the 'x', leaving p short of the end, and is
// refused. from_chars skips no leading space, takes no '+', and reports empty or overflowing text
// through ec.
template <class T>
T number(const std::string& opt, const std::string& v) {
    T out{};
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || p != v.data() + v.size())
        throw std::invalid_argument("invalid value for " + opt + ": '" + v + "'");
    return out;
}

// Splits at the first 'x', so "800x600x2" leaves "600x2" for the height, which number() refuses.
// The sizes go straight into `o`, which may hold a new width beside an old height when this
// throws; parseOptions then never returns it.
void windowSize(const std::string& v, HostOptions& o) {
    auto x = v.find('x');
    if (x == std::string::npos) throw std::invalid_argument("invalid value for --window: '" + v + "' (expected WxH)");
    try {
        o.windowWidth = number<int>("--window", v.substr(0, x));
        o.windowHeight = number<int>("--window", v.substr(x + 1));
    } catch (const std::invalid_argument&) {
        // The message names the whole value, not the half that failed.
        throw std::invalid_argument("invalid value for --window: '" + v + "' (expected WxH)");
    }
    // Zero and negative sizes parse as numbers, so "0x600" gets this far and is stopped here.
    // 16384 itself is allowed.
    if (o.windowWidth <= 0 || o.windowHeight <= 0 || o.windowWidth > 16384 || o.windowHeight > 16384)
        throw std::invalid_argument("invalid value for --window: '" + v + "' (1 to 16384 each way)");
}

// The statistics server and the alert endpoint are web addresses; anything
// else would only fail at every request.
std::string webAddress(const std::string& what, const std::string& v) {
    std::string lower = v.substr(0, 8);
    // The scheme matches in either case, but the value is handed back as typed. The unsigned char
    // keeps bytes above 0x7F from reaching tolower as negative numbers.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool http = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    const bool plain = std::none_of(v.begin(), v.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; });
    if (!http || !plain || v.size() <= (lower[4] == 's' ? 8u : 7u))
        throw std::invalid_argument("invalid value for " + what + ": '" + v + "' (expected an http:// or https:// address)");
    return v;
}

}  // namespace

std::optional<std::string> systemEnvironment(const std::string& name) {
    // A variable that is set but empty comes back as an empty string, not nullopt; parseOptions
    // treats the two alike.
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string usageText() {
    // The window size and seed defaults are written out by hand here and must follow those in
    // HostOptions.
    return "usage: vessamire [options]\n"
           "  --headless             run without a window (scripted; needs --script)\n"
           "  --script FILE|-        headless script, one command a line ('-' reads stdin)\n"
           "  --window WxH           window (stage) size in pixels, default 720x600\n"
           "  --data-dir DIR         where saves live (default: the user's data directory;\n"
           "                         headless: a fresh temporary directory)\n"
           "  --manufacturer TEXT    report this device manufacturer (testing)\n"
           "  --os TEXT              report this operating system (testing)\n"
           "  --load-address URL     the address the game was loaded from (file:///..., app:/...)\n"
           "  --seed N               random seed (headless; default 1)\n"
           "  --now MS               clock start in ms since the epoch (headless)\n"
           "  --stats-url URL        statistics server base URL (or VESSAMIRE_STATS_URL in the\n"
           "                         environment); without one nothing is sent\n"
           "  --site-url URL         the maker's web site\n"
           "  --alert-url URL        record alert endpoint (.../include/alert.php, or the site\n"
           "                         it is on); without one no alert is sent\n"
           "  --scripted-http        headless: HTTP requests are answered by the script\n"
           "  --code CODE            start with the level of a level code\n"
           "  --level N              start level N directly, counting from 0 (developer;\n"
           "                         past the last level: the closing card)\n"
           "  --pack FILE            use this level pack instead of the built-in one (developer)\n"
           "  --story FILE           use this story text instead of the built-in one (developer)\n"
           "  --record FILE          write what the player does as a headless script that replays\n"
           "                         the game (desktop)\n"
           "  --help                 show this text\n"
           "  --version              show the version\n";
}

// An option given twice keeps its last value. An empty `env` function is allowed and means no
// environment is consulted.
HostOptions parseOptions(const std::vector<std::string>& args, const Environment& env) {
    HostOptions o;
    bool statsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps `i` onto the value, so the loop's own ++i moves past it. The next word is taken
        // whatever it looks like: "--script --headless" names a script "--headless".
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument("missing value for " + a);
            return args[++i];
        };
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--script") o.script = value();
        else if (a == "--window") windowSize(value(), o);
        else if (a == "--data-dir") o.dataDir = value();
        else if (a == "--manufacturer") o.manufacturer = value();
        else if (a == "--os") o.os = value();
        else if (a == "--load-address") o.loadAddress = value();
        else if (a == "--seed") o.seed = number<uint64_t>(a, value());
        else if (a == "--now") {
            // from_chars also reads "nan" and "inf". The range test is written negated because
            // every comparison with NaN is false, so NaN is refused too.
            o.nowMs = number<double>(a, value());
            // Whole milliseconds from 1970 to year 275760, as a clock can hold them.
            if (!(*o.nowMs >= 0 && *o.nowMs <= 8.64e15))
                throw std::invalid_argument("invalid value for --now: must be 0 to 8640000000000000");
        }
        else if (a == "--stats-url") {
            // An empty value switches the server off, whatever the environment says.
            o.statsUrl = value();
            if (!o.statsUrl.empty()) webAddress(a, o.statsUrl);
            statsGiven = true;
        }
        else if (a == "--site-url") o.siteUrl = value();
        else if (a == "--code") o.code = value();
        else if (a == "--alert-url") {
            o.alertUrl = value();
            if (!o.alertUrl.empty()) webAddress(a, o.alertUrl);
        }
        else if (a == "--scripted-http") o.scriptedHttp = true;
        else if (a == "--level") {
            // Far past any pack, yet id + 1 and its label stay in range.
            o.level = number<int>(a, value());
            if (*o.level < 0 || *o.level > kMaxLevel)
                throw std::invalid_argument("invalid value for --level: must be 0 to " + std::to_string(kMaxLevel));
        } else if (a == "--pack") o.packFile = value();
        else if (a == "--story") o.storyFile = value();
        else if (a == "--record") o.recordFile = value();
        else throw std::invalid_argument("unknown option '" + a + "'");
    }
    // The flag is needed because an empty statsUrl alone cannot tell "switched off" from "not
    // given".
    if (!statsGiven && env) {
        if (auto v = env(STATS_URL_VARIABLE); v && !v->empty()) o.statsUrl = webAddress(STATS_URL_VARIABLE, *v);
    }
    // These checks see only the final values, so an empty --script counts as none.
    if (o.headless && o.script.empty() && !o.help && !o.version) throw std::invalid_argument("--headless needs --script FILE (or - for stdin)");
    if (!o.headless && !o.script.empty()) throw std::invalid_argument("--script needs --headless");
    if (o.headless && !o.recordFile.empty())
        throw std::invalid_argument("--record is for the desktop game (a headless run is already a script)");
    return o;
}

}  // namespace vessamire
