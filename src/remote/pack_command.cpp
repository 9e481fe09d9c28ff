/*
 * Turns a folder of package folders into archives named by their SHA-256 and one catalogue that
 * lists them. Arguments are settled first, then all folders are checked, then each is packed into
 * the output folder while its entry is added to the Catalog. The catalogue is signed if a key is
 * given and written last, so it names archives that are already in place. A package that fails to
 * pack ends the run and leaves the previous catalog.json as it was.
 */
#include "remote/archive_unpacker.h"
#include "remote/cache_layout.h"
#include "remote/catalog.h"
#include "remote/catalog_signature.h"
#include "remote/command_args.h"
#include "remote/commands.h"
#include "remote/package_manifest.h"
#include "remote/sha256_stream.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackUsage =
    "usage: folio pack SRC --out DIR [--sign KEYFILE] [--base-url URL] [--version N]\n"
    "                  [--mirrors URL,URL...] [--expires TIME|DAYSd]\n"
    "  Packs every folder of SRC (one per content key, each with a manifest.json that names\n"
    "  the key's scene first) into DIR/KEY-SHA256.tar.gz (named by content, so any HTTP cache\n"
    "  may keep it forever) and writes DIR/catalog.json, the only file that changes.\n"
    "  --sign KEYFILE  sign the catalogue with an Ed25519 private key (folio keygen)\n"
    "  --base-url URL  absolute URL prefix for the packages (default: relative URLs)\n"
    "  --version N     catalogue version (default: one above DIR/catalog.json, or 1)\n"
    "  --mirrors LIST  base URLs serving the same files, tried in order (default: beside\n"
    "                  the catalogue)\n"
    "  --expires WHEN  the catalogue is refused after this UTC time (2027-01-31T00:00:00Z)\n"
    "                  or this many days from now (30d)\n";

// Takes a number of days or a UTC time and gives the text for the catalogue, or nullopt if it is
// neither. "30d" becomes now plus 30 * 86400 = 2592000 seconds; a UTC time is returned as given
// once it parses.
std::optional<std::string> ExpiryText(const std::string& given) {
    if (!given.empty() && given.back() == 'd') {
        size_t used = 0;
        long days = 0;
        try {
            days = std::stol(given.substr(0, given.size() - 1), &used);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // stol stops at the first character that is not a digit, so used shows whether the whole
        // number was read: "30d" has used 2 and size 3, while "3xd" has used 1 and is refused.
        if (used + 1 != given.size() || days <= 0 || days > 36500) {
            return std::nullopt;
        }
        return FormatUtcTime(static_cast<int64_t>(std::time(nullptr)) + days * 86400);
    }
    if (!ParseUtcTime(given)) {
        return std::nullopt;
    }
    return given;
}

// Empty items are dropped: "a,,b," gives a and b. After a trailing comma start equals the size,
// which substr still accepts and answers with an empty text.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
        if (!item.empty()) {
            items.push_back(item);
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return items;
}

// A catalogue with version 7 gives 8. A file that cannot be read, is not a JSON object or has no
// unsigned version gives 1.
uint64_t NextVersion(const fs::path& catalogPath) {
    std::string text;
    if (!ReadWholeFile(catalogPath, text, 16u << 20)) {
        return 1;
    }
    // With exceptions turned off, broken JSON gives a discarded value, which fails the is_object()
    // test below.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("version") || !json["version"].is_number_unsigned()) {
        return 1;
    }
    return json["version"].get<uint64_t>() + 1;
}

// Every package is checked before any is written, so that one run lists every fault.
bool CheckAll(const std::vector<fs::path>& folders, const PackageCheck& check) {
    bool ok = true;
    for (const auto& folder : folders) {
        auto manifest = ReadPackageManifest(folder, folder.filename().string());
        if (!manifest.manifest) {
            std::cerr << "folio pack: " << folder.string() << ": " << manifest.error << "\n";
            ok = false;
        } else if (check && !check(folder, *manifest.manifest, std::cerr)) {
            ok = false;
        }
    }
    return ok;
}

// Packs under a temporary name because the final name contains the hash of the finished archive.
// The temporary file lies in the output folder itself, so the rename stays on one file system.
bool PackOne(const fs::path& folder, const fs::path& out, const std::string& baseUrl,
             Catalog& catalog) {
    std::string key = folder.filename().string();
    auto manifest = ReadPackageManifest(folder, key);
    if (!manifest.manifest) {
        std::cerr << "folio pack: " << folder.string() << ": " << manifest.error << "\n";
        return false;
    }
    fs::path temporary = out / (key + ".tar.gz.tmp");
    if (auto error = WriteTarGz(folder, temporary); !error.empty()) {
        std::cerr << "folio pack: " << error << "\n";
        return false;
    }
    CatalogEntry entry;
    entry.sha256 = Sha256OfFile(temporary);
    fs::path archive = out / (key + "-" + entry.sha256 + ".tar.gz");
    fs::rename(temporary, archive);
    // Without a base URL the entry holds just the file name, which makes it relative. The caller
    // has made sure that baseUrl ends in a slash.
    entry.url =
        baseUrl.empty() ? archive.filename().string() : baseUrl + archive.filename().string();
    entry.size = fs::file_size(archive);
    std::cout << key << ": " << archive.string() << " " << entry.size << " bytes sha256 "
              << entry.sha256 << "\n";
    catalog.packages[key] = entry;
    return true;
}

// The catalogue must be complete before this call. Its text without a signature is brought into
// canonical form and signed; then the signature is stored and the catalogue is turned into text
// again. Without a key file the unsigned text is returned.
std::string SignedText(Catalog& catalog, const std::optional<std::string>& keyFile) {
    std::string text = CatalogToJson(catalog);
    if (!keyFile) {
        return text;
    }
    std::string pem;
    if (!ReadWholeFile(*keyFile, pem, 1 << 16)) {
        throw std::runtime_error("cannot read the signing key " + *keyFile);
    }
    catalog.signature = SignText(*CanonicalCatalogText(text), pem);
    return CatalogToJson(catalog);
}

} // namespace

int PackCommand(const std::vector<std::string>& args) {
    // An empty check is skipped in CheckAll(), which leaves the manifest check alone.
    return PackCheckedCommand(args, {});
}

// Returns 2 for wrong arguments, 1 when the input or the work fails, and 0 on success.
int PackCheckedCommand(const std::vector<std::string>& args, const PackageCheck& check) {
    auto parsed = CommandArgs::Parse(
        args, {"--out", "--sign", "--base-url", "--version", "--mirrors", "--expires"});
    if (parsed.help) {
        std::cout << kPackUsage;
        return 0;
    }
    if (!parsed.error.empty() || parsed.positional.size() != 1 || !parsed.Option("--out")) {
        std::cerr << "folio pack: "
                  << (parsed.error.empty() ? "SRC and --out DIR are needed" : parsed.error) << "\n"
                  << kPackUsage;
        return 2;
    }
    fs::path source = parsed.positional[0];
    fs::path out = *parsed.Option("--out");
    std::string baseUrl = parsed.Option("--base-url").value_or("");
    // "files" becomes "files/", so that PackOne() can append the archive name directly.
    if (!baseUrl.empty() && baseUrl.back() != '/') {
        baseUrl += '/';
    }
    std::error_code error;
    if (!fs::is_directory(source, error)) {
        std::cerr << "folio pack: " << source.string() << " is not a folder\n";
        return 1;
    }
    fs::create_directories(out, error);
    Catalog catalog;
    try {
        // stoull throws on text that is not a number or is too large, and both end in the message
        // below. Without the option the version follows from the catalogue already in the output
        // folder.
        catalog.version = parsed.Option("--version") ? std::stoull(*parsed.Option("--version"))
                                                     : NextVersion(out / "catalog.json");
    } catch (const std::exception&) {
        std::cerr << "folio pack: --version needs a non-negative integer\n";
        return 2;
    }
    if (auto mirrors = parsed.Option("--mirrors")) {
        catalog.mirrors = SplitList(*mirrors);
    }
    if (auto expires = parsed.Option("--expires")) {
        auto text = ExpiryText(*expires);
        if (!text) {
            std::cerr << "folio pack: --expires needs a UTC time like 2027-01-31T00:00:00Z or a "
                         "number of days like 30d\n";
            return 2;
        }
        catalog.expires = *text;
    }
    std::vector<fs::path> folders;
    for (const auto& item : fs::directory_iterator(source, error)) {
        if (item.is_directory()) {
            folders.push_back(item.path());
        }
    }
    // A directory iterator has no fixed order. Sorting makes the messages and the order of packing
    // the same from run to run.
    std::sort(folders.begin(), folders.end());
    if (folders.empty()) {
        std::cerr << "folio pack: " << source.string() << " holds no package folders\n";
        return 1;
    }
    if (!CheckAll(folders, check)) {
        std::cerr << "folio pack: nothing written: fix the faults above first\n";
        return 1;
    }
    for (const auto& folder : folders) {
        if (!PackOne(folder, out, baseUrl, catalog)) {
            return 1;
        }
    }
    try {
        std::string text = SignedText(catalog, parsed.Option("--sign"));
        // Replaced as a whole, so a client reads the old catalogue or the new one, not a
        // half-written file.
        if (auto failure = WriteFileAtomically(out / "catalog.json", text); !failure.empty()) {
            std::cerr << "folio pack: " << failure << "\n";
            return 1;
        }
    } catch (const std::exception& failure) {
        std::cerr << "folio pack: " << failure.what() << "\n";
        return 1;
    }
    std::cout << "catalogue: " << (out / "catalog.json").string() << " version " << catalog.version
              << (catalog.signature.empty() ? "" : ", signed") << "\n";
    return 0;
}

} // namespace folio::remote
