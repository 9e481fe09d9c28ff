/*
 * Makes and checks Ed25519 signatures through OpenSSL, with keys and signatures carried as text.
 * Signing reads a PEM private key and returns base64; verification accepts a public key in either
 * of two forms and reverses the base64 before asking OpenSSL. OpenSSL objects sit in owning
 * handles, so early returns and exceptions still free them. Key generation and signing throw on
 * failure, whereas verification and decoding return false.
 */
#include "remote/catalog_signature.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>
#include <vector>

namespace folio::remote {
namespace {

using KeyHandle = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioHandle = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdHandle = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string Trim(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    auto last = text.find_last_not_of(" \t\r\n");
    // For " ab\n" the first and last positions are 1 and 2, giving a length of 2. Blank text has
    // no first position and yields an empty string.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO and goes away with it, so it is copied here.
    return std::string(data, static_cast<size_t>(length));
}

// Returns a null handle for unreadable input. A PEM block may hold another kind of key, so the
// caller still has to check the type.
KeyHandle ReadPublicKey(const std::string& text) {
    std::string trimmed = Trim(text);
    if (trimmed.rfind("-----BEGIN", 0) == 0) {
        // The BIO reads from `trimmed` without copying it, so that string must outlive the BIO.
        BioHandle bio(BIO_new_mem_buf(trimmed.data(), static_cast<int>(trimmed.size())), &BIO_free);
        return KeyHandle(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    }
    std::string raw;
    // The short form is 44 base64 characters, which decode to exactly 32 bytes.
    if (!Base64Decode(trimmed, raw) || raw.size() != 32) {
        return KeyHandle(nullptr, &EVP_PKEY_free);
    }
    return KeyHandle(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(raw.data()),
                                                 raw.size()),
                     &EVP_PKEY_free);
}

} // namespace

std::string Base64Encode(const std::string& bytes) {
    // Each started group of 3 bytes becomes 4 characters, plus one byte for the terminator OpenSSL
    // writes: 32 bytes need 45, and the returned length is 44.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length));
}

// Ignores whitespace anywhere, so wrapped text is accepted. Empty text counts as a failure, and
// `bytes` is changed only on success.
bool Base64Decode(const std::string& text, std::string& bytes) {
    std::string clean;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            clean.push_back(c);
        }
    }
    if (clean.empty() || clean.size() % 4 != 0) {
        return false;
    }
    std::vector<unsigned char> out(clean.size() / 4 * 3 + 1);
    int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                 static_cast<int>(clean.size()));
    if (length < 0) {
        return false;
    }
    // The decoder turns padding into zero bytes and counts them. 44 characters ending in one "="
    // report 33 bytes, so 1 is taken off to leave 32. At least 4 characters are present here, so
    // looking at the last two stays in range.
    size_t padding = 0;
    while (padding < 2 && clean[clean.size() - 1 - padding] == '=') {
        ++padding;
    }
    bytes.assign(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length) - padding);
    return true;
}

KeyPairText GenerateSigningKey() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (raw == nullptr) {
        throw std::runtime_error("cannot generate an Ed25519 key");
    }
    KeyHandle key(raw, &EVP_PKEY_free);
    KeyPairText result;
    BioHandle privateBio(BIO_new(BIO_s_mem()), &BIO_free);
    BioHandle publicBio(BIO_new(BIO_s_mem()), &BIO_free);
    // The null cipher and passphrase arguments mean that the private key PEM is written
    // unencrypted.
    if (PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                 nullptr) != 1 ||
        PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1) {
        throw std::runtime_error("cannot write the Ed25519 key");
    }
    result.privatePem = BioText(privateBio.get());
    result.publicPem = BioText(publicBio.get());
    std::string rawPublic(32, '\0');
    // Passed in as the buffer's capacity and set by OpenSSL to the number of bytes written.
    size_t length = rawPublic.size();
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(rawPublic.data()),
                                &length);
    result.publicBase64 = Base64Encode(rawPublic.substr(0, length));
    return result;
}

std::string SignText(const std::string& text, const std::string& privatePem) {
    BioHandle bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())),
                  &BIO_free);
    KeyHandle key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // PEM can hold other key types, such as RSA, so the type is checked as well as whether reading
    // worked.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        throw std::runtime_error("the signing key is not an Ed25519 private key in PEM form");
    }
    MdHandle ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(64, '\0');
    size_t length = signature.size();
    // The digest is null because Ed25519 does its own hashing, and OpenSSL offers it only as a
    // one-shot call over the whole text.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1) {
        throw std::runtime_error("signing failed");
    }
    // The 64 signature bytes become 88 base64 characters.
    return Base64Encode(signature.substr(0, length));
}

bool VerifyText(const std::string& text, const std::string& signatureBase64,
                const std::string& publicKey, std::string& error) {
    // The key is checked before the signature, so a malformed key is reported even when the
    // catalogue is unsigned.
    KeyHandle key = ReadPublicKey(publicKey);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = "the content public key is not an Ed25519 key (PEM or base64 of 32 bytes)";
        return false;
    }
    std::string signature;
    if (signatureBase64.empty()) {
        error = "catalogue is not signed";
        return false;
    }
    if (!Base64Decode(signatureBase64, signature)) {
        error = "catalogue signature is not base64";
        return false;
    }
    MdHandle ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Compared with 1 because OpenSSL can return negative values for errors, which would count as
    // true in a plain test. Verification runs only if the setup succeeded.
    bool valid =
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(text.data()),
                         text.size()) == 1;
    if (!valid) {
        error = "catalogue signature does not match the content public key";
    }
    return valid;
}

} // namespace folio::remote
