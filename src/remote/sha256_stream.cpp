/*
 * Computes SHA-256 digests as lowercase hex through OpenSSL, either piece by piece with
 * Sha256Stream or in one call for a buffer or a file. Both helpers feed a fresh stream, and the
 * constructor's Reset prepares it for the first Update.
 */
#include "remote/sha256_stream.h"

#include <fstream>
#include <openssl/evp.h>
#include <stdexcept>
#include <vector>

namespace folio::remote {

struct Sha256Stream::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256Stream::Sha256Stream() : state(std::make_unique<State>()) {
    if (state->ctx == nullptr) {
        throw std::runtime_error("cannot create a SHA-256 context");
    }
    Reset();
}

// Defined here because unique_ptr needs the complete State to delete it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Reset() {
    EVP_DigestInit_ex(state->ctx, EVP_sha256(), nullptr);
}

void Sha256Stream::Update(const void* data, size_t size) {
    EVP_DigestUpdate(state->ctx, data, size);
}

// Finalises the context, so Reset must come before hashing anything further.
std::string Sha256Stream::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state->ctx, digest, &length);
    static const char* hex = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: byte 0xA7 gives "a7".
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

std::string Sha256Hex(const void* data, size_t size) {
    Sha256Stream stream;
    stream.Update(data, size);
    return stream.HexDigest();
}

std::string Sha256OfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    Sha256Stream stream;
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually falls short and ends the loop, but its gcount() bytes still have
        // to be hashed.
        stream.Update(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    // Tells a read error from a normal end of file; an empty result means failure, as an empty
    // file still has a 64-digit digest.
    if (in.bad()) {
        return {};
    }
    return stream.HexDigest();
}

} // namespace folio::remote
