// Sound the page decoded for the browser runtime (the browser's own decodeAudioData), by file:
// what libsndfile and libavcodec give the desktop. Header-only, so that the book reader's clip
// lengths and the mixer's clips read the one store without a library between them.
#pragma once

#include "media/pcm.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace folio::media {

class PageClips {
public:
    struct Clip {
        Pcm pcm; // emptied once the mixer took it
        double seconds = 0;
        std::string why; // set when the page could not decode the file
    };

    void Keep(const std::string& file, Pcm pcm) {
        Clip& c = clips[Key(file)];
        c.seconds = pcm.Seconds();
        c.pcm = std::move(pcm);
        c.why.clear();
    }
    void Fail(const std::string& file, std::string why) {
        clips[Key(file)] = Clip{{}, 0, std::move(why)};
    }
    Clip* Find(const std::string& file) {
        auto it = clips.find(Key(file));
        return it == clips.end() ? nullptr : &it->second;
    }

private:
    static std::string Key(const std::string& file) {
        return std::filesystem::path(file).lexically_normal().string();
    }
    std::map<std::string, Clip> clips;
};

inline PageClips& DecodedByPage() {
    static PageClips clips;
    return clips;
}

} // namespace folio::media
