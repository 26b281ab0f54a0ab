#pragma once
// Runs the real game binary headless with a script and collects its dumps.
// Tests link the target `vessamire_test_support`, which defines VESSAMIRE_BIN.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

extern char** environ;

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
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult r;
    // A statistics server set in the tester's environment would reach every run.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VESSAMIRE_STATS_URL=", 0) != 0) env.push_back(*e);
    env.push_back(nullptr);
    if (posix_spawn(&pid, binary.c_str(), &fa, nullptr, cargv.data(), env.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        r.stderrText = "could not start " + binary;
        return r;
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.stdoutText = readFile(outPath);
    r.stderrText = readFile(errPath);
    std::istringstream lines(r.stdoutText);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') r.dumps.push_back(nlohmann::json::parse(line));
    return r;
}

}  // namespace vessamire::testing
