#pragma once
// The one whole-file reader for the hosts and tools (game code asks its host instead).
#include <cstddef>
#include <optional>
#include <string>

namespace vessamire::assets {

// A whole file read without blocking: only a regular file of at most `limit`
// bytes is read. The type is checked before any read, and the open itself never
// waits, so a FIFO, a device or a folder is refused at once.
struct FileRead {
    enum Status { Ok, Missing, Unreadable, NotRegular, TooLarge } status = Missing;
    std::string bytes;
    std::string error;  // "cannot read PATH: why"
};
FileRead readRegularFile(const std::string& path, size_t limit);

// The same, for callers that only need the bytes: on failure returns nothing
// and says why in `error`.
std::optional<std::string> readFile(const std::string& path, size_t limit, std::string& error);

}  // namespace vessamire::assets
