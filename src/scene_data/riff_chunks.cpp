#include "scene_data/riff_chunks.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace folio::scene_data {

namespace {

constexpr int kMaxChunks = 4096;             // top-level chunks looked at
constexpr uint32_t kMaxListBytes = 1u << 20; // larger LIST chunks are read no further

uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Entries after the list's 4-byte type, each an 8-byte header and its bytes. A last entry may
// lack its pad byte, as some writers leave it out.
bool EntriesFit(const std::vector<unsigned char>& list) {
    size_t at = 4;
    while (at + 8 <= list.size()) {
        uint64_t end = at + 8 + uint64_t(Le32(&list[at + 4]));
        if (end > list.size())
            return false;
        at = size_t(end + (end & 1));
    }
    return true;
}

} // namespace

bool RiffChunksFit(const std::filesystem::path& file, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(file, ec);
    unsigned char h[12];
    if (ec || !in.read(reinterpret_cast<char*>(h), 12) || !std::equal(h, h + 4, "RIFF"))
        return true;
    uint64_t at = 12;
    for (int i = 0; i < kMaxChunks && at + 8 <= size; ++i) {
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(h), 8))
            return true;
        uint32_t chunk = Le32(h + 4);
        if (std::equal(h, h + 4, "LIST") && chunk <= kMaxListBytes && at + 8 + chunk <= size) {
            std::vector<unsigned char> list(chunk);
            if (in.read(reinterpret_cast<char*>(list.data()), std::streamsize(chunk)) &&
                !EntriesFit(list)) {
                why = "damaged audio: the LIST chunk at byte " + std::to_string(at) +
                      " holds an entry that runs past its end";
                return false;
            }
        }
        at += 8 + uint64_t(chunk) + (chunk & 1);
    }
    return true;
}

} // namespace folio::scene_data
