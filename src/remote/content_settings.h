#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace folio::remote {

struct ContentSettings {
    std::string catalogUrl;              // absolute URL (http, https, file) or a local path
    std::filesystem::path cacheDir;      // empty: $XDG_CACHE_HOME/folio or ~/.cache/folio
    std::string publicKey;               // Ed25519, PEM or base64 of the raw key
    std::vector<std::string> publicKeys; // more trusted keys (rotation); all empty: unsigned ok
    uint64_t minCatalogVersion = 0;      // a catalogue below this version is refused
    std::string caFile;              // PEM bundle of the trusted authorities; empty: the system's
    long throttleBytesPerSecond = 0; // 0: unlimited
    double connectTimeoutSeconds = 10;
    double stallTimeoutSeconds = 15;      // no data at all for this long
    double lowSpeedBytesPerSecond = 1024; // slower than this over a whole window fails; 0: off
    double lowSpeedWindowSeconds = 30;
    double deadlineSeconds = 900;        // one package, all mirrors and retries included; 0: none
    int retryRounds = 2;                 // extra passes over the mirrors after the first
    double backoffSeconds = 0.5;         // before the second pass; doubles, with jitter
    uint64_t cacheMaxBytes = 4ull << 30; // packages the current catalogue does not need go first
    uint64_t maxUnpackedBytes = 2ull << 30;        // bound against archive bombs
    uint64_t maxPackageBytes = 2ull << 30;         // a larger catalogue size is never fetched
    std::function<void(const std::string&)> trace; // one line per notable step; may be empty

    // Every trusted key, the single one first.
    std::vector<std::string> TrustedKeys() const {
        std::vector<std::string> keys;
        if (!publicKey.empty()) {
            keys.push_back(publicKey);
        }
        for (const auto& key : publicKeys) {
            if (!key.empty()) {
                keys.push_back(key);
            }
        }
        return keys;
    }
};

} // namespace folio::remote
