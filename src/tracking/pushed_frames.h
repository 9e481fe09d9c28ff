// Pictures a host pushes in (the browser's camera, drawn into a buffer by the page), handed to
// the tracker as frames: the host fills Buffer(w, h) with RGBA and commits it with its time.
// Only the newest committed picture is kept: a tracker that falls behind skips pictures rather
// than lagging the camera.
#pragma once

#include "tracking/frame.h"
#include "tracking/frame_source.h"

#include <cstdint>
#include <vector>

namespace folio::tracking {

class PushedFrames {
public:
    // Room for a w×h RGBA picture; the same memory while the size stays.
    std::uint8_t* Buffer(int width, int height);
    // The buffer holds a picture taken at `time` (seconds). False when the size differs from the
    // buffer's.
    bool Commit(int width, int height, double time);
    bool HasPicture() const { return pending; }
    // The newest committed picture in gray, what the tracker reads; its colours stay in Rgba()
    // until the host writes the buffer again.
    bool Take(Frame& frame, double& time);
    const std::uint8_t* Rgba() const { return rgba.data(); }

private:
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    double committedTime = 0;
    bool pending = false;
};

// A live source reading what is pushed into `frames` (which must outlive it); never at its end,
// only not ready while nothing new was pushed.
class PushedFrameSource : public FrameSource {
public:
    explicit PushedFrameSource(PushedFrames& frames) : frames(frames) {}
    bool Ready() const override { return frames.HasPicture(); }
    bool Next(Frame& frame, double& time) override { return frames.Take(frame, time); }
    bool IsLive() const override { return true; }

private:
    PushedFrames& frames;
};

// The one camera of the page the runtime runs in.
PushedFrames& PageCamera();

} // namespace folio::tracking
