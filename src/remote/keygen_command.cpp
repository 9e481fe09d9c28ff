/*
 * Creates a signing key pair, stores it as two files that share a prefix, and prints the short
 * public form. It returns 2 for wrong arguments, 1 when nothing could be made or stored, and 0 on
 * success or for help.
 */
#include "remote/cache_layout.h"
#include "remote/catalog_signature.h"
#include "remote/command_args.h"
#include "remote/commands.h"

#include <filesystem>
#include <iostream>

namespace folio::remote {
namespace {

constexpr const char* kKeygenUsage =
    "usage: folio keygen --out PREFIX\n"
    "  Writes an Ed25519 key pair: PREFIX.key (private, for folio pack --sign) and PREFIX.pub.\n"
    "  Prints the public key in the short form for book.json's content.publicKey.\n";

} // namespace

int KeygenCommand(const std::vector<std::string>& args) {
    auto parsed = CommandArgs::Parse(args, {"--out"});
    if (parsed.help) {
        std::cout << kKeygenUsage;
        return 0;
    }
    if (!parsed.error.empty() || !parsed.positional.empty() || !parsed.Option("--out")) {
        std::cerr << "folio keygen: "
                  << (parsed.error.empty() ? "--out PREFIX is needed" : parsed.error) << "\n"
                  << kKeygenUsage;
        return 2;
    }
    std::string prefix = *parsed.Option("--out");
    std::filesystem::path privatePath = prefix + ".key";
    // An existing private key stops the command before a new pair is made, because replacing it
    // would lose the ability to sign with the old one.
    if (std::filesystem::exists(privatePath)) {
        std::cerr << "folio keygen: " << privatePath.string() << " exists; not overwriting it\n";
        return 1;
    }
    try {
        auto keys = GenerateSigningKey();
        auto failure = WriteFileAtomically(privatePath, keys.privatePem);
        // WriteFileAtomically() returns an empty text on success. The public file is written only
        // after the private one is stored.
        if (failure.empty()) {
            std::filesystem::permissions(privatePath, std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
            failure = WriteFileAtomically(prefix + ".pub", keys.publicPem);
        }
        if (!failure.empty()) {
            std::cerr << "folio keygen: " << failure << "\n";
            return 1;
        }
        // The key goes to standard output, messages about failures to standard error, so a script
        // can capture the key alone.
        std::cout << keys.publicBase64 << "\n";
    } catch (const std::exception& failure) {
        std::cerr << "folio keygen: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace folio::remote
