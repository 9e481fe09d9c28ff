/*
 * Carries changes in tracking through to a target's content, handlers and buttons. SetTracked
 * passes a change to the TargetEventRelay on the same object, which switches the content and
 * raises its event; a loss then also releases the target's virtual buttons. Disabling an ArCamera
 * sends the targets it finds down the same path. Button reports take effect while their target is
 * tracked.
 */
#include "platform/ar/image_target.h"

#include "platform/ar/ar_virtual_button.h"
#include "platform/engine/controls.h"
#include "platform/engine/renderers.h"
#include "platform/engine/world.h"

namespace folio {

bool ImageTarget::SetTracked(bool value) {
    // Repeated reports of the same state stop here, so handlers hear of changes and not of each
    // frame.
    if (tracked == value)
        return false;
    tracked = value;
    if (auto* relay = Object().GetComponent<TargetEventRelay>()) {
        if (value)
            relay->ReportFound();
        else
            relay->ReportLost();
    }
    if (!value)
        ReleaseButtons(Object());
    return true;
}

// Every pressed button of a lost target, under active and inactive objects alike, is released
// without a report, so none is still pressed when the page is found again.
void ImageTarget::ReleaseButtons(GameObject& o) {
    // The walk also enters nested targets, but the Target() test leaves alone the buttons that
    // belong to another one.
    for (auto& c : o.Components())
        if (auto* b = dynamic_cast<ArVirtualButton*>(c.get()); b && b->Target() == this)
            b->ReleaseSilently();
    for (auto& child : o.Children())
        ReleaseButtons(*child);
}

void ImageTarget::Register(TypeBuilder<ImageTarget>& t) {
    t.Field("targetName", &ImageTarget::targetName);
    t.Field("image", &ImageTarget::image);
    t.Field("width", &ImageTarget::width);
    t.Property("tracked", [](const ImageTarget& x) { return x.IsTracked(); });
    // [x, y, z, rx, ry, rz] (metres, Euler degrees), or empty for the default view.
    t.Property("pose", [](const ImageTarget& x) {
        std::vector<float> v;
        if (const auto& p = x.Pose()) {
            Vector3 e = p->rotation.EulerAngles();
            v = {p->position.x, p->position.y, p->position.z, e.x, e.y, e.z};
        }
        return v;
    });
}

// Switches the drawing and collision components of a whole subtree; the objects stay active and
// other components are left as they are. No earlier state is remembered, so a renderer disabled by
// hand comes back on at the next find.
static void SwitchTree(GameObject& o, bool on) {
    for (auto& c : o.Components()) {
        Component* x = c.get();
        if (dynamic_cast<SpriteRenderer*>(x) || dynamic_cast<MeshRenderer*>(x) ||
            dynamic_cast<Collider*>(x) || dynamic_cast<Canvas*>(x))
            x->SetEnabled(on);
    }
    for (auto& child : o.Children())
        SwitchTree(*child, on);
}

void TargetEventRelay::SwitchContent(bool on) {
    SwitchTree(Object(), on);
}

void TargetEventRelay::ReportFound() {
    // Content is switched before the event, so a handler can still change what is shown.
    SwitchContent(true);
    OnTargetFound.Raise();
}

void TargetEventRelay::ReportLost() {
    SwitchContent(false);
    OnTargetLost.Raise();
}

// A target not yet found at the first frame is treated as lost: its content is hidden and the lost
// handlers run, though SetTracked reported no change.
void TargetEventRelay::OnFirstFrame() {
    auto* target = Object().GetComponent<ImageTarget>();
    if (!target || !target->IsTracked())
        ReportLost();
}

void TargetEventRelay::Register(TypeBuilder<TargetEventRelay>& t) {
    t.Field("OnTargetFound", &TargetEventRelay::OnTargetFound);
    t.Field("OnTargetLost", &TargetEventRelay::OnTargetLost);
}

static bool AnyArCamera(GameObject& o, bool& anyOn) {
    bool found = false;
    for (auto& c : o.Components()) {
        if (auto* cam = dynamic_cast<ArCamera*>(c.get())) {
            found = true;
            anyOn |= cam->IsActiveAndEnabled();
        }
    }
    // `|=` does not short-circuit, so the children are walked even after a camera was found, and
    // `anyOn` covers the whole tree.
    for (auto& child : o.Children())
        found |= AnyArCamera(*child, anyOn);
    return found;
}

bool ArCamera::ReportsAllowed(World& world) {
    bool anyOn = false, any = false;
    for (auto& scene : world.Scenes())
        for (auto& root : scene->Roots())
            any |= AnyArCamera(*root, anyOn);
    // A world without any ArCamera allows reports; once there is one, at least one must be active
    // and enabled. Two cameras, both off, give false.
    return !any || anyOn;
}

static void LoseAll(GameObject& o) {
    if (auto* t = o.GetComponent<ImageTarget>())
        t->SetTracked(false);
    for (auto& child : o.Children())
        LoseAll(*child);
}

// Goes through SetTracked, so relays hide their content and buttons are released just as when a
// target drops out of view.
void ArCamera::OnDisable() {
    for (auto& scene : GetWorld().Scenes())
        for (auto& root : scene->Roots())
            LoseAll(*root);
}

void ArInitErrorHandler::ReportError(const std::string& message) {
    if (IsActiveAndEnabled())
        GetWorld().Log().Write("AR initialisation error: " + message);
}

void ArInitErrorHandler::Register(TypeBuilder<ArInitErrorHandler>& t) {
    t.Method<&ArInitErrorHandler::ReportError>("ReportError");
}

void ArVirtualButton::Report(bool covered) {
    ImageTarget* target = Target();
    if (covered == isPressed || !target || !target->IsTracked())
        return;
    // The state changes before the activity check. A button pressed under an inactive object
    // therefore counts as pressed without a call, and if the object is active again when it is
    // uncovered, handlers get the release alone.
    isPressed = covered;
    if (!Object().ActiveInHierarchy())
        return;
    if (covered)
        pressed.Raise(this);
    else
        released.Raise(this);
}

void ArVirtualButton::ReleaseSilently() {
    // An unpressed button is not counted, so the counter moves once for each press that was cut
    // off.
    if (!isPressed)
        return;
    isPressed = false;
    ++silentReleases;
}

ImageTarget* ArVirtualButton::Target() const {
    // Looked up at each call, so a button moved under another target follows it; null if there is
    // none above.
    return Object().GetComponentInParent<ImageTarget>();
}

void ArVirtualButton::Register(TypeBuilder<ArVirtualButton>& t) {
    t.Field("buttonName", &ArVirtualButton::buttonName);
    t.Field("area", &ArVirtualButton::area);
    t.Property("pressed", [](const ArVirtualButton& b) { return b.IsPressed(); });
}

} // namespace folio
