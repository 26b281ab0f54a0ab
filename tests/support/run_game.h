#pragma once
// Runs the real game binary headless with a script and collects its dumps.
// Tests link the target `vessamire_test_support`, which defines VESSAMIRE_BIN.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vessamire::testing {

struct RunResult {
    int exitCode = -1;
    std::vector<nlohmann::json> dumps;
    std::string stdoutText, stderrText;
    const nlohmann::json& last() const { return dumps.back(); }
};

// Runs `vessamire --headless --script <script> args...`.
inline RunResult runGame(std::vector<std::string> args, const std::string& script,
                         const std::string& binary = VESSAMIRE_BIN) {
    TempDir tmp;
    std::string scriptPath = tmp.file("script.txt"), outPath = tmp.file("out.txt"), errPath = tmp.file("err.txt");
    {
        std::ofstream f(scriptPath);
        f << script;
    }
    std::vector<std::string> argv{binary, "--headless", "--script", scriptPath};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r;
    // A statistics server set in the tester's environment would reach every run.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VESSAMIRE_STATS_URL=", 0) != 0) env.push_back(*e);
    env.push_back(nullptr);
    const pid_t pid = startChild(argv, outPath, errPath, env.data());
    if (pid < 0) {
        r.stderrText = "could not start " + binary;
        return r;
    }
    const int status = waitForChild(pid);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.stdoutText = readFile(outPath);
    r.stderrText = readFile(errPath);
    std::istringstream lines(r.stdoutText);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') r.dumps.push_back(nlohmann::json::parse(line));
    return r;
}

}  // namespace vessamire::testing
