// A board's proof as background work runs it: input and reports as bytes, the answer for
// every kind of board, and a cancel from another thread that stops a deep search.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>

#include "leveldata/level_data.h"
#include "leveldata/level_source.h"
#include "solver/proof_job.h"

namespace vessamire {
namespace {

std::string oneCog(int heartX, int heartY, int rot) {
    return writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{heartX, heartY, rot}});
}

TEST(ProofJob, AnswersForEveryKindOfBoard) {
    const std::string twoCogs =
        writeLevelData(std::vector<LevelCog>{{24, 48}, {72, 48}}, std::vector<LevelHeart>{{20, 44, 2}, {76, 52, 2}});
    struct Case {
        const char* what;
        std::string input;
        ProofReport::Kind kind;
        int clicks;
    };
    const std::vector<Case> cases = {
        {"two cogs, each heart half-way", proofInput(twoCogs, 0), ProofReport::Kind::Proven, 4},
        {"already solved", proofInput(oneCog(44, 44, 0), 0), ProofReport::Kind::Proven, 0},
        {"a heart no cog turns", proofInput(oneCog(12, 12, 1), 0), ProofReport::Kind::Unsolvable, 0},
        // Mirrored in x, the two cogs turn against each other: the pair comes upright in fewer clicks.
        {"mirrored", proofInput(twoCogs, kMirrorX), ProofReport::Kind::Proven, 2},
        {"an orientation with no meaning", proofInput(oneCog(44, 44, 9), 0),
         ProofReport::Kind::Failed, 0},
        {"no flags", "ab", ProofReport::Kind::Failed, 0},
    };
    for (const Case& c : cases) {
        const std::string out = runProof(c.input, 2, nullptr, {});
        const auto r = readProofReport(out);
        ASSERT_TRUE(r) << c.what << ": " << out;
        EXPECT_EQ(r->kind, c.kind) << c.what << ": " << out;
        if (c.kind != ProofReport::Kind::Failed) EXPECT_EQ(r->clicks, c.clicks) << c.what;
        else EXPECT_FALSE(r->error.empty()) << c.what;
    }
    for (const char* junk : {"", "proven", "proven -1", "proven 3x", "searching", "maybe 4"})
        EXPECT_FALSE(readProofReport(junk)) << junk;
    const ProofReport back = *readProofReport(writeProofReport({ProofReport::Kind::Searching, 17, {}}));
    EXPECT_EQ(back.kind, ProofReport::Kind::Searching);
    EXPECT_EQ(back.clicks, 17);
}

TEST(ProofJob, ACancelStopsADeepProofWithNoAnswer) {
    std::ifstream f(std::string(VESSAMIRE_DEEP_LEVELS) + "/deep-24-3.level");
    std::stringstream text;
    text << f.rdbuf();
    const LevelSource s = parseLevelSource(text.str(), "deep-24-3.level");
    std::atomic<bool> cancel{false};
    std::promise<int> firstBound;
    std::atomic<bool> told{false};
    auto proof = std::async(std::launch::async, [&] {
        return runProof(proofInput(writeLevelData(s.cogs, s.hearts), 0), 2, &cancel, [&](const std::string& bytes) {
            const auto r = readProofReport(bytes);
            if (!told.exchange(true)) firstBound.set_value(r && r->kind == ProofReport::Kind::Searching ? r->clicks : -1);
        });
    });
    // Its first report is a bound below the minimum of 20, while the search goes on.
    const int bound = firstBound.get_future().get();
    EXPECT_GE(bound, 1);
    EXPECT_LT(bound, 20);
    cancel = true;
    EXPECT_EQ(proof.get(), "");
}

}  // namespace
}  // namespace vessamire
