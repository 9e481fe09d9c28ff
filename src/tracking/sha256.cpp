/*
 * Hashes the range in one EVP_Digest call, then writes each digest byte high nibble first, so 32
 * bytes become 64 characters and 0x0a keeps its leading zero.
 */
#include "tracking/sha256.h"

#include <array>
#include <openssl/evp.h>

namespace folio::tracking {

std::string Sha256Hex(const void* data, std::size_t size) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

} // namespace folio::tracking
