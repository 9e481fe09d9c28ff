/*
 * Looks up decoded clips by file and track, decoding on a miss. Get either decodes in place or
 * starts a task and polls it on later calls; both ways end in Keep, which stores the result and
 * reports a failure.
 */
#include "media/clip_cache.h"

#include "media/audio_decoder.h"

#include <chrono>

namespace folio::media {

// Touches no member but `rate`, so it can run on a worker beside Get.
ClipCache::Result ClipCache::Decode(const Key& key) const {
    auto pcm = std::make_shared<Pcm>();
    Result r;
    bool ok = key.second == Track::OfVideo ? DecodeAvAudio(key.first, rate, *pcm, r.why)
                                           : DecodeAudioFile(key.first, rate, *pcm, r.why);
    if (ok)
        r.pcm = std::move(pcm);
    return r;
}

std::shared_ptr<const Pcm> ClipCache::Keep(const Key& key, Result r) {
    bool silentVideo = key.second == Track::OfVideo && r.why.rfind("no audio", 0) == 0;
    if (!r.pcm && onError && !silentVideo)
        onError(key.first, r.why);
    // A null is stored too, so a failed file is neither decoded nor reported again.
    return clips[key] = std::move(r.pcm);
}

std::shared_ptr<const Pcm> ClipCache::Get(const std::string& file, Track track) {
    Key key(file, track);
    if (auto it = clips.find(key); it != clips.end())
        return it->second;
    if (mode == Mode::Now)
        return Keep(key, Decode(key));
    auto it = decoding.find(key);
    if (it == decoding.end()) {
        // The key is copied because the task outlives this call.
        decoding.emplace(key, std::async(std::launch::async, [this, key] { return Decode(key); }));
        return nullptr;
    }
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return nullptr;
    Result r = it->second.get();
    decoding.erase(it);
    return Keep(key, std::move(r));
}

} // namespace folio::media
