// What scene data needs of media files: a sprite's pixel size, a clip's length.
#pragma once

#include <filesystem>
#include <string>

namespace folio::scene_data {

// PNG and JPEG by their headers; other image formats through the image decoder.
bool ProbeImageSize(const std::filesystem::path& file, int& width, int& height, std::string& why);
// Sound files (wav, ogg, flac, opus, mp3) are decoded through to count their frames, so a
// truncated or damaged one is caught at load; other containers give their audio track's duration.
bool ProbeAudioLength(const std::filesystem::path& file, double& seconds, std::string& why);
// Frame count over frame rate (else the stream's duration); the first picture must decode.
bool ProbeVideoLength(const std::filesystem::path& file, double& seconds, std::string& why);

} // namespace folio::scene_data
