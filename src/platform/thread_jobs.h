#pragma once
// Background jobs on threads of their own, for the desktop and headless hosts: each job runs
// on a thread, and what it tells and returns waits until deliver(), which the host calls
// between frames, so the game hears it on its own thread. A cancelled job's thread is told
// to stop and is joined once it has; nothing of it reaches the game after the cancel.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/host.h"

namespace vessamire {

class ThreadJobs {
public:
    // `threads`: what each job may keep busy (0: every core but one).
    explicit ThreadJobs(int threads = 0);
    // Cancels what still runs and waits for it to stop.
    ~ThreadJobs();
    ThreadJobs(const ThreadJobs&) = delete;
    ThreadJobs& operator=(const ThreadJobs&) = delete;

    int start(Job job, JobEvents events);
    void cancel(int id);
    // The news since the last call, on the caller's thread: each job's latest progress, then
    // the answers of those that finished.
    void deliver();
    // Jobs not yet over: running, cancelled but still stopping, or with an answer not yet delivered.
    int inFlight() const;
    // Waits up to `ms` for some job to tell or finish; false when nothing came.
    bool waitForNews(int ms);

    // Held news, for a replay that must hear each piece of it at the frame the recorded game
    // did: from now on deliver() hands over only what the calls below release, and every tell
    // is kept (not only the latest), so the one the recorded game heard can be found.
    void hold();
    bool holding() const { return holding_; }
    enum class Release {
        Released,  // the next deliver() hands it over
        NotYet,    // the time ran out first
        Never,     // the job is unknown, cancelled, or finished without it
    };
    // Waits up to `ms` for job `id` to tell `bytes`; the tells before it are dropped, as the
    // recorded game, which heard only the latest of a frame, never heard them.
    Release releaseTell(int id, const std::string& bytes, int ms);
    // Waits up to `ms` for job `id` to finish, and says how (`ok`, `answer`).
    Release releaseAnswer(int id, int ms, bool& ok, std::string& answer);

private:
    struct Control;
    struct Entry {
        std::shared_ptr<Control> control;
        JobEvents events;
        std::thread thread;
        // Held news released for the next deliver().
        std::optional<std::string> tell;
        bool answer = false;
    };
    void reap(Entry& e);

    int threads_;
    int next_ = 1;
    std::map<int, Entry> jobs_;  // touched on the host's thread only
    bool holding_ = false;
    std::shared_ptr<std::mutex> mutex_;
    std::shared_ptr<std::condition_variable> news_;
};

}  // namespace vessamire
