#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace folio::remote {

struct ContentSettings {
    std::string catalogUrl;          // absolute URL (http, https, file) or a local path
    std::filesystem::path cacheDir;  // empty: $XDG_CACHE_HOME/folio or ~/.cache/folio
    std::string publicKey;           // Ed25519, PEM or base64 of the raw key; empty: unsigned ok
    long throttleBytesPerSecond = 0; // 0: unlimited
    double connectTimeoutSeconds = 10;
    double stallTimeoutSeconds = 15;
    uint64_t maxUnpackedBytes = 2ull << 30;        // bound against archive bombs
    std::function<void(const std::string&)> trace; // one line per notable step; may be empty
};

} // namespace folio::remote
