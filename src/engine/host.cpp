/*
 * Holds a store's encoded text until it is written, and gathers HTTP reply headers under
 * lower-case names. flush() only encodes; writeFlushed() later takes the waiting text and passes
 * it to write(). header() lowers the asked name as addHeaderLine() lowers the stored one, so both
 * meet on one key.
 */
#include "engine/host.h"

#include <cctype>

namespace vessamire {

bool Store::flush() {
    std::optional<std::string> text = encode();
    // A failed encode() leaves an earlier waiting text in place, and that one is still written.
    if (!text) return false;
    // A later flush in the same frame replaces this one: only the newest is written.
    flushed_ = std::move(text);
    return true;
}

bool Store::writeFlushed() {
    if (!flushed_) return true;
    std::string text = std::move(*flushed_);
    // Emptied before the write, so a failed write is not tried again until another flush().
    flushed_.reset();
    ++writes_;
    return write(text);
}

namespace {

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> HttpResult::header(std::string name) const {
    auto it = headers.find(lowerCase(std::move(name)));
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

void HttpResult::addHeaderLine(std::string_view line) {
    if (line.substr(0, 5) == "HTTP/") {
        headers.clear();
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return;  // the blank line ending a head, or no header
    const std::string name = lowerCase(std::string(trimmed(line.substr(0, colon))));
    const std::string_view value = trimmed(line.substr(colon + 1));
    auto [it, fresh] = headers.emplace(name, std::string(value));
    // "A: 1" followed by "a: 2" leaves "1, 2" under "a".
    if (!fresh) it->second.append(", ").append(value);
}

}  // namespace vessamire
