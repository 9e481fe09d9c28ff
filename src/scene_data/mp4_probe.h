// A video clip's length from the boxes of an MP4 file, without loading a decoder.
#pragma once

#include <filesystem>
#include <string>

namespace folio::scene_data {

// 1 with `seconds` (the video track's sample times over its time scale) when the file is an MP4
// whose video track is complete: every sample lies inside the file. 0 when it is not an MP4 with
// a video codec this knows (someone else must look). -1 with `why` when it is one but damaged.
int ProbeMp4Video(const std::filesystem::path& file, double& seconds, std::string& why);

} // namespace folio::scene_data
