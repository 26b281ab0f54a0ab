/*
 * Starts the server binary as a child process with its output sent to files in a temporary
 * directory. One helper runs it to its end and returns what it left; the class keeps it running,
 * learns its port from the first line it prints, and ends it with SIGTERM. Tests talk to it over
 * that port and read its error output from the file.
 */
#pragma once
// The real vessamire-stats binary, started for a test and stopped with it.
#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vessamire::server::testing {

// The code stays -1 when the program could not be started or was ended by a signal.
struct Exit {
    int code = -1;
    std::string out, err;
};

// Runs the binary to its end (for options that exit at once).
inline Exit runStats(std::vector<std::string> args) {
    vessamire::testing::TempDir tmp;
    std::vector<std::string> argv{VESSAMIRE_STATS_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = vessamire::testing::startChild(argv, tmp.file("out"), tmp.file("err"));
    if (pid < 0) return {-1, "", "cannot start " + argv[0]};
    const int status = vessamire::testing::waitForChild(pid);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, vessamire::testing::readFile(tmp.file("out")),
            vessamire::testing::readFile(tmp.file("err"))};
}

class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        m_out = m_tmp.file("out");
        // Port 0 lets the system choose a free port, so servers of several tests do not collide.
        std::vector<std::string> argv{VESSAMIRE_STATS_BIN, "--listen", "127.0.0.1:0"};
        argv.insert(argv.end(), args.begin(), args.end());
        m_pid = vessamire::testing::startChild(argv, m_out, m_tmp.file("err"));
        if (m_pid < 0) throw std::runtime_error("cannot start " + argv[0]);
        // The first line is the address; wait for it (or for the process to give up).
        for (int i = 0; i < 1000; ++i) {
            // Read afresh on each turn; the line is used once its line break is there, so a
            // half-written port is not taken for a whole one.
            std::string out = vessamire::testing::readFile(m_out);
            auto nl = out.find('\n');
            if (nl != std::string::npos) {
                firstLine = out.substr(0, nl);
                port = static_cast<uint16_t>(std::stoi(firstLine.substr(firstLine.rfind(':') + 1)));
                return;
            }
            int status;
            // WNOHANG only polls, so a server that exits early is reported at once with its error
            // text, not after the roughly ten seconds of the loop.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                throw std::runtime_error("vessamire-stats exited: " + vessamire::testing::readFile(m_tmp.file("err")));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("vessamire-stats printed no address");
    }
    ~ServerProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            vessamire::testing::waitForChild(m_pid);
        }
    }
    // SIGTERM, then the exit code.
    int stop() {
        kill(m_pid, SIGTERM);
        const int status = vessamire::testing::waitForChild(m_pid);
        // Tells the destructor that the child is already reaped.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Holds what the server has written so far, so it may be read while the server runs.
    std::string errors() const { return vessamire::testing::readFile(m_tmp.file("err")); }

    std::string firstLine;
    uint16_t port = 0;

private:
    vessamire::testing::TempDir m_tmp;
    std::string m_out;
    pid_t m_pid = -1;
};

}  // namespace vessamire::server::testing
