#include "media/clip_cache.h"

#include "media/audio_decoder.h"

namespace folio::media {

std::shared_ptr<const Pcm> ClipCache::Get(const std::string& file, Track track) {
    auto key = std::make_pair(file, track);
    if (auto it = clips.find(key); it != clips.end())
        return it->second;
    auto pcm = std::make_shared<Pcm>();
    std::string why;
    std::shared_ptr<const Pcm> result;
    bool ok = track == Track::OfVideo ? DecodeAvAudio(file, rate, *pcm, why)
                                      : DecodeAudioFile(file, rate, *pcm, why);
    if (ok)
        result = std::move(pcm);
    else if (onError && !(track == Track::OfVideo && why.rfind("no audio", 0) == 0))
        onError(file, why);
    clips[key] = result;
    return result;
}

} // namespace folio::media
