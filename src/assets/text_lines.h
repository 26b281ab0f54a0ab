#pragma once
// Line splitting and error wording shared by the art and font parsers.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::assets::detail {

struct Line {
    int number;  // 1-based
    std::string_view text;
};

// Splits on '\n'; drops a trailing '\r' and trailing blanks, which editors add and strip at will.
inline std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 1;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(start, end - start);
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
        lines.push_back({number++, l});
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

inline bool isComment(std::string_view l) { return l.size() >= 2 && l[0] == '/' && l[1] == '/'; }

// Hexadecimal digits, either case, as a number; nullopt on any other character.
// Callers bound the length (at most 8 digits fit).
inline std::optional<uint32_t> parseHex(std::string_view s) {
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    return v;
}

[[noreturn]] inline void fail(std::string_view name, int line, const std::string& what) {
    std::string msg(name);
    if (line > 0) msg += " line " + std::to_string(line);
    msg += ": " + what;
    throw std::runtime_error(msg);
}

// Printable form of a byte for messages: 'x', or \xNN for anything unprintable.
inline std::string show(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 33 && u < 127) return std::string("'") + c + "'";
    static const char* hex = "0123456789ABCDEF";
    return std::string("\\x") + hex[u >> 4] + hex[u & 15];
}

}  // namespace vessamire::assets::detail
