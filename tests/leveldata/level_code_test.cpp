// Level codes: every shipped level there and back, the three bodies, and damaged codes refused.
#include "leveldata/level_code.h"

#include <gtest/gtest.h>

#include <string>

#include "content/embedded.h"
#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"

namespace vessamire {
namespace {

// The pack is parsed on first use and then shared by the tests. Some of them index it directly, up
// to levels[10], so it must hold at least eleven levels.
const Pack& shipped() {
    static const Pack p = readPack(assets::find("LEVELS").value_or(""));
    return p;
}

// Writes the highest byte first. The cast to unsigned makes the shift bring in zeros for negative
// values too: -3 becomes FF FF FF FD, and 1 becomes 00 00 00 01.
std::string be32(int32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 255));
    return s;
}

// Gives the refusal's message, or an empty string when the code decodes. The tests take any
// non-empty result as a refusal, so each LevelCodeError must carry a message. Exceptions of other
// types pass through and fail the test.
std::string refusal(const std::string& code) {
    try {
        decodeLevelCode(code);
    } catch (const LevelCodeError& e) {
        return e.what();
    }
    return "";
}

// These are the 32 letters a code is written in: ten digits and the alphabet without I, L, O and
// U. The first three are still accepted when read, as look-alikes of 1 and 0, but U is refused.
constexpr std::string_view kLetters = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

TEST(LevelCode, EveryShippedLevelComesBackWithItsHash) {
    ASSERT_FALSE(shipped().levels.empty());
    for (size_t i = 0; i < shipped().levels.size(); ++i) {
        const std::string& data = shipped().levels[i];
        const std::string code = encodeLevelCode(data);
        SCOPED_TRACE("level " + std::to_string(i) + " " + code);
        EXPECT_EQ(code.find_first_not_of(kLetters), std::string::npos);
        // Short enough to read out: the board's own places, not the bytes.
        EXPECT_LT(code.size(), data.size());
        const std::string back = decodeLevelCode(code);
        EXPECT_EQ(back, data);
        // The pack stores its own hash for each level, so this also ties the decoded bytes to a
        // value that the encoder never saw.
        EXPECT_EQ(md5Hex(back), shipped().md5[i]);
    }
}

TEST(LevelCode, EveryOneLetterChangeOfAShippedCodeIsRefused) {
    for (size_t i = 0; i < shipped().levels.size(); ++i) {
        const std::string code = encodeLevelCode(shipped().levels[i]);
        // Each position is tried with the 31 other letters, so a code of 20 letters means 620
        // decodings. The check must catch them all, wherever the typo falls: in the version, the
        // body or the check letters themselves.
        for (size_t at = 0; at < code.size(); ++at)
            for (char c : kLetters) {
                if (c == code[at]) continue;
                std::string typo = code;
                typo[at] = c;
                ASSERT_NE(refusal(typo), "") << "level " << i << ": " << typo;
            }
    }
}

TEST(LevelCode, CutSwappedOrRunOnCodesAreRefused) {
    for (size_t i = 0; i < shipped().levels.size(); ++i) {
        const std::string code = encodeLevelCode(shipped().levels[i]);
        SCOPED_TRACE(code);
        EXPECT_NE(refusal(code.substr(0, code.size() - 1)), "");
        EXPECT_NE(refusal(code.substr(1)), "");
        // Drops one letter from the middle. For a code of 21 letters, size / 2 is 10, so letters 0
        // to 9 and 11 to 20 remain and letter 10 is lost.
        EXPECT_NE(refusal(code.substr(0, code.size() / 2) + code.substr(code.size() / 2 + 1)), "");
        EXPECT_NE(refusal(code + "7"), "");
        for (size_t at = 0; at + 1 < code.size(); ++at) {
            // Swapping two equal neighbours gives back the same code, which is rightly accepted,
            // so such pairs are skipped.
            if (code[at] == code[at + 1]) continue;
            std::string swapped = code;
            std::swap(swapped[at], swapped[at + 1]);
            ASSERT_NE(refusal(swapped), "") << swapped;
        }
    }
}

TEST(LevelCode, MessagesSayWhatIsWrong) {
    const std::string code = encodeLevelCode(shipped().levels[3]);
    std::string typo = code;
    // Replaces the letter with one that is sure to differ: Z becomes Y, and anything else becomes
    // Z.
    typo[4] = typo[4] == 'Z' ? 'Y' : 'Z';
    EXPECT_NE(refusal(typo).find("mistyped"), std::string::npos) << refusal(typo);
    EXPECT_NE(refusal("").find("empty"), std::string::npos);
    // Spaces and dashes are not counted as letters, so a text made only of them is reported as
    // empty rather than too short.
    EXPECT_NE(refusal(" - ").find("empty"), std::string::npos);
    EXPECT_NE(refusal("12").find("too short"), std::string::npos);
    EXPECT_NE(refusal(code.substr(0, 5) + "U" + code.substr(5)).find("\"U\""), std::string::npos);
    // The message must name the hash sign, not the line break before it.
    EXPECT_NE(refusal(code + "\n#").find("\"#\""), std::string::npos);
    EXPECT_NE(refusal(std::string(kMaxLevelCodeLength + 1, '0')).find("too long"), std::string::npos);

    // A code of a later version, checked as that version would: refused for its version alone.
    const std::string later = sealLevelCode("2" + code.substr(1, code.size() - 5));
    // The first letter of a code is its version and the last four are its check. For a 20-letter
    // code the substr above keeps letters 1 to 15, and sealLevelCode then closes the altered text
    // with a matching check. Without that, the code would be refused as mistyped before its
    // version mattered.
    EXPECT_NE(refusal(later).find("version 2"), std::string::npos) << refusal(later);
    EXPECT_NE(refusal(later).find("newer"), std::string::npos);
    // Well checked but holding nothing sensible.
    EXPECT_NE(refusal(sealLevelCode("1Z")).find("damaged"), std::string::npos) << refusal(sealLevelCode("1Z"));
    // The whole body is kept and one letter is added before sealing, so the check agrees. The
    // decoder has to notice for itself that the body ended early.
    EXPECT_NE(refusal(sealLevelCode(code.substr(0, code.size() - 4) + "Z")).find("left over"), std::string::npos);
}

TEST(LevelCode, ReadInEitherCaseWithDashesAndLookAlikeLetters) {
    const std::string& data = shipped().levels[10];
    const std::string code = encodeLevelCode(data);
    std::string loose;
    // Loosens the code as a person might type it. Zeros and ones turn into look-alike letters,
    // with the shape chosen by position, and letters at every third position go to lower case. A
    // separator follows each fifth letter: a space after index 4, a dash after index 9, a space
    // after index 14.
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '0') c = i % 2 ? 'O' : 'o';
        else if (c == '1') c = i % 2 ? 'I' : 'l';
        else if (c >= 'A' && c <= 'Z' && i % 3 == 0) c = static_cast<char>(c - 'A' + 'a');
        loose += c;
        if (i % 5 == 4) loose += i % 2 ? "-" : " ";
    }
    EXPECT_EQ(decodeLevelCode(loose), data) << loose;
}

TEST(LevelCode, EveryBodyKeepsTheExactBytes) {
    const LevelCog cog{48, 48};
    struct Case {
        const char* what;
        // Raw bytes, which need not form a valid level: some cases are cut short, carry extra
        // bytes or have a negative count. The two-byte version fields are built with an explicit
        // length, because a leading zero byte would end a plain C string at once.
        std::string data;
    } cases[] = {
        {"empty level", writeLevelData(std::span<const LevelCog>{}, std::span<const LevelHeart>{})},
        {"random orientation", writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{44, 44, -1}, {92, 4, 3}})},
        {"off the board", writeLevelData(std::vector<LevelCog>{{-40, 200}, {0, 96}},
                                        std::vector<LevelHeart>{{-4, 12, 2}, {100, 100, 0}})},
        {"far off", writeLevelData(std::vector<LevelCog>{{INT32_MIN / 4 * 4, INT32_MAX / 4 * 4}},
                                  std::vector<LevelHeart>{{44, 44, 1}})},
        {"heart on a corner", writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{48, 40, 1}})},
        {"between the grid", writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{45, 44, 1}})},
        {"odd orientation", writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{44, 44, 7}, {52, 44, -3}})},
        {"version 0", be32(1) + be32(2) + be32(3) + be32(0)},
        {"version field 2", std::string("\x00\x02", 2) + be32(0) + be32(0)},
        {"trailing bytes", writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{44, 44, 1}}) + "xyz"},
        {"cut short", writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{44, 44, 1}}).substr(0, 17)},
        {"negative count", std::string("\x00\x01", 2) + be32(-3) + be32(0)},
        {"one byte", std::string("\x07", 1)},
        {"nothing", ""},
    };
    // Whatever goes in must come back byte for byte, including data that the board's places cannot
    // describe. In "far off", INT32_MAX / 4 * 4 gives 2147483644, so both extremes stay multiples
    // of four. In "version 0", be32(1) begins with 00 00, which a two-byte version field reads as
    // zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string code = encodeLevelCode(c.data);
        EXPECT_EQ(decodeLevelCode(code), c.data) << code;
    }
}

}  // namespace
}  // namespace vessamire
