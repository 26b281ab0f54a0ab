/*
 * Runs a desktop file chooser without holding up the caller. save() and open() pack a Job, start()
 * hands it to a worker thread, and the worker runs the chooser, reads its answer from a pipe and
 * does the file work. The outcome waits in done_ until poll() calls back on the caller's thread.
 * The mutex guards the state both threads touch: the running, done and refused jobs, the closing
 * flag and the child's process id.
 */
#include "platform/file_dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "assets/files.h"

// POSIX leaves this declaration to the program. It is passed on so the chooser gets the same
// environment, display settings included.
extern char** environ;

namespace vessamire {

namespace {

std::string findProgram(const std::string& searchPath, const std::string& name) {
    size_t start = 0;
    for (;;) {
        size_t colon = searchPath.find(':', start);
        const size_t length = colon == std::string::npos ? searchPath.size() - start : colon - start;
        // Built by appending: assigning "." or adding strings here trips GCC 12's -Wrestrict.
        std::string candidate;
        // An empty piece means the current directory, as in PATH: ":/usr/bin" tries "./zenity"
        // first.
        if (length == 0) candidate.push_back('.');
        else candidate.append(searchPath, start, length);
        candidate.push_back('/');
        candidate.append(name);
        struct stat st;
        // The regular file test matters because a directory can pass the execute check too.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

// Looks at the last path component only, since program() returns a full path. The answer picks the
// argument style in choose().
bool isKdialog(const std::string& path) {
    auto slash = path.find_last_of('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1) == "kdialog";
}

}  // namespace

FileDialog::FileDialog(LogFunction log, std::string searchPath)
    : log_(std::move(log)), searchPath_(std::move(searchPath)) {
    if (searchPath_.empty()) {
        const char* env = std::getenv("PATH");
        searchPath_ = env ? env : "/usr/bin:/bin";
    }
}

FileDialog::~FileDialog() {
    {
        std::lock_guard<std::mutex> lock(m_);
        closing_ = true;
        // The test keeps the idle value -1 away from kill(), where it would signal every process
        // we may signal. Ending the chooser closes its end of the pipe, which frees the worker
        // from read().
        if (child_ > 0) ::kill(child_, SIGTERM);
    }
    // Joined after the lock is released, because the worker needs the mutex to finish.
    if (worker_.joinable()) worker_.join();
}

std::string FileDialog::program() const {
    std::string zenity = findProgram(searchPath_, "zenity");
    std::string kdialog = findProgram(searchPath_, "kdialog");
    // On KDE the native chooser fits better when both are there.
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    bool kde = desktop && std::strstr(desktop, "KDE");
    if (kde && !kdialog.empty()) return kdialog;
    return zenity.empty() ? kdialog : zenity;
}

bool FileDialog::busy() const {
    std::lock_guard<std::mutex> lock(m_);
    // Refused requests count too, as their callbacks are still owed.
    return running_ || done_.has_value() || !refused_.empty();
}

void FileDialog::save(const std::string& suggestedName, std::string bytes, SaveDone done) {
    Job job;
    job.isSave = true;
    job.name = suggestedName;
    job.bytes = std::move(bytes);
    job.saveDone = std::move(done);
    start(std::move(job));
}

void FileDialog::open(OpenDone done) {
    Job job;
    job.openDone = std::move(done);
    start(std::move(job));
}

void FileDialog::start(Job job) {
    std::lock_guard<std::mutex> lock(m_);
    // An undelivered outcome also blocks a new job, which would otherwise overwrite it.
    if (running_ || done_) {
        // One chooser at a time; the second request is answered as cancelled.
        job.logs.push_back("file dialog: already open");
        // Queued for poll() and not answered here, so no callback runs inside save() or open().
        // The job's untouched defaults, not saved and nothing opened, are the cancelled answer.
        refused_.push_back(std::move(job));
        return;
    }
    // The last worker has already stored its outcome, so this is short. Assigning over a thread
    // that is still joinable would end the program.
    if (worker_.joinable()) worker_.join();
    running_ = true;
    worker_ = std::thread(&FileDialog::work, this, std::move(job));
}

void FileDialog::work(Job job) {
    std::optional<std::string> path = choose(job);
    if (path) {
        std::string error;
        if (job.isSave) {
            job.saved = writeFileAtomically(*path, job.bytes, &error);
            if (!job.saved) job.logs.push_back("file dialog: " + error);
        } else {
            // Never blocks on a FIFO or reads a device without end, so the worker
            // always finishes and the game can quit.
            job.opened = assets::readFile(*path, kMaxOpenBytes, error);
            if (!job.opened) job.logs.push_back("file dialog: " + error);
        }
    }
    // Frees the data to be saved now, not when poll() gets to the job.
    job.bytes.clear();
    std::lock_guard<std::mutex> lock(m_);
    // Both change under one lock, so busy() never sees a gap between running and done.
    running_ = false;
    done_ = std::move(job);
}

std::optional<std::string> FileDialog::choose(Job& job) {
    std::string prog = program();
    if (prog.empty()) {
        job.logs.push_back("file dialog: no zenity or kdialog");
        return std::nullopt;
    }
    // Every piece is its own argument: no shell ever sees the file name.
    std::vector<std::string> args{prog};
    if (isKdialog(prog)) {
        if (job.isSave) {
            args.push_back("--getsavefilename");
            args.push_back(job.name.empty() ? std::string(".") : job.name);
        } else {
            args.push_back("--getopenfilename");
        }
    } else {
        args.push_back("--file-selection");
        if (job.isSave) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
            if (!job.name.empty()) args.push_back("--filename=" + job.name);
        }
    }
    // These point into the strings of args, which must not change until the spawn is over.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on its standard output
    // below does not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        job.logs.push_back(std::string("file dialog: pipe: ") + std::strerror(errno));
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    int rc;
    {
        std::lock_guard<std::mutex> lock(m_);
        // Testing closing_, spawning and storing the id share one lock. The destructor therefore
        // either stops the spawn or finds a child to end.
        rc = closing_ ? ECANCELED : posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
        if (rc == 0) child_ = pid;
    }
    // Our write end is closed next: while it stayed open, the read loop would never see the end of
    // the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        // A spawn skipped because we are closing is not worth a log line.
        if (rc != ECANCELED) job.logs.push_back("file dialog: cannot start " + prog + ": " + std::strerror(rc));
        return std::nullopt;
    }

    std::string output;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the limit it keeps reading but drops the data, so the chooser cannot block on a
        // full pipe.
        if (output.size() < 65536) output.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    {
        // The child stays a zombie until reaped below, so a kill() from the
        // destructor before this point cannot reach another process.
        std::lock_guard<std::mutex> lock(m_);
        child_ = -1;
    }
    int status = 0;
    // Retries when a signal interrupts the wait, so the child is still reaped and its status is
    // real.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (!WIFEXITED(status)) return std::nullopt;  // closed by us, or crashed
    int code = WEXITSTATUS(status);
    if (code == 1) return std::nullopt;  // the player cancelled
    if (code != 0) {
        job.logs.push_back("file dialog: " + prog + " failed (exit " + std::to_string(code) + ")");
        return std::nullopt;
    }
    // Drops the line end printed after the path. An empty answer then counts as a cancel.
    auto nl = output.find('\n');
    if (nl != std::string::npos) output.resize(nl);
    if (output.empty()) return std::nullopt;
    return output;
}

// Jobs are moved out under the lock and called back without it, so a callback may call save() or
// open(), which take the same mutex. Refused requests are answered before the finished one.
void FileDialog::poll() {
    std::vector<Job> ready;
    {
        std::lock_guard<std::mutex> lock(m_);
        ready.swap(refused_);
        if (done_) {
            ready.push_back(std::move(*done_));
            done_.reset();
        }
    }
    for (auto& job : ready) {
        if (log_)
            for (auto& line : job.logs) log_(line);
        if (job.isSave) {
            if (job.saveDone) job.saveDone(job.saved);
        } else if (job.openDone) {
            job.openDone(std::move(job.opened));
        }
    }
}

}  // namespace vessamire
