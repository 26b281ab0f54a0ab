// The pack record at start-up, and a level scene's pieces read from and written
// to level data.
#include <gtest/gtest.h>

#include <set>

#include "leveldata/byte_io.h"
#include "leveldata/md5.h"
#include "puzzle_game.h"

namespace vessamire::testing {
namespace {

// Takes ints so that values such as 0xFF can be listed without narrowing errors, and pushes byte
// by byte so that zeros inside the data don't end the string as they would in a C literal.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}

// Level i gets flags 0 and a best count of i + 1, so the first level of such a pack has minClicks
// 1, which the tests below rely on.
std::string packOf(const std::vector<std::string>& levels) {
    Pack p;
    for (size_t i = 0; i < levels.size(); ++i) addLevel(p, levels[i], 0, static_cast<int32_t>(i + 1));
    return writePack(p);
}

// SetUp starts the game with its defaults; a test that needs a pack of its own calls start() again
// with it. level() switches scenes at once, so the pieces can be read without running a frame.
class LevelData : public PuzzleGame {
protected:
    void SetUp() override { start(); }
    std::shared_ptr<Level> level(int id = 0) {
        auto l = std::make_shared<Level>(id, "normal");
        game->switchNow(l);
        return l;
    }
};

TEST_F(LevelData, PackRecordHoldsBytesHashesFlagsCountsAndStory) {
    Pack p;
    const std::string a = levelBytes({{8, 8}}, {{4, 4, 1}}), b = levelBytes({}, {});
    addLevel(p, a, 5, 7);
    addLevel(p, b, 16, 0);
    // The story is split at line breaks only: the slash stays inside its line, and the blank line
    // is kept as an empty entry.
    start(writePack(p), "First line / with a break\n\nThird");
    // Checked with ASSERT before the lookup, because operator[] on a missing key would insert an
    // empty record and hide the failure.
    ASSERT_EQ(Level::levelPacks.count("normal"), 1u);
    const Pack& got = Level::levelPacks["normal"];
    EXPECT_EQ(got.levels, (std::vector<std::string>{a, b}));
    EXPECT_EQ(got.md5, (std::vector<std::string>{md5Hex(a), md5Hex(b)}));
    EXPECT_EQ(got.special, (std::vector<int32_t>{5, 16}));
    EXPECT_EQ(got.minClicksArray, (std::vector<int32_t>{7, 0}));
    ASSERT_TRUE(got.story.has_value());
    EXPECT_EQ(*got.story, (std::vector<std::string>{"First line / with a break", "", "Third"}));
}

// Both loads go to the same "normal" key. Were records appended to, the second count would be
// above 2; were they kept side by side, the map would hold more than one pack.
TEST_F(LevelData, LoadingAgainReplacesTheRecord) {
    Main::settings.packData = packOf({levelBytes({}, {})});
    Level::loadLevels();
    EXPECT_EQ(Level::levelPacks["normal"].levels.size(), 1u);
    Main::settings.packData = packOf({levelBytes({}, {}), levelBytes({{8, 8}}, {})});
    Level::loadLevels();
    EXPECT_EQ(Level::levelPacks["normal"].levels.size(), 2u);
    EXPECT_EQ(Level::levelPacks.size(), 1u);
}

TEST_F(LevelData, DamagedPackIsAClearErrorNamingRecordAndOffset) {
    const std::string good = packOf({levelBytes({{8, 8}}, {}), levelBytes({}, {})});
    struct Case {
        const char* name;
        std::string pack;
        std::vector<std::string> mentions;
    };
    // The good pack is 4 bytes of count, then 12 + 18 for record 0 and 12 + 10 for record 1: 56 in
    // all. Record 1 starts at 34 and needs 22 bytes, but the cut leaves it 19.
    std::string cutData = good.substr(0, good.size() - 3);
    std::string tooMany = good;
    // Byte 3 is the low byte of the big-endian count. Record 2 would then start at 56, exactly the
    // end of the pack.
    tooMany[3] = 3;  // three levels promised, two present
    std::string negative = good;
    // Second record starts after the first: 4 + 12 + 18.
    negative.replace(4 + 12 + 18 + 8, 4, bytes({0xFF, 0xFF, 0xFF, 0xFE}));
    const Case cases[] = {
        {"CutInData", cutData, {"level record 1", "offset 34"}},
        {"CountTooLarge", tooMany, {"level record 2", "offset 56"}},
        {"NegativeLength", negative, {"level record 1", "negative"}},
        {"TooShortForCount", bytes({0, 0}), {"level count"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Main::settings.packData = c.pack;
        // ADD_FAILURE doesn't return, so a case that loads without an error is reported and the
        // remaining ones still run.
        try {
            Level::loadLevels();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            for (const auto& m : c.mentions) EXPECT_NE(what.find(m), std::string::npos) << what;
        }
    }
}

struct ReadCase {
    const char* name;
    std::string data;
    std::vector<LevelCog> cogs;
    std::vector<LevelHeart> hearts;
};

// GoogleTest finds this by argument type and prints the case's name in place of a raw dump of the
// struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The fixture already has GoogleTest's Test as a base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class ReadLevel : public LevelData, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLevel, PiecesAsRead) {
    const ReadCase& c = GetParam();
    auto l = level();
    l->setWorldData(c.data);
    auto cogs = l->cogs();
    auto hearts = l->hearts();
    // Pieces are compared by index, so their order in the data counts too; the ASSERT on size
    // keeps the indexing within both lists.
    ASSERT_EQ(cogs.size(), c.cogs.size());
    for (size_t i = 0; i < cogs.size(); ++i) {
        EXPECT_EQ(cogs[i]->x, c.cogs[i].x);
        EXPECT_EQ(cogs[i]->y, c.cogs[i].y);
    }
    ASSERT_EQ(hearts.size(), c.hearts.size());
    for (size_t i = 0; i < hearts.size(); ++i) {
        EXPECT_EQ(hearts[i]->x, c.hearts[i].x);
        EXPECT_EQ(hearts[i]->y, c.hearts[i].y);
        EXPECT_EQ(hearts[i]->rot, c.hearts[i].rot);
    }
    // The block is kept exactly, whatever was snapped or left unread.
    ASSERT_TRUE(l->data.has_value());
    EXPECT_EQ(*l->data, c.data);
    EXPECT_TRUE(l->hasEdited);
    EXPECT_EQ(l->minClicks, 0);
}

// Version 0 holds cell numbers: cog (2, 3) becomes ((2 + 1) * 8, (3 + 1) * 8) = (24, 32), and
// heart (1, 2) becomes (1 * 8 + 4, 2 * 8 + 4) = (12, 20). Version 1 holds pixels, snapped to the
// nearest multiple of 4 with halves up: 6 gives 8, 5 gives 4, -6 gives -4 and -7 gives -8. A
// negative cog count reads as no cogs, and the heart count follows straight after it. The last
// argument turns case names into test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ReadLevel,
    ::testing::Values(
        ReadCase{"EmptyVersion1", bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}), {}, {}},
        ReadCase{"Version0CellNumbers", bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0}), {{24, 32}}, {}},
        ReadCase{"Version0Heart",
                 bytes({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}), {}, {{12, 20, 3}}},
        ReadCase{"Snapped", bytes({0, 1, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0, 0, 0}), {{8, 4}}, {}},
        ReadCase{"NegativeSnapped",
                 bytes({0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFA, 0xFF, 0xFF, 0xFF, 0xF9, 0, 0, 0, 0}),
                 {{-4, -8}}, {}},
        ReadCase{"VersionTwoReadAsOne", bytes({0, 2, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0}), {{8, 16}}, {}},
        // Two cogs promised, one and a half present: the first stays.
        ReadCase{"CutShort", bytes({0, 1, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 16}), {{8, 8}}, {}},
        ReadCase{"NegativeCogCount",
                 bytes({0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 2}), {},
                 {{4, 4, 2}}},
        ReadCase{"TrailingBytesKept", bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9}), {}, {}},
        ReadCase{"NothingAtAll", std::string(), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelData, LoadingResetsThePlayStateAndRemovesOldPieces) {
    start(packOf({levelBytes({{48, 48}}, {{36, 36, 1}})}));
    auto l = level();
    EXPECT_FALSE(l->hasEdited);
    EXPECT_EQ(l->minClicks, 1);
    // Kept from before the reload, so that its null world afterwards shows the old cog really left
    // the scene.
    auto old = l->cogs().front();
    l->history.clicks = 4;
    l->history.undoStack.push_back(old);
    l->history.redoStack.push_back(old);
    l->actions.push_back(Action::undo());
    l->setWorldData(levelBytes({{16, 16}, {24, 24}}, {}));
    EXPECT_EQ(l->history.clicks, 0);
    EXPECT_TRUE(l->history.undoStack.empty());
    EXPECT_TRUE(l->history.redoStack.empty());
    EXPECT_TRUE(l->actions.empty());
    EXPECT_EQ(l->cogs().size(), 2u);
    EXPECT_TRUE(l->hearts().empty());
    EXPECT_EQ(old->world(), nullptr);
    EXPECT_TRUE(l->hasEdited);
    EXPECT_EQ(l->minClicks, 0);
}

TEST_F(LevelData, RandomOrientationIsChosenAnewEachBuildAndTheHashStays) {
    std::vector<LevelHeart> hs;
    // An orientation of -1 in the data asks for a random one; the loaded hearts must hold a real
    // value from 0 to 3.
    for (int i = 0; i < 12; ++i) hs.push_back({4 + 8 * i, 4, -1});
    const std::string data = levelBytes({}, hs);
    start(packOf({data}));
    std::set<std::vector<int>> builds;
    for (int n = 0; n < 5; ++n) {
        auto l = level();
        std::vector<int> rots;
        for (auto& h : l->hearts()) {
            EXPECT_GE(h->rot, 0);
            EXPECT_LE(h->rot, 3);
            rots.push_back(h->rot);
        }
        builds.insert(rots);
        // The hash is taken over the stored bytes, where the orientation is still -1, so the
        // random choice can't change which level was recorded as last played.
        EXPECT_EQ(Main::so->data["lastPlayed"], md5Hex(data));
    }
    // Equal builds collapse in the set. Twelve hearts with four orientations each give 4^12, about
    // 16.8 million boards, so with even odds five identical builds are practically impossible.
    EXPECT_GT(builds.size(), 1u);
}

TEST_F(LevelData, WritingGivesTheCurrentPiecesInSceneOrder) {
    auto l = level();
    const std::string data = levelBytes({{8, 16}, {-4, 100}}, {{4, 12, 2}, {60, 60, 0}});
    l->setWorldData(data);
    EXPECT_EQ(l->getWorldData(), data);
    // Mid-animation positions are cut towards zero.
    l->hearts()[0]->x = 4.75;
    // A negative value tells cutting from flooring: -4.5 must give -4, where flooring would give
    // -5.
    l->cogs()[1]->x = -4.5;
    EXPECT_EQ(l->getWorldData(), levelBytes({{8, 16}, {-4, 100}}, {{4, 12, 2}, {60, 60, 0}}));
    // 5.9 is written as 5, not 4 or 8: snapping to multiples of 4 belongs to reading, and writing
    // doesn't repeat it.
    l->hearts()[0]->x = 5.9;
    EXPECT_EQ(l->getWorldData(), levelBytes({{8, 16}, {-4, 100}}, {{5, 12, 2}, {60, 60, 0}}));
    // A version 0 block comes out as version 1 with pixels.
    l->setWorldData(bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(l->getWorldData(), levelBytes({{24, 32}}, {}));
    // The smallest block is a 2-byte version and two 4-byte counts; each cog adds 8 bytes and each
    // heart 12.
    EXPECT_EQ(levelBytes({}, {}).size(), 10u);
}

}  // namespace
}  // namespace vessamire::testing
