// Clip lengths in the browser, which has no libsndfile or FFmpeg: MP4 video by its boxes; sound
// files by what the page's decoder made of them before the book started (length 0, unknown,
// for a file it was not given).
#include "media/page_clips.h"
#include "scene_data/media_probe.h"
#include "scene_data/mp4_probe.h"
#include "scene_data/riff_chunks.h"

namespace folio::scene_data {

bool ProbeAudioLength(const std::filesystem::path& file, double& seconds, std::string& why) {
    seconds = 0;
    if (!RiffChunksFit(file, why))
        return false;
    if (const media::PageClips::Clip* clip = media::DecodedByPage().Find(file.string())) {
        if (!clip->why.empty()) {
            why = clip->why;
            return false;
        }
        seconds = clip->seconds;
    }
    return true;
}

bool ProbeVideoLength(const std::filesystem::path& file, double& seconds, std::string& why) {
    int mp4 = ProbeMp4Video(file, seconds, why);
    if (mp4 != 0)
        return mp4 > 0;
    seconds = 0;
    return true;
}

} // namespace folio::scene_data
