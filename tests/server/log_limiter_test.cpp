#include "server/log_limiter.h"

#include <gtest/gtest.h>

namespace vessamire::server {
namespace {

using namespace std::chrono_literals;

TEST(LogLimiter, ARepeatedLineIsWrittenOnceAndThenCounted) {
    std::vector<std::string> out;
    LogLimiter log([&](const std::string& l) { out.push_back(l); }, 10s, 1000);
    const auto t0 = LogLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 50000; ++i) log.write("storage: database or disk is full", t0 + i * 100us);
    log.write("another", t0 + 5s);
    EXPECT_EQ(out, (std::vector<std::string>{"storage: database or disk is full", "another"}));
    // The count goes out when its window has passed, with or without a new line.
    log.tick(t0 + 11s);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2], "storage: database or disk is full (repeated 49999 times)");
    // One more in the next window is told when the window has passed; the last at the end.
    log.write("storage: database or disk is full", t0 + 12s);
    log.write("storage: database or disk is full", t0 + 22s);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(out.back(), "storage: database or disk is full (repeated 1 times)");
    log.flush();
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(out.back(), "storage: database or disk is full (repeated 1 times)");
}

TEST(LogLimiter, ManyDifferentLinesAreHeldToTheRate) {
    std::vector<std::string> out;
    LogLimiter log([&](const std::string& l) { out.push_back(l); }, 10s, 5);
    const auto t0 = LogLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 1000; ++i) log.write("connection " + std::to_string(i) + " failed", t0);
    EXPECT_EQ(out.size(), 10u);  // a burst of twice the rate
    log.flush();
    // What was held back is still told, counted.
    EXPECT_EQ(out.back().find("(repeated 1 times)") != std::string::npos, true) << out.back();
}

}  // namespace
}  // namespace vessamire::server
