# Build step: the shipped pack as a byte array, so the server needs no file beside it.
#   cmake -DIN=normal.pack -DOUT=shipped_pack.cpp -P embed_pack.cmake
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from the shipped pack; do not edit.
#include \"server/shipped_pack.h\"
namespace vessamire::server {
namespace {
const unsigned char kBytes[] = {
${bytes}
};
}  // namespace
std::string_view shippedPack() { return {reinterpret_cast<const char*>(kBytes), ${size}}; }
}  // namespace vessamire::server
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
