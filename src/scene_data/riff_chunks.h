// A look at a RIFF/WAVE file's chunk layout before a sound library reads it: libsndfile 1.2 spins
// forever in its header reader on some damaged layouts (a LIST entry running past its chunk, a
// chunk without a text name, a chunk claiming more than the file holds), so a file with any of
// them is refused as damaged first. Files that are not RIFF are left to the library.
#pragma once

#include <filesystem>
#include <string>

namespace folio::scene_data {

// False, with `why`, for a RIFF file whose chunks are not well formed; only the data chunk may
// be cut short.
bool RiffChunksFit(const std::filesystem::path& file, std::string& why);

} // namespace folio::scene_data
