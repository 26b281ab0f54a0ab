#pragma once
// Threads that run one job at a time, for the search's passes and the tables' builds: the
// caller's thread is worker 0, the others wait between jobs. One pool serves the whole process,
// so a solve of many small regions starts no threads of its own; solves on several threads at
// once take turns with it, a job at a time.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vessamire::detail {

class Pool {
public:
    static Pool& shared();
    ~Pool();

    // Runs job(i) for every worker i below `workers` (0 on the caller's thread) and returns
    // once all are done.
    void run(int workers, const std::function<void(int)>& job);

private:
    Pool() = default;
    void loop(int id);

    std::mutex m_turn;  // one job at a time
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_workers = 0;  // of the job running
    uint64_t m_round = 0;
    int m_busy = 0;
    bool m_quit = false;
};

}  // namespace vessamire::detail
