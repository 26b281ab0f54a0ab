#include "engine/host.h"

namespace vessamire {

bool Store::flush() {
    std::optional<std::string> text = encode();
    if (!text) return false;
    // A later flush in the same frame replaces this one: only the newest is written.
    flushed_ = std::move(text);
    return true;
}

bool Store::writeFlushed() {
    if (!flushed_) return true;
    std::string text = std::move(*flushed_);
    flushed_.reset();
    ++writes_;
    return write(text);
}

}  // namespace vessamire
