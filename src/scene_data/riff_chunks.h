// A look at a RIFF/WAVE file's chunk layout before a sound library reads it: libsndfile 1.2 spins
// forever in its header reader on a LIST chunk whose entries run past the chunk, so such a file
// is refused as damaged first. Other files are left to the library.
#pragma once

#include <filesystem>
#include <string>

namespace folio::scene_data {

// False, with `why`, for a RIFF file whose LIST chunks hold entries that do not fit in them.
bool RiffChunksFit(const std::filesystem::path& file, std::string& why);

} // namespace folio::scene_data
