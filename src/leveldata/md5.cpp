/*
 * Hashes a byte string with MD5 through OpenSSL's one-shot EVP call and spells the digest in
 * lower-case hexadecimal.
 */
#include "leveldata/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace vessamire {

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 digest failed");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x3A gives "3a".
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

}  // namespace vessamire
