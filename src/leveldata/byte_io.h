/*
 * Reads big-endian integers from a byte view and appends them to a string. Reader keeps one
 * position that successful reads advance; a read that does not fit returns nothing and leaves it
 * alone, so a caller can tell how far the data went.
 */
#pragma once
// Big-endian reading and writing for the level and pack formats.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vessamire::byteio {

class Reader {
public:
    // The view owns nothing: the buffer must outlive the reader and the slices that bytes()
    // returns.
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    size_t offset() const { return m_pos; }
    size_t remaining() const { return m_bytes.size() - m_pos; }
    // Clamping keeps the position within the data; past the end, the unsigned subtraction in
    // remaining() would wrap to a huge number.
    void seek(size_t pos) { m_pos = pos <= m_bytes.size() ? pos : m_bytes.size(); }

    std::optional<int32_t> i32() {
        if (remaining() < 4) return std::nullopt;
        uint32_t v = 0;
        // Without the cast to unsigned, a byte such as 0xFF could sign-extend and overwrite the
        // higher bytes.
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(m_bytes[m_pos++]);
        return static_cast<int32_t>(v);
    }
    std::optional<int16_t> i16() {
        if (remaining() < 2) return std::nullopt;
        uint16_t v = static_cast<uint16_t>((static_cast<uint8_t>(m_bytes[m_pos]) << 8) |
                                           static_cast<uint8_t>(m_bytes[m_pos + 1]));
        m_pos += 2;
        return static_cast<int16_t>(v);
    }
    std::optional<std::string_view> bytes(size_t n) {
        if (remaining() < n) return std::nullopt;
        std::string_view s = m_bytes.substr(m_pos, n);
        m_pos += n;
        return s;
    }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

inline void putI32(std::string& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

inline void putI16(std::string& out, int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
}

}  // namespace vessamire::byteio
