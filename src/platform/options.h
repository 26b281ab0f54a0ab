#pragma once
// Command-line settings shared by the desktop and headless runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vessamire {

struct HostOptions {
    bool headless = false;
    std::string script;              // headless: file, or "-" for stdin
    int windowWidth = 720, windowHeight = 600;
    std::optional<std::string> manufacturer, os;  // override what the host reports
    std::string loadAddress;
    std::string dataDir;             // empty: the platform's default
    uint64_t seed = 1;
    std::optional<double> nowMs;     // headless clock start; desktop ignores
    std::string statsUrl;            // statistics server base URL; empty: none, nothing is sent
    std::string siteUrl;             // the maker's web site
    std::string code;                // a level code to start with
    std::string alertUrl;            // alert endpoint (or the site it is on); empty: no alerts
    bool scriptedHttp = false;       // headless: answer HTTP from the script
    std::optional<int> level;        // developer: start this level directly
    std::string packFile, storyFile; // developer: replace the embedded pack / story
    std::string recordFile;          // desktop: write the player's input as a headless script
    bool help = false;
    bool version = false;
};

// The environment variable that gives the statistics server when the command line does not.
inline constexpr const char* STATS_URL_VARIABLE = "VESSAMIRE_STATS_URL";

// Looks a variable up in the environment; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> systemEnvironment(const std::string& name);

// Parses argv; throws std::invalid_argument with a message for the user.
HostOptions parseOptions(const std::vector<std::string>& args, const Environment& env = systemEnvironment);
std::string usageText();

}  // namespace vessamire
