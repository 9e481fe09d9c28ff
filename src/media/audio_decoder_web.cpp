// Clips in the browser: the page decodes every sound (and every film's sound track) with the
// browser's decoder before the book starts, at the mixer's rate; here they are only handed over.
#include "media/audio_decoder.h"
#include "media/page_clips.h"

namespace folio::media {

namespace {

bool FromPage(const std::string& file, int rate, Pcm& out, std::string& why) {
    PageClips::Clip* clip = DecodedByPage().Find(file);
    if (!clip) {
        why = "not decoded by the page";
        return false;
    }
    if (!clip->why.empty()) {
        why = clip->why;
        return false;
    }
    if (clip->pcm.rate != rate) {
        why = "decoded at " + std::to_string(clip->pcm.rate) + " Hz, the mixer runs at " +
              std::to_string(rate) + " Hz";
        return false;
    }
    if (clip->pcm.samples.empty()) {
        why = "no audio in it";
        return false;
    }
    // One mixer per page: the samples move rather than stay twice in the page's memory.
    out = std::move(clip->pcm);
    clip->pcm.rate = rate;
    return true;
}

} // namespace

bool DecodeAudioFile(const std::string& file, int rate, Pcm& out, std::string& why) {
    return FromPage(file, rate, out, why);
}

bool DecodeAvAudio(const std::string& file, int rate, Pcm& out, std::string& why) {
    return FromPage(file, rate, out, why);
}

} // namespace folio::media
