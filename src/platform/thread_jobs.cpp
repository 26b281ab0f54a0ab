/*
 * Each job runs on its own std::thread and shares a Control with the host's thread, which keeps
 * the matching Entry in jobs_. The job's side puts news into the Control under the one mutex and
 * signals the condition variable; deliver() collects it under the lock, joins finished threads and
 * then runs the callbacks unlocked. Stopping is cooperative: cancel() and the destructor raise a
 * flag that the job has to look at. After hold(), tells queue up in the Control, and releaseTell()
 * or releaseAnswer() must mark a piece before deliver() passes it on.
 */
#include "platform/thread_jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace vessamire {

// What a job's thread and the host's thread share, under the one mutex.
struct ThreadJobs::Control : JobControl {
    Control(std::shared_ptr<std::mutex> m, std::shared_ptr<std::condition_variable> c, int threads)
        : mutex(std::move(m)), news(std::move(c)), threadCount(threads) {}

    const std::atomic<bool>& cancelled() const override { return stop; }
    void progress(const std::string& bytes) override {
        {
            std::lock_guard<std::mutex> lk(*mutex);
            if (held) tells.push_back(bytes);
            else told = bytes;
        }
        news->notify_all();
    }
    int threads() const override { return threadCount; }

    void finish(bool ok, std::string bytes) {
        {
            std::lock_guard<std::mutex> lk(*mutex);
            answer = std::move(bytes);
            answerOk = ok;
            // This thread must not take the mutex again once this is set: deliver() joins a
            // finished job while holding it.
            finished = true;
        }
        news->notify_all();
    }

    std::shared_ptr<std::mutex> mutex;
    std::shared_ptr<std::condition_variable> news;
    const int threadCount;
    // Atomic because the job polls it without taking the mutex.
    std::atomic<bool> stop{false};
    // Guarded by the mutex.
    std::optional<std::string> told;
    bool held = false;  // news held: every tell kept, in order
    std::deque<std::string> tells;
    std::string answer;
    bool answerOk = false, finished = false;
};

namespace {

// Background work yields to the frame: the job's thread, and the threads it starts (which take
// its priority), run below the game's.
void yieldToTheFrame() {
#ifdef __linux__
    // On Linux a nice value belongs to a single thread, so passing the thread id leaves the game's
    // own thread as it was.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

int defaultThreads() {
    // hardware_concurrency() may return 0 when the count is unknown; 0 and 1 both end as 1 thread,
    // 8 as 7.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, cores - 1);
}

}  // namespace

ThreadJobs::ThreadJobs(int threads)
    : threads_(threads > 0 ? threads : defaultThreads()),
      mutex_(std::make_shared<std::mutex>()),
      news_(std::make_shared<std::condition_variable>()) {}

ThreadJobs::~ThreadJobs() {
    // Every job is told to stop before the first join, so they wind down together rather than one
    // after another.
    for (auto& [id, e] : jobs_) e.control->stop = true;
    for (auto& [id, e] : jobs_)
        if (e.thread.joinable()) e.thread.join();
}

int ThreadJobs::start(Job job, JobEvents events) {
    const int id = next_++;
    auto control = std::make_shared<Control>(mutex_, news_, threads_);
    // Set before the thread starts, so that even its first tell goes to the right place.
    control->held = holding_;
    Entry& e = jobs_[id];
    e.control = control;
    e.events = std::move(events);
    e.thread = std::thread([control, job = std::move(job)] {
        yieldToTheFrame();
        if (!job.run) return control->finish(false, "no function runs jobs of kind " + job.kind);
        try {
            control->finish(true, job.run(job.input, *control));
        } catch (const std::exception& ex) {
            control->finish(false, ex.what());
        }
    });
    return id;
}

void ThreadJobs::cancel(int id) {
    auto it = jobs_.find(id);
    if (it == jobs_.end()) return;
    it->second.control->stop = true;
    // Never heard from again; the thread is joined once it has stopped.
    it->second.events = {};
}

void ThreadJobs::reap(Entry& e) {
    if (e.thread.joinable()) e.thread.join();
}

void ThreadJobs::deliver() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lk(*mutex_);
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            Entry& e = it->second;
            Control& c = *e.control;
            const bool cancelled = c.stop.load();
            // Held news reaches the game only as released; a cancelled job's never does.
            std::optional<std::string>& tell = holding_ ? e.tell : c.told;
            if (!cancelled && tell && e.events.progress) calls.push_back([f = e.events.progress, t = std::move(*tell)] { f(t); });
            // A moved-from optional still holds a value, so without this the next deliver() would
            // tell it again.
            tell.reset();
            // While news is held, a finished job stays here until its answer is released; a
            // cancelled one needs no release and goes as soon as it has finished.
            if (!c.finished || (holding_ && !cancelled && !e.answer)) {
                ++it;
                continue;
            }
            if (!cancelled && e.events.done)
                calls.push_back([f = std::move(e.events.done), ok = c.answerOk, a = std::move(c.answer)] { f(ok, a); });
            // Its thread has nothing left to do but return.
            Entry gone = std::move(e);
            it = jobs_.erase(it);
            // The join must come before `gone` is destroyed, since destroying a joinable
            // std::thread ends the program.
            reap(gone);
        }
    }
    // Outside the lock: a callback may start or cancel jobs.
    for (auto& f : calls) f();
}

void ThreadJobs::hold() {
    std::lock_guard<std::mutex> lk(*mutex_);
    holding_ = true;
    for (auto& [id, e] : jobs_) {
        Control& c = *e.control;
        c.held = true;
        // A tell still undelivered when the hold begins joins the queue, so it too now needs a
        // release.
        if (c.told) c.tells.push_back(std::move(*c.told));
        c.told.reset();
    }
}

ThreadJobs::Release ThreadJobs::releaseTell(int id, const std::string& bytes, int ms) {
    auto it = jobs_.find(id);
    if (!holding_ || it == jobs_.end() || it->second.control->stop.load()) return Release::Never;
    Entry& e = it->second;
    Control& c = *e.control;
    std::unique_lock<std::mutex> lk(*mutex_);
    auto told = [&] { return std::find(c.tells.begin(), c.tells.end(), bytes); };
    news_->wait_for(lk, std::chrono::milliseconds(ms), [&] { return told() != c.tells.end() || c.finished; });
    auto at = told();
    if (at == c.tells.end()) return c.finished ? Release::Never : Release::NotYet;
    // With tells a, b, c, releasing b drops a and b and leaves c; among equal tells the earliest
    // is taken.
    c.tells.erase(c.tells.begin(), at + 1);
    e.tell = bytes;
    return Release::Released;
}

ThreadJobs::Release ThreadJobs::releaseAnswer(int id, int ms, bool& ok, std::string& answer) {
    auto it = jobs_.find(id);
    if (!holding_ || it == jobs_.end() || it->second.control->stop.load()) return Release::Never;
    Entry& e = it->second;
    Control& c = *e.control;
    std::unique_lock<std::mutex> lk(*mutex_);
    if (!news_->wait_for(lk, std::chrono::milliseconds(ms), [&] { return c.finished; })) return Release::NotYet;
    // Tells it made after the last one the game heard were never heard either.
    c.tells.clear();
    e.answer = true;
    ok = c.answerOk;
    // Copied, not moved: deliver() still has to hand the same answer to the done callback.
    answer = c.answer;
    return Release::Released;
}

int ThreadJobs::inFlight() const { return static_cast<int>(jobs_.size()); }

bool ThreadJobs::waitForNews(int ms) {
    std::unique_lock<std::mutex> lk(*mutex_);
    auto ready = [this] {
        // A cancelled job counts only once it has finished, when deliver() can join it. Tells
        // queued under hold() do not count.
        for (auto& [id, e] : jobs_)
            if (e.control->finished || (e.control->told && !e.control->stop.load())) return true;
        return false;
    };
    return news_->wait_for(lk, std::chrono::milliseconds(ms), ready);
}

}  // namespace vessamire
