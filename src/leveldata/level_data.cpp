/*
 * Converts between level blocks and lists of cogs and hearts. Reading settles the layout from the
 * first two bytes, then takes the cogs and the hearts in stored order, turning cells into pixels
 * where needed and snapping positions; it returns early with what it has when data or room runs
 * out. Writing produces the versioned pixel layout.
 */
#include "leveldata/level_data.h"

#include <algorithm>
#include <limits>

#include "leveldata/byte_io.h"

namespace vessamire {

// Division truncates towards zero, so negatives need the correction: -3 gives t = -1 and q = 0,
// lowered to -1, hence -4. The tie -2 gives 0 and the tie 6 gives 8.
int64_t snapCoordinate(int64_t v) {
    // floor((v + 2) / 4) * 4, with floor division for negatives
    int64_t t = v + 2;
    int64_t q = t / 4;
    if (t % 4 != 0 && t < 0) --q;
    return q * 4;
}

LevelData readLevelData(std::string_view bytes) {
    LevelData d;
    byteio::Reader in(bytes);

    auto stop = [&] {
        d.truncated = true;
        d.end = in.offset();
        return d;
    };
    auto full = [&] {
        d.capped = true;
        d.end = in.offset();
        return d;
    };
    auto room = [&] { return d.cogs.size() + d.hearts.size() < static_cast<size_t>(kMaxLevelPieces); };

    std::optional<int16_t> version = in.i16();
    if (!version) return stop();
    d.versionField = *version;
    // These bytes are then the high half of the big-endian cog count, zero for counts below 65536,
    // so reading restarts at 0 to take the count whole.
    if (*version == 0) {
        // Older levels have no version field; their cog count starts at 0.
        d.version = 0;
        in.seek(0);
    } else {
        d.version = 1;
    }
    const bool cells = d.version == 0;

    std::optional<int32_t> cogCount = in.i32();
    if (!cogCount) return stop();
    d.cogCount = *cogCount;
    for (int32_t i = 0; i < d.cogCount; ++i) {
        // Checked before the piece is read, so `end` stays at the start of the first piece left
        // out.
        if (!room()) return full();
        size_t before = in.offset();
        std::optional<int32_t> x = in.i32();
        std::optional<int32_t> y = in.i32();
        if (!x || !y) {
            // A piece is added only once both of its fields were read.
            in.seek(x ? before + 4 : before);
            return stop();
        }
        int64_t px = *x, py = *y;
        if (cells) {
            // A cog sits on a cell corner, so cell 2 becomes 24, while a heart below sits in the
            // cell's centre, at 20. The 64-bit values keep the product from overflowing.
            px = px * kCellSize + kCellSize;
            py = py * kCellSize + kCellSize;
        }
        d.cogs.push_back({snapCoordinate(px), snapCoordinate(py)});
    }

    std::optional<int32_t> heartCount = in.i32();
    if (!heartCount) return stop();
    d.heartCount = *heartCount;
    for (int32_t i = 0; i < d.heartCount; ++i) {
        if (!room()) return full();
        size_t before = in.offset();
        std::optional<int32_t> x = in.i32();
        // Each field is read only if the one before it was, so a value in `rot` proves all three
        // are there.
        std::optional<int32_t> y = x ? in.i32() : std::nullopt;
        std::optional<int32_t> rot = y ? in.i32() : std::nullopt;
        if (!rot) {
            in.seek(before + (x ? 4 : 0) + (y ? 4 : 0));
            return stop();
        }
        int64_t px = *x, py = *y;
        if (cells) {
            px = px * kCellSize + kCellSize / 2;
            py = py * kCellSize + kCellSize / 2;
        }
        d.hearts.push_back({snapCoordinate(px), snapCoordinate(py), *rot});
    }

    d.end = in.offset();
    d.trailingBytes = in.remaining();
    return d;
}

namespace {
// Snapping can leave the range: 2147483647 becomes 2147483648 and is brought back here.
int32_t clampToI32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

std::string writeLevelData(std::span<const LevelCog> cogs, std::span<const LevelHeart> hearts) {
    std::string out;
    // Two bytes of version and two counts of four make 10; one cog and two hearts take 42 in all.
    out.reserve(10 + 8 * cogs.size() + 12 * hearts.size());
    byteio::putI16(out, kSavefileVersion);
    byteio::putI32(out, static_cast<int32_t>(cogs.size()));
    for (const LevelCog& c : cogs) {
        byteio::putI32(out, clampToI32(c.x));
        byteio::putI32(out, clampToI32(c.y));
    }
    byteio::putI32(out, static_cast<int32_t>(hearts.size()));
    for (const LevelHeart& h : hearts) {
        byteio::putI32(out, clampToI32(h.x));
        byteio::putI32(out, clampToI32(h.y));
        byteio::putI32(out, h.rot);
    }
    return out;
}

std::span<const FlagName> flagNames() {
    // Static storage keeps the returned span valid after the call.
    static constexpr FlagName names[] = {
        {kMirrorX, "mirrorX"},           {kMirrorY, "mirrorY"},         {kStopSpinHack, "stopSpinHack"},
        {kHalfSlowHack, "halfSlowHack"}, {kEndGameHack, "endGameHack"},
    };
    return names;
}

}  // namespace vessamire
