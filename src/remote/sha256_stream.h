#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace folio::remote {

// Incremental SHA-256, so packages are hashed while they stream in.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void Reset();
    void Update(const void* data, size_t size);
    std::string HexDigest(); // finishes the stream; call Reset() before reuse

private:
    struct State;
    std::unique_ptr<State> state;
};

std::string Sha256Hex(const void* data, size_t size);
// Empty string when the file cannot be read.
std::string Sha256OfFile(const std::filesystem::path& path);

} // namespace folio::remote
