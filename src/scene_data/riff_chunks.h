// A look at a RIFF/WAVE file's chunk layout before a sound library reads it: libsndfile 1.2 spins
// forever in its header reader on some damaged layouts (a LIST entry running past its chunk, a
// chunk without a text name, a chunk claiming more than the file holds), so a file with any of
// them is refused as damaged first. Files that are not RIFF are left to the library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace folio::scene_data {

// The bytes a RIFF/WAVE file's first data chunk declares and the bytes the file holds of it;
// both 0 when there is none or it was written as a stream (its size unknown).
struct RiffData {
    uint64_t declared = 0;
    uint64_t present = 0;
};

// False, with `why`, for a RIFF file whose chunks are not well formed; only the data chunk may
// be cut short. `data`, when given, gets the data chunk's sizes.
bool RiffChunksFit(const std::filesystem::path& file, std::string& why, RiffData* data = nullptr);

} // namespace folio::scene_data
