// AR side of the platform: image targets, their relays, printed virtual buttons and the camera.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/type_registry.h"

#include <memory>
#include <string>

namespace folio {

// Makes its object a tracked image target. The tracking feed sets its status.
class ImageTarget : public Component {
public:
    std::string targetName;
    std::shared_ptr<Sprite> image;
    float width = 1; // physical width, in scene units

    bool IsTracked() const { return tracked; }
    // A report is made only when the status changes. Returns whether it changed.
    bool SetTracked(bool value);
    static void Register(TypeBuilder<ImageTarget>& t);

private:
    bool tracked = false;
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
