// Fuzz target: the level source reader takes any text without crashing (bad input is a
// SourceError), and a source it accepts, written back in either piece order, reads as the same
// level: the pack the build makes from it cannot change by a round trip through the tool.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>

#include "leveldata/level_data.h"
#include "leveldata/level_source.h"

using namespace vessamire;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}

bool sameLevel(const LevelSource& a, const LevelSource& b) {
    return a.flags == b.flags && a.best == b.best && a.unsolvable == b.unsolvable && a.story == b.story &&
           a.cogs == b.cogs && a.hearts == b.hearts;
}

// The same pieces, whatever their order (the diagram order regroups them).
bool samePieces(LevelSource a, LevelSource b) {
    auto cog = [](const LevelCog& p, const LevelCog& q) { return std::tie(p.x, p.y) < std::tie(q.x, q.y); };
    auto heart = [](const LevelHeart& p, const LevelHeart& q) {
        return std::tie(p.x, p.y, p.rot) < std::tie(q.x, q.y, q.rot);
    };
    std::sort(a.cogs.begin(), a.cogs.end(), cog);
    std::sort(b.cogs.begin(), b.cogs.end(), cog);
    std::sort(a.hearts.begin(), a.hearts.end(), heart);
    std::sort(b.hearts.begin(), b.hearts.end(), heart);
    return a.cogs == b.cogs && a.hearts == b.hearts;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    LevelSource s;
    try {
        s = parseLevelSource(in, "fuzz");
    } catch (const SourceError&) {
        return 0;
    }
    try {
        LevelSource exact = parseLevelSource(writeLevelSource(s, PieceOrder::Exact), "exact");
        check(sameLevel(exact, s));
        LevelSource drawn = parseLevelSource(writeLevelSource(s, PieceOrder::Diagram), "diagram");
        check(drawn.flags == s.flags && drawn.best == s.best && drawn.story == s.story && samePieces(drawn, s));
    } catch (const SourceError&) {
        // What the writer wrote, the reader must read.
        std::abort();
    }
    return 0;
}
