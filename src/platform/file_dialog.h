#pragma once
// Save and open dialogs that never block the frame loop: the desktop's own
// chooser (zenity or kdialog) runs as a child process from a worker thread,
// which also writes or reads the chosen file. poll() delivers the outcome on
// the game thread. A cancel, or a failure, changes nothing on disk.
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_store.h"

namespace vessamire {

class FileDialog {
public:
    using SaveDone = std::function<void(bool saved)>;
    using OpenDone = std::function<void(std::optional<std::string> bytes)>;

    // A chosen file larger than this is refused (it is not one of ours).
    static constexpr size_t kMaxOpenBytes = 64u << 20;

    // `searchPath`: where to look for the chooser programs, as in PATH
    // (empty: the process's PATH).
    explicit FileDialog(LogFunction log = {}, std::string searchPath = "");
    ~FileDialog();  // closes an open chooser without calling back
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    void save(const std::string& suggestedName, std::string bytes, SaveDone done);
    void open(OpenDone done);
    // Runs the callback of a finished dialog, if any.
    void poll();
    // A dialog is open, or its result is waiting for poll().
    bool busy() const;

    // The chooser that would run (full path), or empty when none is found.
    std::string program() const;

private:
    struct Job {
        bool isSave = false;
        std::string name, bytes;
        SaveDone saveDone;
        OpenDone openDone;
        // Filled in by the worker.
        bool saved = false;
        std::optional<std::string> opened;
        std::vector<std::string> logs;
    };
    void start(Job job);
    void work(Job job);
    // Runs the chooser; the chosen path, or nullopt for a cancel or a failure.
    std::optional<std::string> choose(Job& job);

    LogFunction log_;
    std::string searchPath_;
    mutable std::mutex m_;
    std::thread worker_;
    bool running_ = false;      // a worker owns a job
    std::optional<Job> done_;   // its outcome, waiting for poll()
    bool closing_ = false;
    pid_t child_ = -1;
    std::vector<Job> refused_;  // asked while another dialog was open
};

}  // namespace vessamire
