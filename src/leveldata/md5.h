#pragma once
// Level hash: the MD5 of a level's data bytes.
#include <string>
#include <string_view>

namespace vessamire {

// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

}  // namespace vessamire
