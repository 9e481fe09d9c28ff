/*
 * Feeds camera pictures to the image tracker and passes its reports to the image targets and
 * printed buttons of the open scenes. Each InputPhase first brings the tracker's target list in
 * line with those scenes, then runs the frames that are due and applies the last result. Reports
 * are matched to components by index, so `watched` has to change together with the tracker's list.
 * When lists are built aside, the next pair waits in `watchedNext` and `entriesNext` until the
 * build is done.
 */
#include "app/camera_feed.h"

#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/media.h"
#include "platform/engine/world.h"

#include <algorithm>
#include <chrono>

namespace folio::app {
namespace {

// Goes depth first with a parent before its children; this order becomes the index that pairs a
// report with its target.
void CollectTargets(GameObject& o, std::vector<ImageTarget*>& out) {
    if (auto* t = o.GetComponent<ImageTarget>())
        out.push_back(t);
    for (auto& child : o.Children())
        CollectTargets(*child, out);
}

void CollectButtons(GameObject& o, std::vector<ArVirtualButton*>& out) {
    // Inactive buttons too: their page activates them once tracked.
    for (auto& c : o.Components())
        if (auto* b = dynamic_cast<ArVirtualButton*>(c.get()))
            out.push_back(b);
    // A child that is an image target itself is not entered, so its buttons are left to that
    // target and not reported twice.
    for (auto& child : o.Children())
        if (!child->GetComponent<ImageTarget>())
            CollectButtons(*child, out);
}

template <class F> void ForEachHandler(World& world, F&& f) {
    std::vector<ArInitErrorHandler*> handlers;
    for (auto& scene : world.Scenes())
        for (auto& root : scene->Roots())
            root->GetComponentsInChildren(handlers);
    // Handlers are called after the walk is over, so a callback that changes the scenes does not
    // disturb the loops above.
    for (auto* h : handlers)
        f(*h);
}

bool SameButtons(const tracking::ButtonEntry& a, const tracking::ButtonEntry& b) {
    return a.name == b.name && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Order counts: the same targets in another order are a different list, because reports are
// matched by index.
bool SameTargets(const std::vector<tracking::TargetEntry>& a,
                 const std::vector<tracking::TargetEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.name == y.name && x.image == y.image && x.width == y.width &&
               std::equal(x.buttons.begin(), x.buttons.end(), y.buttons.begin(), y.buttons.end(),
                          SameButtons);
    });
}

} // namespace

// A file is tracked frame by frame whatever the clock says: no detection time budget, so that a
// fixed-dt run repeats exactly on a busy machine too. In real time a frame keeps the budget.
static tracking::TrackerSettings ForSource(tracking::TrackerSettings settings,
                                           const tracking::FrameSource* source, bool realTime) {
    if (source && !source->IsLive() && !realTime)
        settings.detectBudgetMs = 0;
    return settings;
}

// `source` is declared before `tracker`, so it is already open when ForSource asks whether it is
// live.
CameraFeed::CameraFeed(World& w, const std::string& src, tracking::TrackerSettings settings,
                       bool realTime)
    : world(w), source(tracking::FrameSource::Open(src, openError)),
      tracker(ForSource(std::move(settings), source.get(), realTime)), buildTargetsAside(realTime) {
    if (!source && openError.empty())
        openError = "cannot open " + src;
}

CameraFeed::CameraFeed(World& w, std::unique_ptr<tracking::FrameSource> s, std::string error,
                       tracking::TrackerSettings settings, bool realTime)
    : world(w), openError(std::move(error)), source(std::move(s)),
      tracker(ForSource(std::move(settings), source.get(), realTime)), buildTargetsAside(realTime) {
}

// Runs once per feed, at the first input phase without a source. The log gets the message when no
// open scene has a handler.
void CameraFeed::ReportInitError() {
    if (errorReported)
        return;
    bool any = false;
    ForEachHandler(world, [&](ArInitErrorHandler& h) {
        h.ReportError(openError);
        any = true;
    });
    if (!any)
        world.Log().Write("AR initialisation error: " + openError);
    errorReported = true;
}

// False while a list built aside is not ready yet.
bool CameraFeed::SwapInTargets() {
    // No build is under way; get() below also empties the future, so a finished list is swapped in
    // once.
    if (!building.valid())
        return true;
    if (building.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    std::string error;
    if (!tracker.SetTargets(building.get(), error))
        world.Log().Write("Tracker: " + error);
    watched = std::move(watchedNext);
    entriesSet = std::move(entriesNext);
    return true;
}

void CameraFeed::RefreshTargets() {
    // While a build runs, scene changes are not looked at. `scenesSeen` stays as it was, so they
    // are noticed once the build has been swapped in.
    if (!SwapInTargets())
        return;
    scenesNow.clear(); // kept between frames: a steady frame allocates nothing
    for (auto& s : world.Scenes())
        scenesNow.push_back(s.get());
    if (scenesNow == scenesSeen)
        return;
    scenesSeen = scenesNow;
    std::vector<ImageTarget*> targets;
    for (auto& scene : world.Scenes())
        for (auto& root : scene->Roots())
            CollectTargets(*root, targets);
    std::vector<Watched> now;
    std::vector<tracking::TargetEntry> entries;
    for (ImageTarget* t : targets) {
        // A target without an image file goes into neither list, which keeps `entries` and `now`
        // at equal indices.
        if (!t->image || t->image->file.empty())
            continue;
        tracking::TargetEntry entry;
        entry.name = t->targetName.empty() ? t->Object().Name() : t->targetName;
        entry.image = t->image->file;
        entry.width = t->width;
        Watched w{t, {}};
        std::vector<ArVirtualButton*> buttons;
        CollectButtons(t->Object(), buttons);
        for (ArVirtualButton* b : buttons) {
            const auto& a = b->area;
            // An area needs exactly four numbers, taken as x0, y0, x1, y1. Other buttons are left
            // out of both button lists, so the indices still agree.
            if (a.size() != 4)
                continue;
            entry.buttons.push_back({b->buttonName, a[0], a[1], a[2], a[3]});
            w.buttons.push_back(b);
        }
        entries.push_back(std::move(entry));
        now.push_back(std::move(w));
    }
    // A scene that joins or replaces another without changing what is watched keeps every track:
    // a cover in view through a load is not lost and found again.
    if (SameTargets(entries, entriesSet)) {
        // The tracker's list stays, but the components may be new objects from the new scene, so
        // the references are replaced.
        watched = std::move(now);
        return;
    }
    if (!buildTargetsAside) {
        watched = std::move(now);
        entriesSet = entries;
        std::string error;
        if (!tracker.SetTargets(std::move(entries), error))
            world.Log().Write("Tracker: " + error);
        return;
    }
    watchedNext = std::move(now);
    entriesNext = entries;
    // StartTargets runs here on the calling thread, as part of making the lambda; only Build runs
    // on the other one. The tracker itself is not touched until SwapInTargets.
    building = std::async(std::launch::async,
                          [build = tracker.StartTargets(std::move(entries))]() mutable {
                              build.Build();
                              return std::move(build);
                          });
}

void CameraFeed::LoseAll() {
    tracker.Reset();
    for (auto& w : watched)
        if (ImageTarget* t = w.target.Get()) {
            t->SetPose(std::nullopt);
            t->SetTracked(false);
        }
}

void CameraFeed::InputPhase() {
    if (!source) {
        ReportInitError();
        return;
    }
    RefreshTargets();
    bool allowed = ArCamera::ReportsAllowed(world);
    // Reset happens once, on the change from allowed to not allowed. Poses already given to the
    // targets are not cleared here.
    if (!allowed && wasAllowed)
        tracker.Reset();
    wasAllowed = allowed;
    if (ended)
        return;
    // Every frame of the source up to this world time goes through the tracker, in order.
    const std::vector<tracking::TargetReport>* last = nullptr;
    if (still) {
        // The one picture is tracked again at each input phase, with the world's clock as its
        // time.
        if (allowed)
            Apply(tracker.ProcessFrame(frame, world.Time()));
        return;
    }
    // With file frames at 0.033, 0.067 and 0.1 s and a world time of 0.08, the first two are
    // tracked and the third stays pending in `frame` until the clock reaches it. Only the last
    // report is applied.
    for (;;) {
        if (!havePending) {
            if (!source->Ready())
                break;
            if (!source->Next(frame, nextTime)) {
                // The source ended after a single picture. `frame` is used again from here on,
                // which relies on the failed Next having left it unchanged.
                if (framesRead == 1 && onStill && !source->IsLive()) {
                    still = true;
                    onStill();
                    if (onPicture)
                        onPicture(frame);
                    break;
                }
                ended = true;
                LoseAll();
                world.SetTrackedCamera(std::nullopt);
                return;
            }
            ++framesRead;
            havePending = true;
            // A live frame takes the current world time, so it is due at once and does not stay
            // pending.
            if (source->IsLive())
                nextTime = world.Time();
        }
        // The small tolerance lets a frame whose time equals the world's but for rounding count as
        // due.
        if (nextTime > world.Time() + 1e-9)
            break;
        havePending = false;
        // Comes before the `allowed` test, so the background keeps moving while reports are not
        // allowed.
        if (onPicture)
            onPicture(frame);
        if (allowed)
            last = &tracker.ProcessFrame(frame, nextTime);
    }
    if (last)
        Apply(*last);
}

void CameraFeed::Apply(const std::vector<tracking::TargetReport>& reports) {
    world.SetTrackedCamera(tracker.Camera());
    for (size_t i = 0; i < reports.size() && i < watched.size(); ++i) {
        const auto& r = reports[i];
        ImageTarget* target = watched[i].target.Get();
        // The component may be gone since the list was made; its slot is skipped and the later
        // indices still fit.
        if (!target)
            continue;
        if (r.tracked) {
            // Camera space and the target's axes are the same on both sides; only the types differ.
            target->SetPose(TargetPose{
                {r.pose.position[0], r.pose.position[1], r.pose.position[2]},
                {r.pose.rotation[0], r.pose.rotation[1], r.pose.rotation[2], r.pose.rotation[3]}});
        } else {
            target->SetPose(std::nullopt);
        }
        // Set after the pose, so the pose is already current when the tracked flag changes.
        target->SetTracked(r.tracked);
        for (size_t b = 0; b < watched[i].buttons.size() && b < r.buttonsPressed.size(); ++b)
            if (ArVirtualButton* button = watched[i].buttons[b].Get())
                button->Report(r.buttonsPressed[b]);
    }
}

} // namespace folio::app
