// Clip lengths in the browser, which has no libsndfile or FFmpeg yet: MP4 video by its boxes;
// sound files only checked for a damaged RIFF layout, their length left at 0 (unknown) until the
// browser's own decoder plays them.
#include "scene_data/media_probe.h"
#include "scene_data/mp4_probe.h"
#include "scene_data/riff_chunks.h"

namespace folio::scene_data {

bool ProbeAudioLength(const std::filesystem::path& file, double& seconds, std::string& why) {
    seconds = 0;
    return RiffChunksFit(file, why);
}

bool ProbeVideoLength(const std::filesystem::path& file, double& seconds, std::string& why) {
    int mp4 = ProbeMp4Video(file, seconds, why);
    if (mp4 != 0)
        return mp4 > 0;
    seconds = 0;
    return true;
}

} // namespace folio::scene_data
