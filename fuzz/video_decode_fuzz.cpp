// Any bytes as a book's video, read the way the player reads it: open, a few pictures converted
// to RGBA, back to the start, and one picture again.
#include "fuzz_support.h"
#include "media/video_decoder.h"

namespace {
constexpr int kPictures = 8; // enough to pass the first key frame and a few predicted ones
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "video.mp4";
    folio::fuzz::WriteBytes(file, data, size);
    folio::media::VideoDecoder decoder;
    folio::media::VideoPicture picture;
    std::string why;
    if (decoder.Open(file.string(), why)) {
        for (int i = 0; i < kPictures && decoder.Next(picture, why); ++i) {
        }
        if (decoder.Rewind())
            decoder.Next(picture, why);
    }
    return 0;
}
