// `--camera SRC`: frames from a video file, an image folder or a camera device go through the
// image tracker in phase 2, and its reports reach the image targets and printed buttons of the
// open scenes. With a file the frame time is the file's, so runs repeat exactly.
#pragma once

#include "platform/engine/ref.h"
#include "tracking/frame_source.h"
#include "tracking/tracker.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace folio {
class ArVirtualButton;
class GameObject;
class ImageTarget;
class Scene;
class World;
} // namespace folio

namespace folio::app {

class CameraFeed {
public:
    // A source that cannot be opened is kept as an initialisation error for the AR error handlers.
    // `realTime` (a window's run, not a fixed-dt one): a file keeps the tracker's detection time
    // budget, and new targets are built aside.
    CameraFeed(World& world, const std::string& source, tracking::TrackerSettings settings,
               bool realTime = false);
    // A source the host opened (the page's camera), or none, with `openError` saying why.
    CameraFeed(World& world, std::unique_ptr<tracking::FrameSource> source, std::string openError,
               tracking::TrackerSettings settings, bool realTime = false);
    void InputPhase();
    bool Opened() const { return source != nullptr; }
    // A target list is being built aside (see `realTime`); the first input phase after it is
    // ready swaps it in.
    bool TargetsBuilding() const {
        return building.valid() &&
               building.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }
    const std::string& OpenError() const { return openError; }
    // Every camera picture the tracker is given, as it is given (the renderer's background).
    std::function<void(const tracking::Frame&)> onPicture;
    // Set: a file of one picture is a still camera, given to the tracker again every frame
    // (called once, when the source turns out to be one, before the picture is shown again).
    std::function<void()> onStill;

private:
    struct Watched {
        Ref<ImageTarget> target;
        std::vector<Ref<ArVirtualButton>> buttons;
    };
    void ReportInitError();
    void RefreshTargets();
    bool SwapInTargets();
    void Apply(const std::vector<tracking::TargetReport>& reports);
    void LoseAll();

    World& world;
    std::string openError; // before `source`: opening it writes here
    std::unique_ptr<tracking::FrameSource> source;
    bool errorReported = false;
    tracking::Tracker tracker;
    // Set: the models of new targets are built on a thread of their own while frames go on, and
    // swapped in at the first frame after they are ready; the tracker keeps the targets it had
    // until then. Unset (a fixed-dt run), the swap is in the frame the scenes changed, so that
    // runs repeat exactly.
    bool buildTargetsAside;
    std::vector<Watched> watched;
    std::vector<const Scene*> scenesSeen;
    std::vector<const Scene*> scenesNow;
    std::vector<tracking::TargetEntry> entriesSet; // what the tracker was last given
    // A target list being built aside, with what it watches.
    std::future<tracking::TargetBuild> building;
    std::vector<Watched> watchedNext;
    std::vector<tracking::TargetEntry> entriesNext;
    tracking::Frame frame;
    double nextTime = 0;
    bool havePending = false;
    bool ended = false;
    bool still = false;
    int framesRead = 0;
    bool wasAllowed = true;
};

} // namespace folio::app
