#pragma once
// Level hash: the MD5 of a level's data bytes. Our own implementation, so the
// same code runs on the desktop, the headless host and in the browser.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vessamire {

// Incremental MD5; feed bytes in any number of pieces.
class Md5 {
public:
    Md5();
    void update(std::string_view bytes);
    std::array<uint8_t, 16> digest();  // finishes; the object is spent afterwards

private:
    void block(const uint8_t* p);
    uint32_t state_[4];
    uint64_t length_ = 0;  // bytes fed so far
    uint8_t buffer_[64];
    size_t buffered_ = 0;
};

// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

}  // namespace vessamire
