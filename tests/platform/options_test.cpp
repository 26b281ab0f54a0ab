// The settings of the statistics client on the command line and in the environment.
#include "platform/options.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vessamire {
namespace {

// The map is captured by value, so the returned function stays valid after the argument is gone. A
// missing name gives nullopt but an empty variable gives an empty string, which keeps "not set"
// and "set to nothing" apart.
Environment env(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Options, StatisticsServerFromTheCommandLineOrTheEnvironment) {
    // The command line wins over the environment even when its value is empty: --stats-url ""
    // gives no server rather than falling back to the variable.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> vars;
        std::string statsUrl;
    } cases[] = {
        {"none", {}, {}, ""},
        {"command line", {"--stats-url", "http://a.test/"}, {}, "http://a.test/"},
        {"environment", {}, {{"VESSAMIRE_STATS_URL", "https://b.test/v/"}}, "https://b.test/v/"},
        {"command line first", {"--stats-url", "http://a.test/"}, {{"VESSAMIRE_STATS_URL", "http://b.test/"}},
         "http://a.test/"},
        {"switched off on the command line", {"--stats-url", ""}, {{"VESSAMIRE_STATS_URL", "http://b.test/"}}, ""},
        {"empty variable", {}, {{"VESSAMIRE_STATS_URL", ""}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(parseOptions(c.args, env(c.vars)).statsUrl, c.statsUrl) << c.name;
}

TEST(Options, ServerAddressesMustBeWebAddresses) {
    // In turn: no scheme, three wrong schemes around a missing host, and a space inside the host.
    for (const char* bad : {"stats.test", "ftp://stats.test/", "file:///tmp/x", "http://", "http://a b/", "javascript:x"}) {
        EXPECT_THROW(parseOptions({"--stats-url", bad}, env({})), std::invalid_argument) << bad;
        EXPECT_THROW(parseOptions({"--alert-url", bad}, env({})), std::invalid_argument) << bad;
        EXPECT_THROW(parseOptions({}, env({{"VESSAMIRE_STATS_URL", bad}})), std::invalid_argument) << bad;
    }
    // The scheme is accepted in capitals, and the address comes back as typed.
    EXPECT_EQ(parseOptions({"--alert-url", "HTTPS://site.test"}, env({})).alertUrl, "HTTPS://site.test");
    // The loop above already requires this value to throw; here the message must name the
    // variable, so the user knows which setting to correct.
    try {
        parseOptions({}, env({{"VESSAMIRE_STATS_URL", "stats.test"}}));
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("VESSAMIRE_STATS_URL"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace vessamire
