// vessamire: the game in a window, or a scripted headless run.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "assets/files.h"
#include "app/step.h"
#include "platform/headless/headless_host.h"
#include "platform/options.h"
#include "platform/sdl/sdl_host.h"
#include "script_runner.h"
#include "startup/main.h"
#include "vessamire_version.h"

using namespace vessamire;

namespace {

// A developer's pack or story file; the shipped ones are far smaller.
constexpr size_t kMaxDataFileBytes = 64u << 20;

// Turns a failed read into an exception carrying the reader's own message, so the catch in main
// prints it and the program exits with 1.
std::string readFile(const std::string& path) {
    std::string error;
    auto bytes = assets::readFile(path, kMaxDataFileBytes, error);
    if (!bytes) throw std::runtime_error(error);
    return *bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // Declared outside the try because everything after parsing still reads it.
    HostOptions opts;
    try {
        opts = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "vessamire: " << e.what() << "\n(try vessamire --help)\n";
        // Exit codes tell failures apart: 2 for a bad command line, 1 for a failed start or run, 3
        // from runScript for a failed script line.
        return 2;
    }
    if (opts.help) {
        std::cout << usageText();
        return 0;
    }
    if (opts.version) {
        std::cout << "vessamire " << kVersion << "\n";
        return 0;
    }
    try {
        Main::settings.statsUrl = opts.statsUrl;
        // Replaced only when given, so the built-in value survives an absent option.
        if (!opts.siteUrl.empty()) Main::settings.siteUrl = opts.siteUrl;
        Main::settings.alertUrl = opts.alertUrl;
        Main::settings.levelCode = opts.code;
        // Only an absent level becomes -1; an explicit 0 stays 0 and selects the first level.
        Main::settings.startLevel = opts.level.value_or(-1);
        if (!opts.packFile.empty()) {
            Main::settings.packData = readFile(opts.packFile);
            Main::settings.packFile = opts.packFile;
        }
        if (!opts.storyFile.empty()) Main::settings.storyData = readFile(opts.storyFile);

        if (opts.headless) {
            // Lives outside the branch below because script may point to it until runScript
            // returns.
            std::ifstream file;
            std::istream* script = &std::cin;
            if (opts.script != "-") {
                // A pipe may stream a script; a folder holds none.
                std::error_code ec;
                // On Linux a folder can open as a stream and then yield no lines, which would pass
                // as an empty script. With ec, a missing path gives false and fails at the open
                // below.
                if (std::filesystem::is_directory(opts.script, ec))
                    throw std::runtime_error("cannot read script " + opts.script + ": is a folder");
                file.open(opts.script);
                if (!file) throw std::runtime_error("cannot read script " + opts.script);
                script = &file;
            }
            HeadlessHost host(opts);
            Step step(host);
            // Every byte is there at once here: the first step builds the game.
            step.step();
            // runScript dereferences the game for each command, so a null one must stop here.
            if (!step.game()) throw std::runtime_error("the game did not start");
            return runScript(step, host, *script, std::cout, std::cerr);
        }
        SdlHost host(opts);
        Step step(host);
        host.run([&] { step.step(); });
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vessamire: " << e.what() << "\n";
        return 1;
    }
}
