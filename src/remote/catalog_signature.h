#pragma once

#include <filesystem>
#include <string>

namespace folio::remote {

struct KeyPairText {
    std::string privatePem;
    std::string publicPem;
    std::string publicBase64; // the raw 32-byte key, the short form for book.json
};

// An Ed25519 key pair; throws std::runtime_error when OpenSSL fails.
KeyPairText GenerateSigningKey();

// Signs with a PEM private key; returns base64, or throws std::runtime_error.
std::string SignText(const std::string& text, const std::string& privatePem);

// publicKey: PEM, or base64 of the raw 32-byte key. Sets error on a malformed key.
bool VerifyText(const std::string& text, const std::string& signatureBase64,
                const std::string& publicKey, std::string& error);

std::string Base64Encode(const std::string& bytes);
bool Base64Decode(const std::string& text, std::string& bytes);

} // namespace folio::remote
