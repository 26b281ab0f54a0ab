/*
 * Thins a stream of log lines before they reach a sink: the first sight of a text goes out, later
 * ones add to its count, and a token bucket caps the rate. Writes and ticks start with the sweep
 * in due(), which reports expired counts and drops quiet texts. The mutex is held during sink
 * calls too, so a sink must not call back into the same limiter.
 */
#include "server/log_limiter.h"

#include <algorithm>
#include <iostream>

namespace vessamire::server {

namespace {
// Lines told apart by text; past this many, the quiet ones are forgotten first.
constexpr size_t kMaxEntries = 4096;
}  // namespace

LogLimiter::LogLimiter(Sink sink, std::chrono::milliseconds window, double perSecond)
    : m_sink(std::move(sink)), m_window(window), m_rate(perSecond), m_tokens(2 * perSecond) {}

// The first call finds m_refilled unset and keeps the constructor's full bucket. At 20 a second,
// 40 lines may go at once, and half a second of quiet then brings back 10.
bool LogLimiter::takeToken(Clock::time_point now) {
    if (m_refilled != Clock::time_point{})
        m_tokens = std::min(2 * m_rate, m_tokens + m_rate * std::chrono::duration<double>(now - m_refilled).count());
    m_refilled = now;
    if (m_tokens < 1) return false;
    m_tokens -= 1;
    return true;
}

void LogLimiter::emit(const std::string& line, long long repeats) {
    if (repeats > 0) m_sink(line + " (repeated " + std::to_string(repeats) + " times)");
    else m_sink(line);
}

void LogLimiter::due(Clock::time_point now) {
    if (now - m_swept < std::chrono::milliseconds(200) && m_entries.size() < kMaxEntries) return;
    m_swept = now;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = it->second;
        if (now - e.shown < m_window) {
            ++it;
        } else if (e.repeats > 0) {
            // Out of tokens: this count and the unvisited ones stay for a later sweep.
            if (!takeToken(now)) break;
            emit(it->first, e.repeats);
            e = {now, 0};
            ++it;
        } else {
            it = m_entries.erase(it);
        }
    }
    // Still full of lines repeating within their window: the oldest counts are written out early.
    while (m_entries.size() >= kMaxEntries) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const auto& a, const auto& b) { return a.second.shown < b.second.shown; });
        if (oldest->second.repeats > 0) emit(oldest->first, oldest->second.repeats);
        m_entries.erase(oldest);
    }
}

void LogLimiter::write(std::string_view text, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    due(now);
    std::string line(text);
    auto it = m_entries.find(line);
    if (it == m_entries.end()) {
        if (takeToken(now)) {
            m_entries.emplace(line, Entry{now, 0});
            m_sink(line);
        } else {
            m_entries.emplace(line, Entry{now, 1});
        }
        return;
    }
    Entry& e = it->second;
    // Sweeps can be 200 ms apart, so an expired entry may still be here; this occurrence joins its
    // count.
    if (now - e.shown >= m_window && takeToken(now)) {
        emit(line, e.repeats + 1);
        e = {now, 0};
    } else {
        ++e.repeats;
    }
}

void LogLimiter::tick(Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    due(now);
}

void LogLimiter::flush() {
    std::lock_guard lock(m_mutex);
    for (auto& [line, e] : m_entries)
        if (e.repeats > 0) emit(line, e.repeats);
    m_entries.clear();
}

LogLimiter& serverLog() {
    static LogLimiter log([](const std::string& line) { std::cerr << "vessamire-stats: " + line + "\n" << std::flush; });
    return log;
}

}  // namespace vessamire::server
