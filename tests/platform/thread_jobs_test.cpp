// Background jobs on threads, as the desktop and headless hosts run them: nothing is heard
// but at deliver(), a cancelled job is never heard and its thread stops, a failure says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/thread_jobs.h"

namespace vessamire {
namespace {

// Delivers until no job is in flight.
void settle(ThreadJobs& jobs) {
    while (jobs.inFlight() > 0) {
        jobs.waitForNews(10);
        jobs.deliver();
    }
}

TEST(ThreadJobs, NewsComesOnlyAtDeliverAndACancelledJobIsNeverHeard) {
    ThreadJobs jobs(2);
    std::vector<std::string> heard;
    std::atomic<bool> toldAll{false};
    Job echo{"echo", "abc", [&](const std::string& in, JobControl& c) {
                 EXPECT_EQ(c.threads(), 2);
                 c.progress("half");
                 toldAll = true;
                 return in + "!";
             }};
    jobs.start(echo, {[&](const std::string& p) { heard.push_back("progress " + p); },
                      [&](bool ok, const std::string& out) { heard.push_back((ok ? "done " : "failed ") + out); }});
    while (!toldAll) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(heard.empty());  // finished or not, nothing before deliver()
    settle(jobs);
    EXPECT_EQ(heard, (std::vector<std::string>{"progress half", "done abc!"}));

    // A job that only ends once cancelled: its thread stops, and nothing of it is heard.
    heard.clear();
    Job forever{"forever", "", [](const std::string&, JobControl& c) {
                    while (!c.cancelled()) {
                        c.progress("still");
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    return std::string("stopped");
                }};
    const int id = jobs.start(forever, {[&](const std::string& p) { heard.push_back(p); },
                                        [&](bool, const std::string& out) { heard.push_back(out); }});
    ASSERT_TRUE(jobs.waitForNews(10000));
    jobs.cancel(id);
    settle(jobs);
    EXPECT_TRUE(heard.empty()) << heard.front();
    jobs.cancel(id);  // once more, long gone: nothing
}

TEST(ThreadJobs, AFailureSaysWhyAndAnAnswerMayStartTheNextJob) {
    ThreadJobs jobs(1);
    std::vector<std::string> heard;
    Job second{"second", "2", [](const std::string& in, JobControl&) { return in; }};
    Job throws{"throws", "", [](const std::string&, JobControl&) -> std::string { throw std::runtime_error("no room"); }};
    jobs.start(throws, {{}, [&](bool ok, const std::string& out) {
                            heard.push_back((ok ? "done " : "failed ") + out);
                            jobs.start(second, {{}, [&](bool, const std::string& o) { heard.push_back("then " + o); }});
                        }});
    jobs.start(Job{"nothing", "", {}}, {{}, [&](bool ok, const std::string& out) {
                                            heard.push_back((ok ? "done " : "failed ") + out);
                                        }});
    settle(jobs);
    ASSERT_EQ(heard.size(), 3u);
    const auto failed = std::find(heard.begin(), heard.end(), "failed no room");
    EXPECT_NE(failed, heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "failed no function runs jobs of kind nothing"), heard.end());
    // The job its answer started comes after it; the job of no kind may fail on either side.
    EXPECT_NE(std::find(failed, heard.end(), "then 2"), heard.end());
}

}  // namespace
}  // namespace vessamire
