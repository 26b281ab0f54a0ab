// Our MD5 against the RFC 1321 test suite and digests made by the desktop's
// md5sum, on lengths around the 56- and 64-byte padding edges.
#include "leveldata/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vessamire {
namespace {

TEST(Md5, Rfc1321TestSuite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto& [text, digest] : cases) EXPECT_EQ(md5Hex(text), digest) << '"' << text << '"';
}

std::string pattern(size_t n) {
    // Builds n bytes by a fixed rule; the digests in kDesktop hold only while this formula stays
    // as it is. The bytes run 7, 38, 69 and on, and since 31 is odd, all 256 values, zero
    // included, come up before the run repeats.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) & 255);
    return s;
}

// MD5 appends one marker byte and an 8-byte length, so 55 bytes still fit one block (55 + 9 = 64)
// while 56 spill into a second. 119 and 120 are the same edge one block later.
const std::pair<size_t, const char*> kDesktop[] = {
    {55, "c9e512626618c9980ef21a96597af94c"},  {56, "ecde7caa08e9f5657c863df107cac60a"},
    {57, "b17b1a018dd6a4d1edda8aca15f17846"},  {63, "2f0301069e1c40af7f6c8f843b1b13f2"},
    {64, "b6bf87c24b1bc334e2541387a92b981b"},  {65, "f168246f08b6134d66bd2a10343fa9f1"},
    {119, "d5dc3d8264de3aa24dee105910ee27fe"}, {120, "bcc139b3848923904860d1eefd6e5923"},
    {128, "3e85b70ffc8df5c735ecf2a8f14f1bee"}, {1000, "2b1e78d5765de9e10495a01412a1cf22"},
    {100000, "7354f16d06a013232daa23cfa7a092df"},
};

TEST(Md5, MatchesTheDesktopDigestsAtEveryPaddingEdge) {
    for (auto& [n, digest] : kDesktop) EXPECT_EQ(md5Hex(pattern(n)), digest) << n << " bytes";
}

TEST(Md5, PiecesGiveTheSameDigestAsTheWhole) {
    for (auto& [n, digest] : kDesktop) {
        std::string all = pattern(n);
        for (size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            Md5 md5;
            // substr cuts the last piece short: with n 65 and piece 64 the calls pass 64 bytes and
            // then 1. With pieces of 63 or 65 the cuts drift across the block boundaries, so
            // blocks have to be put together from several updates.
            for (size_t at = 0; at < n; at += piece) md5.update(std::string_view(all).substr(at, piece));
            std::string hex;
            for (uint8_t b : md5.digest()) {
                static constexpr char d[] = "0123456789abcdef";
                hex += d[b >> 4];
                hex += d[b & 15];
            }
            EXPECT_EQ(hex, digest) << n << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace vessamire
