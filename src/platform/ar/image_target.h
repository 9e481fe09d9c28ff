// AR side of the platform: image targets, their relays, printed virtual buttons and the camera.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/math.h"
#include "platform/engine/type_registry.h"

#include <memory>
#include <optional>
#include <string>

namespace folio {

// Where a tracked image is seen: its centre and axes in camera space (metres; the camera looks
// along +Z with +Y up). The image's own +X runs to its right, +Z toward its top edge, +Y out of it.
struct TargetPose {
    Vector3 position;
    Quaternion rotation;
};

// Makes its object a tracked image target. The tracking feed sets its status and, when it knows
// it, the pose.
class ImageTarget : public Component {
public:
    std::string targetName;
    std::shared_ptr<Sprite> image;
    float width = 1; // printed width, in metres

    bool IsTracked() const { return tracked; }
    // A report is made only when the status changes. Returns whether it changed.
    bool SetTracked(bool value);
    // The latest pose reported with the tracking status; none means the default view (centred,
    // facing the camera, half the view's width wide), which only the drawing side can compute.
    const std::optional<TargetPose>& Pose() const { return pose; }
    void SetPose(std::optional<TargetPose> p) { pose = p; }
    static void Register(TypeBuilder<ImageTarget>& t);

private:
    void ReleaseButtons(GameObject& o);

    bool tracked = false;
    std::optional<TargetPose> pose;
};

// Shows and hides what is below a target, then raises found or lost.
class TargetEventRelay : public Component {
public:
    BoundEvent<> OnTargetFound;
    BoundEvent<> OnTargetLost;

    void ReportFound();
    void ReportLost();
    static void Register(TypeBuilder<TargetEventRelay>& t);

protected:
    void OnFirstFrame() override;

private:
    // Renderers, colliders and canvases of the target and everything below it, active or not.
    void SwitchContent(bool on);
};

// Stays on objects that only the tracked page should show; the page player strips it from copies.
class HideInPlay : public Component {
public:
    static void Register(TypeBuilder<HideInPlay>&) {}
};

// The AR camera: while it is off no tracking report is made and tracked targets are lost.
class ArCamera : public Component {
public:
    static void Register(TypeBuilder<ArCamera>&) {}
    // Whether reports may be made: no AR camera in the world at all, or one that is on.
    static bool ReportsAllowed(World& world);

protected:
    void OnDisable() override;
};

// Shows the AR engine's start-up errors (in the debug log, headless).
class ArInitErrorHandler : public Component {
public:
    void ReportError(const std::string& message);
    static void Register(TypeBuilder<ArInitErrorHandler>& t);
};

} // namespace folio
