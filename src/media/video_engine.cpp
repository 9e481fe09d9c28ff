/*
 * Keeps one Player record per live VideoPlayer and brings it up to date at each Sync. Update opens
 * or drops the record's stream as the clip and the player's state require, asks it for the picture
 * at the clip time and hands that to the player. The frame points into the stream's own buffer, so
 * the order of clearing frames and resetting streams matters.
 */
#include "media/video_engine.h"

#include "media/component_key.h"
#include "platform/engine/media.h"
#include "platform/engine/world.h"

#include <algorithm>
#include <cmath>

namespace folio::media {

// The reference holds until the next call: adding a record may move the vector's elements.
VideoEngine::Player& VideoEngine::StateOf(uint64_t key) {
    for (auto& p : players)
        if (p.key == key)
            return p;
    players.emplace_back();
    players.back().key = key;
    return players.back();
}

void VideoEngine::Sync(World& world) {
    const TypeInfo* info = TypeSlot<VideoPlayer>::info;
    if (!info)
        return;
    // Mark and sweep: records that no live player with a clip file claims in this pass are erased
    // at the end, along with their streams.
    for (auto& s : players)
        s.seen = false;
    for (Component* c : world.Live(*info)) {
        auto* p = static_cast<VideoPlayer*>(c);
        if (!p->Clip() || p->Clip()->file.empty())
            continue;
        Player& s = StateOf(ComponentKey(*p));
        s.seen = true;
        Update(*p, s, world.Time());
    }
    // A player that left the live list was stopped on its way out (its frame cleared).
    std::erase_if(players, [](const Player& s) { return !s.seen; });
}

void VideoEngine::Update(VideoPlayer& p, Player& s, double now) {
    if (s.file != p.Clip()->file) {
        p.SetFrame({}); // the picture lives in the stream about to go
        s.stream.reset();
        s.file = p.Clip()->file;
        s.failed = false;
    }
    if (p.NeedsDecoding()) {
        if (s.marked) { // stopped and started again since the last sync
            p.SetFrame({});
            s.stream.reset();
            s.marked = false;
            s.failed = false;
        }
    } else if (!p.IsPrepared()) {
        s.stream.reset(); // not asked to play
        s.marked = false;
        return;
    }
    if (!s.stream && !s.failed && !Open(p, s))
        return;
    if (!s.stream)
        return;
    s.stream->SetLoop(p.isLooping);
    uint64_t index = 0;
    // While the first picture is still awaited the stream is asked for time 0; the clip time
    // counts once decoding has been reported.
    const VideoPicture* picture = s.stream->At(p.NeedsDecoding() ? 0 : p.ClipTime(), index);
    // Asked before the null check, so a stream that breaks before its first picture is still
    // reported.
    if (std::string why = s.stream->Error(); !why.empty())
        Report(p.Clip()->file, why);
    if (!picture)
        return;
    // Stream indices begin at 1 and Open sets shownIndex to 0, so the first picture of a new
    // stream counts as new. An unchanged picture is not handed over again.
    if (index != s.shownIndex) {
        s.shownIndex = index;
        p.SetFrame({picture->width, picture->height, picture->rgba.data(), ++serial});
    }
    if (!s.marked) {
        p.MarkDecoded(now);
        s.marked = true;
    }
}

bool VideoEngine::Open(VideoPlayer& p, Player& s) {
    s.stream = std::make_unique<VideoStream>(p.Clip()->file, p.Clip()->length, p.isLooping, mode);
    s.shownIndex = 0;
    std::string why;
    if (s.stream->Start(why))
        return true;
    s.stream.reset();
    // Without this flag a broken file would be opened again at each sync.
    s.failed = true;
    Report(p.Clip()->file, why);
    return false;
}

void VideoEngine::Report(const std::string& file, const std::string& why) {
    if (std::find(reported.begin(), reported.end(), file) != reported.end())
        return;
    reported.push_back(file);
    if (onError)
        onError(file + ": " + why);
}

} // namespace folio::media
