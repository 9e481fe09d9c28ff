/*
 * Keeps one page element per playing film in step with the book. Calls from the page only note a
 * picture or a failure in the Player record; the next Sync carries the note to the VideoPlayer,
 * opens or closes elements and sends each its clip time. Element ids are not reused, so a late
 * call for a closed element finds no record and is dropped.
 */
#include "media/component_key.h"
#include "media/page_video.h"
#include "platform/engine/media.h"
#include "platform/engine/world.h"

#include <algorithm>
#include <emscripten.h>

namespace folio::media {

namespace {

// The page's side (site/folio-video.js, as Module.folioVideo); without it films stay unprepared.
// clang-format off
EM_JS(void, PageVideoOpen, (int id, const char* file), {
    if (Module["folioVideo"]) Module["folioVideo"].Open(id, UTF8ToString(file));
});
EM_JS(void, PageVideoShow, (int id, double clipTime, int playing, int loop), {
    if (Module["folioVideo"]) Module["folioVideo"].Show(id, clipTime, playing != 0, loop != 0);
});
EM_JS(void, PageVideoClose, (int id), {
    if (Module["folioVideo"]) Module["folioVideo"].Close(id);
});
// clang-format on

} // namespace

PageVideo& PageVideo::Instance() {
    static PageVideo video;
    return video;
}

// Id 0 marks a record without an element, so it must match none.
PageVideo::Player* PageVideo::ById(int id) {
    for (auto& p : players)
        if (p.id == id && id != 0)
            return &p;
    return nullptr;
}

// Adding a record may move the others: a reference from here holds only until the next call.
PageVideo::Player& PageVideo::StateOf(uint64_t key) {
    for (auto& p : players)
        if (p.key == key)
            return p;
    players.emplace_back();
    players.back().key = key;
    return players.back();
}

void PageVideo::Sync(World& world) {
    const TypeInfo* info = TypeSlot<VideoPlayer>::info;
    if (!info)
        return;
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
    // Also reaches players that live on but lost their clip, since the loop above skips them
    // unseen. Close comes before the erase because the record holds the id the page needs.
    for (auto& s : players)
        if (!s.seen)
            Close(s);
    std::erase_if(players, [](const Player& s) { return !s.seen; });
}

void PageVideo::Update(VideoPlayer& p, Player& s, double now) {
    // A new record has an empty file, so its first update passes here too.
    if (s.file != p.Clip()->file) {
        p.SetFrame({});
        Close(s);
        s.file = p.Clip()->file;
        s.failed = false;
        s.marked = false;
    }
    if (p.NeedsDecoding()) {
        if (s.marked) { // stopped and started again since the last sync
            p.SetFrame({});
            Close(s);
            s.marked = false;
            s.failed = false;
        }
    } else if (!p.IsPrepared()) {
        Close(s); // not asked to play
        s.marked = false;
        return;
    }
    // Without this a failed film, whose id is 0 again, would open a new element on every sync.
    if (s.failed)
        return;
    if (!s.failure.empty()) {
        // Report comes first, as Close clears the failure text.
        Report(s.file, s.failure);
        Close(s);
        s.failed = true;
        return;
    }
    if (!s.id) {
        s.id = ++nextId;
        PageVideoOpen(s.id, s.file.c_str());
    }
    // Until it is prepared the element waits on the clip's first picture.
    bool preparing = p.NeedsDecoding();
    PageVideoShow(s.id, preparing ? 0 : p.ClipTime(), !preparing && p.IsPlaying() && !p.IsPaused(),
                  p.isLooping);
    if (!s.fresh)
        return;
    s.fresh = false;
    // The serial is shared by all films and rises with each picture, so no two frames carry the
    // same one.
    p.SetFrame({s.width, s.height, nullptr, ++serial, s.id});
    // Once per play, and after SetFrame, so the player already has its picture when it is marked.
    if (!s.marked) {
        p.MarkDecoded(now);
        s.marked = true;
    }
}

void PageVideo::Close(Player& s) {
    if (s.id)
        PageVideoClose(s.id);
    s.id = 0;
    s.fresh = false;
    s.failure.clear();
}

// Several pictures between two syncs merge into one, with the latest size.
void PageVideo::NewPicture(int id, int width, int height) {
    Player* s = ById(id);
    if (!s || width <= 0 || height <= 0)
        return;
    s->width = width;
    s->height = height;
    s->fresh = true;
}

void PageVideo::Failed(int id, const std::string& why) {
    // An empty text means no failure to Update, so a missing reason is replaced.
    if (Player* s = ById(id))
        s->failure = why.empty() ? "the browser cannot play it" : why;
}

void PageVideo::Report(const std::string& file, const std::string& why) {
    if (std::find(reported.begin(), reported.end(), file) != reported.end())
        return;
    reported.push_back(file);
    if (onError)
        onError(file + ": " + why);
}

} // namespace folio::media

extern "C" {

// Element `id` shows a new picture of w×h: the book draws it after its next frame.
EMSCRIPTEN_KEEPALIVE void folio_video_frame(int id, int width, int height) {
    folio::media::PageVideo::Instance().NewPicture(id, width, height);
}

EMSCRIPTEN_KEEPALIVE void folio_video_failed(int id, const char* why) {
    folio::media::PageVideo::Instance().Failed(id, why ? why : "");
}

} // extern "C"
