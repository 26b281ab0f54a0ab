/*
 * Checks the text form of a solution in both directions: encoding click lists, with exact strings
 * as the reference, and decoding them back. A code is the letter A, a two-letter click count, one
 * index letter per click, a one-letter count of distinct positions, and four letters per position.
 * Counts wrap silently when encoded, so the decoder takes the click count separately and must
 * refuse what it cannot recover.
 */
#include "leveldata/solution_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vessamire {
namespace {

// The lowest digit comes first: 40 is 14 + 1 * 26, so O then B. Values too large for the letters
// given lose their upper part, so 676 in two letters is AA, the same as 0.
TEST(SolutionCode, EncodeIntIsBase26LeastSignificantFirstAndWraps) {
    struct Case {
        int64_t value;
        int letters;
        const char* code;
    } cases[] = {{3, 2, "DA"}, {40, 2, "OB"}, {675, 2, "ZZ"}, {676, 2, "AA"}, {677, 2, "BA"},
                 {0, 1, "A"},  {25, 1, "Z"},  {26, 1, "A"},   {27, 1, "B"},   {56, 2, "EC"}};
    for (const Case& c : cases) EXPECT_EQ(Secret2::encodeInt(c.value, c.letters), c.code) << c.value;
}

TEST(SolutionCode, WorkedExampleAndEdges) {
    // Reads as A, DA for 3 clicks, indexes B C B, C for 2 positions, then OBOB for (40, 40) and
    // ECOB for (56, 40). Indexes start at 1 and follow first use.
    std::vector<CogPosition> worked = {{40, 40}, {56, 40}, {40, 40}};
    EXPECT_EQ(Secret2::encodeSolution(worked), "ADABCBCOBOBECOB");
    EXPECT_EQ(Secret2::encodeSolution({}), "AAAA");

    std::vector<CogPosition> same(5, CogPosition{16, 24});
    EXPECT_EQ(Secret2::encodeSolution(same), "AFABBBBBB" "QAYA");
}

TEST(SolutionCode, CountsWrapAt676MovesAnd26Positions) {
    std::vector<CogPosition> many(677, CogPosition{8, 8});
    std::string code = Secret2::encodeSolution(many);
    EXPECT_EQ(code.substr(0, 3), "ABA");  // 677 mod 676 = 1
    // Four letters of header and counts, 677 index letters, and four for the single position.
    EXPECT_EQ(code.size(), 4u + 677 + 4);

    std::vector<CogPosition> spread;
    for (int i = 0; i < 27; ++i) spread.push_back({8 * (i % 12), 8 * (i / 12)});
    code = Secret2::encodeSolution(spread);
    EXPECT_EQ(code[3 + 25], 'A');  // the 26th distinct position
    EXPECT_EQ(code[3 + 26], 'B');  // the 27th, the same letter as the first
    EXPECT_EQ(code[3 + 27], 'B');  // position count 27 mod 26
}

TEST(SolutionCode, DecodeRoundTrips) {
    // 675 is the largest click count two letters can hold.
    std::vector<std::vector<CogPosition>> lists = {
        {}, {{40, 40}, {56, 40}, {40, 40}}, std::vector<CogPosition>(675, CogPosition{88, 8})};
    std::vector<CogPosition> wide;
    // 25 distinct positions are the most one letter can count; the click added after them reuses
    // an earlier index.
    for (int i = 0; i < 25; ++i) wide.push_back({8 * (i % 12), 8 * (i / 12) + 8});
    wide.push_back(wide[3]);
    lists.push_back(wide);
    for (const auto& clicks : lists) {
        DecodedSolution d = decodeSolution(Secret2::encodeSolution(clicks), static_cast<int64_t>(clicks.size()));
        EXPECT_FALSE(d.error) << d.reason;
        EXPECT_EQ(d.clicks, clicks);
    }
}

TEST(SolutionCode, DecodeRejectsMalformedAndWrappedCodes) {
    std::vector<CogPosition> spread;
    // One position too many: a count of 26 would be written as A, the same as 0.
    for (int i = 0; i < 26; ++i) spread.push_back({8 * (i % 12), 8 * (i / 12)});
    const std::string manyPositions = Secret2::encodeSolution(spread);
    const std::string manyMoves = Secret2::encodeSolution(std::vector<CogPosition>(700, CogPosition{8, 8}));
    struct Case {
        std::string code;
        int64_t clicks;
        SolutionCodeError error;
    } cases[] = {
        {"", 0, SolutionCodeError::kMalformed},
        {"AAA", 0, SolutionCodeError::kMalformed},
        {"aAAA", 0, SolutionCodeError::kMalformed},
        {"BAAA", 0, SolutionCodeError::kMalformed},
        {"ADABCBCOBOBECO", 3, SolutionCodeError::kMalformed},     // a position cut short
        {"ADABCBCOBOBECOBA", 3, SolutionCodeError::kMalformed},   // a letter too many
        {"ADABDBCOBOBECOB", 3, SolutionCodeError::kMalformed},    // index 3 with two positions
        {"ADAABBCOBOBECOB", 3, SolutionCodeError::kMalformed},    // index 0
        {"ADACBCCECOBOBOB", 3, SolutionCodeError::kMalformed},    // positions out of first-use order
        {"ACABBCOBOBOBOB", 2, SolutionCodeError::kMalformed},     // one position written twice
        {"ADABCBDOBOBECOB", 3, SolutionCodeError::kMalformed},    // count says 3, two written
        {manyPositions, 26, SolutionCodeError::kWrapped},
        {manyMoves, 700, SolutionCodeError::kWrapped},
    };
    for (const Case& c : cases) {
        DecodedSolution d = decodeSolution(c.code, c.clicks);
        // Must be an ASSERT, because the next line dereferences the error.
        ASSERT_TRUE(d.error) << c.code;
        EXPECT_EQ(*d.error, c.error) << c.code << ": " << d.reason;
        EXPECT_FALSE(d.reason.empty());
    }
}

}  // namespace
}  // namespace vessamire
