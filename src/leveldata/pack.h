#pragma once
// Level packs: the file that holds every level of a mode, and the record it is read into.
//
// Layout (big-endian i32): L, then L records of (best-possible count, flag word, B, B bytes of level data).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire {

// Parallel lists indexed by the level number within the pack.
struct Pack {
    std::vector<std::string> levels;        // level data, exactly as stored
    std::vector<std::string> md5;           // level hash of each block
    std::vector<int32_t> special;           // flag word
    std::vector<int32_t> minClicksArray;    // best-possible click count
    std::optional<std::vector<std::string>> story;  // one line per level, when read with a story text
};

// A damaged pack file. The game refuses to start with what() on stderr rather than read garbage.
class PackError : public std::runtime_error {
public:
    // record: the level record index (-1 for the level count itself); offset: byte offset in the file.
    PackError(long record, size_t offset, const std::string& what);
    long record() const { return m_record; }
    size_t offset() const { return m_offset; }

private:
    long m_record;
    size_t m_offset;
};

// Reads a pack; the story text, when given, is split into lines at each line feed.
// Throws PackError when a count or a length runs past the end, or a length is negative or zero.
// Bytes after the last record are ignored.
Pack readPack(std::string_view bytes, std::optional<std::string_view> story = std::nullopt);

// Writes `levels`, `special` and `minClicksArray` (md5 and story are not part of the file).
// Throws std::invalid_argument when the lists differ in length.
std::string writePack(const Pack& pack);

// Appends one level, computing its hash.
void addLevel(Pack& pack, std::string levelData, int32_t flags, int32_t minClicks);

}  // namespace vessamire
