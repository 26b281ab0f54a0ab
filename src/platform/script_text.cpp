/*
 * Escapes bytes for one script line and restores them. Since '%' is itself escaped, whatever
 * scriptText writes, readScriptText turns back into the same bytes. Neither keeps any state.
 */
#include "platform/script_text.h"

namespace vessamire {

std::string scriptText(const std::string& bytes) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, or bytes from 0x80 up could count as control bytes and index kHex below zero.
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool edgeSpace = b == ' ' && (i == 0 || i + 1 == bytes.size());
        if (b < 0x20 || b == 0x7F || b == '%' || b == '#' || edgeSpace) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::optional<std::string> readScriptText(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow: "%4" fails, "%41" passes.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
        // Skips both digits, so "%2541" gives "%41" and is not decoded twice.
        i += 2;
    }
    return out;
}

}  // namespace vessamire
