// Where frames come from: a video file, a folder of images, a single image, or a camera device.
// Files give their own frame times (repeatable runs); a camera's times are measured.
#pragma once

#include "tracking/frame.h"

#include <memory>
#include <string>

namespace folio::tracking {

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // `source`: "/dev/videoN" or a bare number for a camera, a folder of images (taken in name
    // order at `folderFps`), an image file, or a video file. Null with `error` set when it
    // cannot be opened.
    static std::unique_ptr<FrameSource> Open(const std::string& source, std::string& error,
                                             double folderFps = 30);

    // False while a pushed source has no new frame yet: not the end, only nothing to read now.
    virtual bool Ready() const { return true; }
    // The next frame (BGR, or BGRA from a pushed source) and its time in seconds; false at the
    // end or on a read failure.
    virtual bool Next(Frame& frame, double& time) = 0;
    // True for a camera: frames arrive in real time.
    virtual bool IsLive() const = 0;
    // Frames in the source when known, else -1.
    virtual int FrameCount() const { return -1; }
};

} // namespace folio::tracking
