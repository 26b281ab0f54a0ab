// The story text that ships: a line per level of the pack, each short enough for the
// story overlay, and the closing couplet.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "content/embedded.h"
#include "leveldata/pack.h"
#include "leveldata/story.h"

namespace {

using namespace vessamire;

std::string_view embedded(std::string_view name) {
    auto a = assets::find(name);
    if (!a) ADD_FAILURE() << "no embedded asset " << name;
    return a.value_or("");
}

// The lines that carry text; a final line feed leaves an empty line after them.
std::vector<std::string> storyLines() {
    std::vector<std::string> lines = splitStoryLines(embedded("STORY"));
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

size_t count(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(Story, OneLinePerLevelOfThePack) {
    Pack pack = readPack(embedded("LEVELS"));
    EXPECT_EQ(pack.levels.size(), 37u);
    EXPECT_EQ(storyLines().size(), pack.levels.size());
}

TEST(Story, EveryLineFitsTheOverlay) {
    std::vector<std::string> lines = storyLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        SCOPED_TRACE("line " + std::to_string(i) + ": " + l);
        EXPECT_GE(l.size(), 19u);
        EXPECT_LE(l.size(), 98u);
        EXPECT_LE(count(l, " / "), 2u);
        // A stray slash or doubled blank would show as a broken line on the overlay.
        for (const std::string& part : storyParts(l)) {
            EXPECT_FALSE(part.empty());
            EXPECT_EQ(part.find('/'), std::string::npos);
            EXPECT_NE(part.front(), ' ');
            EXPECT_NE(part.back(), ' ');
            EXPECT_EQ(part.find("  "), std::string::npos);
        }
        // The story font has printable ASCII only.
        for (char c : l) EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(static_cast<unsigned char>(c));
    }
}

TEST(Story, ClosingCoupletIsTwoLines) {
    std::vector<std::string> lines = splitStoryLines(embedded("CLOSING"));
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines) {
        EXPECT_FALSE(l.empty());
        for (char c : l) EXPECT_TRUE(c >= 32 && c < 127);
    }
}

}  // namespace
