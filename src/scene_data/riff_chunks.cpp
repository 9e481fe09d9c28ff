#include "scene_data/riff_chunks.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace folio::scene_data {

namespace {

constexpr int kMaxChunks = 4096;             // top-level chunks looked at
constexpr uint32_t kMaxListBytes = 1u << 20; // the part of a LIST chunk looked at

uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A chunk's id is four characters of text.
bool TextId(const unsigned char* id) {
    return std::all_of(id, id + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// Entries after the list's 4-byte type, each an 8-byte header and its bytes, must end within
// `limit` (the list's size, or what the file holds of it). A last entry may lack its pad byte,
// as some writers leave it out.
bool EntriesFit(const std::vector<unsigned char>& list, uint64_t limit) {
    size_t at = 4;
    while (at + 8 <= list.size()) {
        uint64_t end = at + 8 + uint64_t(Le32(&list[at + 4]));
        if (!TextId(&list[at]) || end > limit)
            return false;
        at = size_t(end + (end & 1));
    }
    return true;
}

} // namespace

bool RiffChunksFit(const std::filesystem::path& file, std::string& why, RiffData* data) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(file, ec);
    unsigned char h[12];
    if (ec || !in.read(reinterpret_cast<char*>(h), 12) || !std::equal(h, h + 4, "RIFF"))
        return true;
    const bool wave = std::equal(h + 8, h + 12, "WAVE");
    bool dataSeen = false;
    auto damaged = [&](uint64_t at, const char* what) {
        why = "damaged audio: the chunk at byte " + std::to_string(at) + " " + what;
        return false;
    };
    uint64_t at = 12;
    for (int i = 0; i < kMaxChunks && at + 8 <= size; ++i) {
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(h), 8))
            return true;
        uint32_t chunk = Le32(h + 4);
        uint64_t held = std::min<uint64_t>(chunk, size - (at + 8));
        const bool isData = std::equal(h, h + 4, "data");
        if (!TextId(h))
            return damaged(at, "has no name");
        // Only the sound itself may be cut short, as a broken download leaves it.
        if (held < chunk && !isData)
            return damaged(at, "runs past the end of the file");
        if (isData && !dataSeen) {
            dataSeen = true;
            if (data && wave && chunk != 0 && chunk != 0xFFFFFFFFu) // 0 or ~0: streamed
                *data = {chunk, held};
        }
        if (std::equal(h, h + 4, "LIST")) {
            std::vector<unsigned char> list(std::min<uint64_t>(held, kMaxListBytes));
            if (in.read(reinterpret_cast<char*>(list.data()), std::streamsize(list.size())) &&
                !EntriesFit(list, held))
                return damaged(at, "is a LIST holding an entry that runs past its end");
        }
        at += 8 + uint64_t(chunk) + (chunk & 1);
    }
    return true;
}

} // namespace folio::scene_data
