/*
 * Hands a job to sleeping threads by raising a round number under m_mutex, runs worker 0's share
 * on the caller, then waits for m_busy to fall to zero. Threads are added on demand and joined in
 * the destructor.
 */
#include "solver/pool.h"

namespace vessamire::detail {

Pool& Pool::shared() {
    static Pool pool;
    return pool;
}

Pool::~Pool() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void Pool::run(int workers, const std::function<void(int)>& job) {
    if (workers <= 1) {
        job(0);
        return;
    }
    // Held until the job ends, so a job that itself calls run with several workers would deadlock.
    std::lock_guard<std::mutex> turn(m_turn);
    while (static_cast<int>(m_threads.size()) < workers - 1) {
        const int id = static_cast<int>(m_threads.size()) + 1;
        m_threads.emplace_back([this, id] { loop(id); });
    }
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_job = &job;
        m_workers = workers;
        ++m_round;
        m_busy = workers - 1;
    }
    m_wake.notify_all();
    job(0);
    std::unique_lock<std::mutex> lk(m_mutex);
    m_done.wait(lk, [this] { return m_busy == 0; });
    m_job = nullptr;
}

void Pool::loop(int id) {
    uint64_t seen = 0;
    while (true) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> lk(m_mutex);
            // The id check also keeps a new thread, whose seen is 0, out of an earlier round: its
            // id is no lower than that round's m_workers.
            m_wake.wait(lk, [&] { return m_quit || (m_round != seen && id < m_workers); });
            if (m_quit) return;
            seen = m_round;
            job = m_job;
        }
        (*job)(id);
        std::lock_guard<std::mutex> lk(m_mutex);
        if (--m_busy == 0) m_done.notify_one();
    }
}

}  // namespace vessamire::detail
