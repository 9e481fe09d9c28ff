// Audio sources, video players and cameras, headless: playback runs on engine time.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/controls.h"
#include "platform/engine/ref.h"
#include "platform/engine/renderers.h"
#include "platform/engine/type_registry.h"

#include <cstdint>
#include <memory>

namespace folio {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool playOnAwake = true;
    bool loop = false;
    float volume = 1; // 0..1, a gain on the clip's samples

    // Plays the clip from its start, ending what played before.
    void Play();
    void Stop() { playing = false; }
    bool IsPlaying() const;
    int PlayCount() const { return playCount; }
    // Engine time of the last Play: the mixer places the clip's first sample there.
    double StartedAt() const { return startedAt; }
    static void Register(TypeBuilder<AudioSource>& t);

protected:
    void OnEnable() override;
    void OnDisable() override { playing = false; }

private:
    bool playing = false;
    double startedAt = 0;
    int playCount = 0;
};

// A decoded picture of a video: RGBA8, rows top first; `serial` changes with every new picture.
// In the browser the picture stays in the page's <video> element `pageElement` (rgba null), and
// the renderer uploads it from there.
struct VideoFrame {
    int width = 0;
    int height = 0;
    const std::uint8_t* rgba = nullptr;
    std::uint64_t serial = 0;
    int pageElement = 0;
};

class VideoPlayer : public Component {
public:
    bool playOnAwake = true;
    bool isLooping = false;
    Ref<Image> targetImage;           // shows the video on a canvas
    Ref<MeshRenderer> targetRenderer; // or as that renderer's texture

    // The picture to show now; null before the first decoded one. The media backend sets it.
    const VideoFrame* Frame() const { return frame.rgba || frame.pageElement ? &frame : nullptr; }
    void SetFrame(const VideoFrame& f) { frame = f; }

    const std::shared_ptr<VideoClip>& Clip() const { return clip; }
    // A different clip starts its preparation again if the player was told to play.
    void SetClip(std::shared_ptr<VideoClip> c);
    void Play();
    void Stop();
    void Pause();
    // Prepared once the clip's preparation time has passed since it had a clip and was told to
    // play, whichever came last, and, for a clip read from a file, its first picture is decoded.
    bool IsPrepared() const;
    bool IsPlaying() const;
    bool IsPaused() const { return requested && paused; }
    // Seconds of the clip played so far (engine time since it started, less pauses; not wrapped
    // at a loop): the picture and sound backends show and sound this moment.
    double ClipTime() const;
    // Changes with every start, pause, resume, stop and new clip: a backend restarts its sound
    // then.
    uint64_t Generation() const { return generation; }
    // The media backend reports the first decoded picture of the current play.
    void MarkDecoded(double at);
    bool NeedsDecoding() const { return requested && clip && !clip->file.empty() && !decoded; }
    static void Register(TypeBuilder<VideoPlayer>& t);

protected:
    void OnEnable() override;
    void OnDisable() override { Stop(); }

private:
    double PlayStart() const;

    std::shared_ptr<VideoClip> clip;
    bool requested = false;
    bool paused = false;
    bool decoded = false;
    double preparingSince = 0;
    double decodedAt = 0;
    double pausedAt = 0;
    double pausedFor = 0;
    uint64_t generation = 0;
    VideoFrame frame;
};

class Camera : public Component {
public:
    bool isMain = false;
    float fieldOfView = 60;
    // The first enabled camera marked main on an active object, else the first enabled camera.
    // An object of a scene being loaded counts as active before its steps have run.
    static Camera* Main(World& world);
    static void Register(TypeBuilder<Camera>& t);
};

} // namespace folio
