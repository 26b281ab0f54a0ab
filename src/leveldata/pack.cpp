/*
 * Converts level packs between their file bytes and the parallel lists of Pack. readPack walks the
 * records in file order and passes each one to addLevel, which hashes the data and extends four
 * lists together, so one index means the same level in all of them. writePack emits the same
 * fields in the same order. Damage ends the reading with a PackError that carries the record index
 * and the offset where that record starts.
 */
#include "leveldata/pack.h"

#include "leveldata/byte_io.h"
#include "leveldata/md5.h"
#include "leveldata/story.h"

namespace vessamire {

namespace {
std::string describe(long record, size_t offset, const std::string& what) {
    std::string s = "damaged level pack: ";
    if (record >= 0)
        s += "level record " + std::to_string(record) + " at byte offset " + std::to_string(offset);
    else
        s += "level count at byte offset " + std::to_string(offset);
    return s + ": " + what;
}
}  // namespace

PackError::PackError(long record, size_t offset, const std::string& what)
    : std::runtime_error(describe(record, offset, what)), m_record(record), m_offset(offset) {}

Pack readPack(std::string_view bytes, std::optional<std::string_view> story) {
    Pack pack;
    if (story) pack.story = splitStoryLines(*story);

    byteio::Reader in(bytes);
    std::optional<int32_t> count = in.i32();
    if (!count) throw PackError(-1, 0, "the file is " + std::to_string(bytes.size()) + " bytes, too short for the level count");
    if (*count < 0) throw PackError(-1, 0, "negative level count " + std::to_string(*count));

    const std::string size = " (the file is " + std::to_string(bytes.size()) + " bytes)";
    for (int32_t i = 0; i < *count; ++i) {
        const size_t start = in.offset();
        std::optional<int32_t> best = in.i32();
        // Each field is read only if the one before it was there, so a present length means all
        // three are, and one check covers a header cut off anywhere.
        std::optional<int32_t> flags = best ? in.i32() : std::nullopt;
        std::optional<int32_t> length = flags ? in.i32() : std::nullopt;
        if (!length)
            throw PackError(i, start, "the header runs past the end; the level count " + std::to_string(*count) +
                                          " promises more levels than the file holds" + size);
        // Must come before the cast to size_t below, where -1 would turn into a huge length.
        if (*length < 0) throw PackError(i, start, "negative data length " + std::to_string(*length));
        if (*length == 0) throw PackError(i, start, "empty level data");
        std::optional<std::string_view> data = in.bytes(static_cast<size_t>(*length));
        // The data follows three 4-byte fields: the first record starts at offset 4, its data at
        // 16.
        if (!data)
            throw PackError(i, start, "data length " + std::to_string(*length) + " at offset " +
                                          std::to_string(start + 12) + " runs past the end" + size);
        addLevel(pack, std::string(*data), *flags, *best);
    }
    return pack;
}

void addLevel(Pack& pack, std::string levelData, int32_t flags, int32_t minClicks) {
    // The hash is taken before the next line moves levelData away.
    pack.md5.push_back(md5Hex(levelData));
    pack.levels.push_back(std::move(levelData));
    pack.special.push_back(flags);
    pack.minClicksArray.push_back(minClicks);
}

std::string writePack(const Pack& pack) {
    const size_t n = pack.levels.size();
    // The loop indexes all three lists up to n, so their lengths must agree.
    if (pack.special.size() != n || pack.minClicksArray.size() != n)
        throw std::invalid_argument("pack lists differ in length");
    std::string out;
    byteio::putI32(out, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        byteio::putI32(out, pack.minClicksArray[i]);
        byteio::putI32(out, pack.special[i]);
        byteio::putI32(out, static_cast<int32_t>(pack.levels[i].size()));
        out += pack.levels[i];
    }
    return out;
}

}  // namespace vessamire
