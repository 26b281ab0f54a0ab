#pragma once
// The server's log, kept readable when the same fault repeats thousands of times a second (a full
// disk, a database that is down): a line is written once, its repeats within a window are counted
// and written as one line "... (repeated N times)", and no more than a few lines a second go out.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vessamire::server {

class LogLimiter {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::string&)>;

    // `window`: how long a line's repeats are counted before they are written; `perSecond`: lines
    // written a second at most (twice that at once).
    LogLimiter(Sink sink, std::chrono::milliseconds window = std::chrono::seconds(10), double perSecond = 20);

    void write(std::string_view line, Clock::time_point now = Clock::now());
    // Writes the counts whose window has passed; for a timer, so that a count is not held back
    // until the next line.
    void tick(Clock::time_point now = Clock::now());
    // Writes every count held back (at the end of a run).
    void flush();

private:
    struct Entry {
        Clock::time_point shown;
        long long repeats = 0;
    };
    bool takeToken(Clock::time_point now);
    void emit(const std::string& line, long long repeats);
    void due(Clock::time_point now);

    Sink m_sink;
    std::chrono::milliseconds m_window;
    double m_rate, m_tokens;
    Clock::time_point m_refilled{}, m_swept{};
    std::unordered_map<std::string, Entry> m_entries;
    std::mutex m_mutex;
};

// The process's log on standard error, each line starting "vessamire-stats: ".
LogLimiter& serverLog();
inline void logError(std::string_view line) { serverLog().write(line); }

}  // namespace vessamire::server
