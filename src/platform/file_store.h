#pragma once
// A Store kept as one JSON file, `<dir>/<name>.json`. Shared by the desktop
// and headless hosts. A damaged file is moved aside, never overwritten; a
// write goes to a temporary file that replaces the old one only when complete.
#include <functional>
#include <optional>
#include <string>

#include "engine/host.h"

namespace vessamire {

using LogFunction = std::function<void(const std::string&)>;

class FileStore : public Store {
public:
    // Loads the file now. A missing file gives an empty store. A file that is
    // not JSON (or not an object) is renamed to `<name>.json.damaged-<timestamp>`,
    // reported through `log`, and the store starts empty. A file that cannot be
    // read at all (no permission, not a regular file, too large) is left where
    // it is: the store starts empty and is never written this run. A number too
    // large for a double reads as the largest that fits.
    FileStore(std::string dir, std::string name, LogFunction log = {});
    // A flush still waiting (one asked for outside any frame) is written.
    ~FileStore() override;

    const std::string& path() const { return path_; }
    // Where a damaged file went at load; empty when nothing was moved.
    const std::string& movedAside() const { return movedAside_; }

    // The file name used for a store name: characters that could leave the
    // directory or confuse the file system are percent-encoded.
    static std::string fileNameFor(const std::string& name);

protected:
    std::optional<std::string> encode() override;
    // Writes a uniquely named temporary file beside `<name>.json`, syncs it,
    // renames it over and syncs the directory. On failure: false, a log line,
    // the old file intact.
    bool write(const std::string& text) override;

private:
    void load();
    void moveAside(const std::string& why);
    void report(const std::string& what) const;
    void removeStaleTemps() const;

    std::string dir_, path_, movedAside_;
    bool keepOff_ = false;  // the file could not be read, so it is not replaced
    LogFunction log_;
};

// Creates a directory and its parents when missing. False (with a reason in
// *error when given) when it cannot be made or is not a directory.
bool ensureDirectory(const std::string& dir, std::string* error = nullptr);

// Writes bytes to `path` atomically: a temporary file beside it, synced,
// renamed over, the directory synced. The old file stays intact on failure.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error = nullptr);

}  // namespace vessamire
