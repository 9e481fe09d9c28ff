/*
 * Derives the playback state of sounds and videos from stored times and the world's clock, with no
 * per-frame update, and picks the camera to use. Play, Pause and Stop record times and flags, and
 * the queries compare these with the current time when asked. A video clip read from a file also
 * waits for MarkDecoded before it counts as prepared.
 */
#include "platform/engine/media.h"

#include "platform/engine/world.h"

#include <algorithm>

namespace folio {

// Without a clip the source stays silent, yet startedAt still moves and playCount still rises.
void AudioSource::Play() {
    playing = clip != nullptr;
    startedAt = GetWorld().Time();
    ++playCount;
}

bool AudioSource::IsPlaying() const {
    if (!playing || !clip || !IsActiveAndEnabled())
        return false;
    if (loop)
        return true;
    // The small slack lets a clip end on time when the clock falls a rounding error short: 2
    // seconds started at 3 are over at 5.
    return GetWorld().Time() < startedAt + clip->length - 1e-9;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip)
        Play();
}

void AudioSource::Register(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("loop", &AudioSource::loop);
    t.Field("volume", &AudioSource::volume);
    t.Property("isPlaying", [](const AudioSource& a) { return a.IsPlaying(); });
    t.Property("playCount", [](const AudioSource& a) { return a.PlayCount(); });
    t.Method<&AudioSource::Play>("Play");
    t.Method<&AudioSource::Stop>("Stop");
}

void VideoPlayer::SetClip(std::shared_ptr<VideoClip> c) {
    // Setting the same clip again must not restart it. A different one resets timing and picture
    // but leaves requested and paused as they are.
    if (c == clip)
        return;
    clip = std::move(c);
    preparingSince = GetWorld().Time();
    pausedFor = 0;
    decoded = false;
    frame = {};
    ++generation;
}

void VideoPlayer::Play() {
    double now = GetWorld().Time();
    if (!requested) {
        preparingSince = now;
        pausedFor = 0;
        decoded = false;
        requested = true;
        ++generation;
    } else if (paused) {
        // Only paused time after the play start counts. For a clip without a file that needs 2
        // seconds from time 0, a pause at 1 and a resume at 5 add 5 - 2 = 3, so ClipTime continues
        // from 0.
        pausedFor += std::max(0.0, now - std::max(pausedAt, PlayStart()));
        ++generation;
    }
    paused = false;
}

void VideoPlayer::Stop() {
    if (requested)
        ++generation;
    requested = false;
    paused = false;
    decoded = false;
    frame = {};
}

void VideoPlayer::Pause() {
    if (!requested || paused)
        return;
    paused = true;
    pausedAt = GetWorld().Time();
    ++generation;
}

void VideoPlayer::MarkDecoded(double at) {
    // Only the first report of a play counts; a later one would move decodedAt and make the clip
    // time jump back.
    if (decoded || !requested)
        return;
    decoded = true;
    decodedAt = at;
}

double VideoPlayer::PlayStart() const {
    double start = preparingSince + (clip ? clip->prepareTime : 0);
    return clip && !clip->file.empty() ? std::max(start, decodedAt) : start;
}

bool VideoPlayer::IsPrepared() const {
    if (!requested || !clip || NeedsDecoding())
        return false;
    return GetWorld().Time() >= preparingSince + clip->prepareTime - 1e-9;
}

double VideoPlayer::ClipTime() const {
    if (!IsPrepared())
        return 0;
    // While paused, time stands still at the pause, or at the play start if the pause came before
    // it.
    double now = paused ? std::max(pausedAt, PlayStart()) : GetWorld().Time();
    return std::max(0.0, now - PlayStart() - pausedFor);
}

bool VideoPlayer::IsPlaying() const {
    if (!IsPrepared() || paused || !IsActiveAndEnabled())
        return false;
    return isLooping || ClipTime() < clip->length - 1e-9;
}

void VideoPlayer::OnEnable() {
    if (playOnAwake)
        Play();
}

void VideoPlayer::Register(TypeBuilder<VideoPlayer>& t) {
    t.Property(
        "clip", [](const VideoPlayer& v) { return v.Clip(); },
        [](VideoPlayer& v, const std::shared_ptr<VideoClip>& c) { v.SetClip(c); });
    t.Field("playOnAwake", &VideoPlayer::playOnAwake);
    t.Field("isLooping", &VideoPlayer::isLooping);
    t.Field("targetImage", &VideoPlayer::targetImage);
    t.Field("targetRenderer", &VideoPlayer::targetRenderer);
    t.Property("isPrepared", [](const VideoPlayer& v) { return v.IsPrepared(); });
    t.Property("isPlaying", [](const VideoPlayer& v) { return v.IsPlaying(); });
    t.Property("time", [](const VideoPlayer& v) { return v.ClipTime(); });
    t.Method<&VideoPlayer::Play>("Play");
    t.Method<&VideoPlayer::Stop>("Stop");
    t.Method<&VideoPlayer::Pause>("Pause");
}

static Camera* FindCamera(GameObject& o, bool mainOnly) {
    // An inactive object rules out its whole subtree.
    if (!o.ActiveInHierarchy())
        return nullptr;
    for (auto& c : o.Components())
        if (auto* cam = dynamic_cast<Camera*>(c.get());
            cam && cam->Enabled() && (!mainOnly || cam->isMain))
            return cam;
    for (auto& child : o.Children())
        if (auto* cam = FindCamera(*child, mainOnly))
            return cam;
    return nullptr;
}

Camera* Camera::Main(World& world) {
    // The first pass covers all scenes, so a camera marked main in the last scene still wins over
    // an unmarked one in the first.
    for (bool mainOnly : {true, false})
        for (auto& scene : world.Scenes())
            for (auto& root : scene->Roots())
                if (auto* cam = FindCamera(*root, mainOnly))
                    return cam;
    return nullptr;
}

void Camera::Register(TypeBuilder<Camera>& t) {
    t.Field("main", &Camera::isMain);
    t.Field("fieldOfView", &Camera::fieldOfView);
}

} // namespace folio
