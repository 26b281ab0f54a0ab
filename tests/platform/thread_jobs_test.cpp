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

// A replay's held news: nothing reaches the game until released, a tell released drops the
// tells before it (the recorded game heard only the latest), and an answer comes only once
// released, even long finished.
TEST(ThreadJobs, HeldNewsComesOnlyAsReleased) {
    ThreadJobs jobs(1);
    jobs.hold();
    std::vector<std::string> heard;
    std::atomic<bool> go{false};
    Job counts{"counts", "", [&](const std::string&, JobControl& c) {
                   for (const char* t : {"1", "2", "3"}) c.progress(t);
                   while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   return std::string("over");
               }};
    const JobEvents events{[&](const std::string& p) { heard.push_back("told " + p); },
                           [&](bool ok, const std::string& out) { heard.push_back((ok ? "done " : "failed ") + out); }};
    const int id = jobs.start(counts, events);
    bool ok = false;
    std::string answer;
    EXPECT_EQ(jobs.releaseAnswer(id, 20, ok, answer), ThreadJobs::Release::NotYet);  // still running
    ASSERT_EQ(jobs.releaseTell(id, "2", 10000), ThreadJobs::Release::Released);
    EXPECT_TRUE(heard.empty());
    jobs.deliver();
    EXPECT_EQ(heard, (std::vector<std::string>{"told 2"}));
    jobs.deliver();
    EXPECT_EQ(heard.size(), 1u);
    // "1" came before the tell heard: it is gone, and waits only as long as the job runs.
    EXPECT_EQ(jobs.releaseTell(id, "1", 20), ThreadJobs::Release::NotYet);
    go = true;
    EXPECT_EQ(jobs.releaseTell(id, "1", 10000), ThreadJobs::Release::Never);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    jobs.deliver();
    EXPECT_EQ(heard.size(), 1u);  // finished, not released
    EXPECT_EQ(jobs.inFlight(), 1);
    ASSERT_EQ(jobs.releaseAnswer(id, 10000, ok, answer), ThreadJobs::Release::Released);
    EXPECT_TRUE(ok);
    EXPECT_EQ(answer, "over");
    jobs.deliver();
    EXPECT_EQ(heard, (std::vector<std::string>{"told 2", "done over"}));
    EXPECT_EQ(jobs.inFlight(), 0);
    EXPECT_EQ(jobs.releaseAnswer(id, 0, ok, answer), ThreadJobs::Release::Never);  // long gone

    // A cancelled job is released never, and goes once its thread is done.
    Job forever{"forever", "", [](const std::string&, JobControl& c) {
                    while (!c.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    return std::string("stopped");
                }};
    const int second = jobs.start(forever, events);
    jobs.cancel(second);
    EXPECT_EQ(jobs.releaseAnswer(second, 10000, ok, answer), ThreadJobs::Release::Never);
    for (int i = 0; i < 10000 && jobs.inFlight() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        jobs.deliver();
    }
    EXPECT_EQ(jobs.inFlight(), 0);
    EXPECT_EQ(heard.size(), 2u);
}

// Holding once jobs run keeps what they told already.
TEST(ThreadJobs, HoldingKeepsWhatWasToldBefore) {
    ThreadJobs jobs(1);
    std::vector<std::string> heard;
    Job once{"once", "", [](const std::string&, JobControl& c) {
                 c.progress("early");
                 return std::string("end");
             }};
    const int id = jobs.start(once, {[&](const std::string& p) { heard.push_back(p); }, [&](bool, const std::string& o) { heard.push_back(o); }});
    ASSERT_TRUE(jobs.waitForNews(10000));
    jobs.hold();
    ASSERT_EQ(jobs.releaseTell(id, "early", 10000), ThreadJobs::Release::Released);
    bool ok = false;
    std::string answer;
    ASSERT_EQ(jobs.releaseAnswer(id, 10000, ok, answer), ThreadJobs::Release::Released);
    jobs.deliver();
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "end"}));
}

}  // namespace
}  // namespace vessamire
