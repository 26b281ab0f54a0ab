// Fuzz target: the level data reader, the pack reader and the story splitter must take any bytes
// without crashing, and what they read must survive a write and a second read.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "leveldata/story.h"

using namespace vessamire;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}

bool fitsI32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);

    LevelData d = readLevelData(in);
    check(d.end <= size);
    check(d.truncated || d.end + d.trailingBytes == size);
    bool fits = true;
    for (const LevelCog& c : d.cogs) fits = fits && fitsI32(c.x) && fitsI32(c.y);
    for (const LevelHeart& h : d.hearts) fits = fits && fitsI32(h.x) && fitsI32(h.y);
    if (fits) {
        LevelData again = readLevelData(writeLevelData(d));
        check(again.cogs == d.cogs && again.hearts == d.hearts && !again.truncated);
    }

    try {
        Pack p = readPack(in, in);
        Pack again = readPack(writePack(p));
        check(again.levels == p.levels && again.md5 == p.md5 && again.special == p.special &&
              again.minClicksArray == p.minClicksArray);
    } catch (const PackError&) {
    }

    for (const std::string& line : splitStoryLines(in)) storyDisplayText(line);
    return 0;
}
