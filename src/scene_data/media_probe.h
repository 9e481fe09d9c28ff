// What scene data needs of media files: a sprite's pixel size, a clip's length. Only headers are
// read where the format allows it.
#pragma once

#include <filesystem>
#include <string>

namespace folio::scene_data {

// PNG and JPEG by their headers; other image formats through the image decoder.
bool ProbeImageSize(const std::filesystem::path& file, int& width, int& height, std::string& why);
// RIFF/WAVE: data bytes over the byte rate.
bool ProbeWavLength(const std::filesystem::path& file, double& seconds, std::string& why);
// Frame count over frame rate, as the video decoder reports them.
bool ProbeVideoLength(const std::filesystem::path& file, double& seconds, std::string& why);

} // namespace folio::scene_data
