// A printed region of an image target that counts as pressed while covered.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/type_registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace folio {

class ImageTarget;

class ArVirtualButton : public Component {
public:
    using Handler = Listener<ArVirtualButton*>;

    std::string buttonName;
    std::vector<float> area = {0, 0, 1,
                               1}; // [x0, y0, x1, y1], fractions of the target image, y down

    void AddPressedHandler(const Handler& h) { pressed.Add(h); }
    void RemovePressedHandler(const Handler& h) { pressed.Remove(h); }
    void AddReleasedHandler(const Handler& h) { released.Add(h); }
    void RemoveReleasedHandler(const Handler& h) { released.Remove(h); }
    size_t HandlerCount() const { return pressed.Count() + released.Count(); }

    // The feed's report. Reaches the handlers only while the object is active and the target
    // tracked; while the target is lost it changes nothing.
    void Report(bool covered);
    // Its target was lost: pressed no more, and no handler hears of it.
    void ReleaseSilently();
    // Counts the silent releases, so a handler that keeps its own pressed flag can tell that the
    // release it is waiting for will never come.
    uint32_t SilentReleases() const { return silentReleases; }
    bool IsPressed() const { return isPressed; }
    ImageTarget* Target() const;
    static void Register(TypeBuilder<ArVirtualButton>& t);

private:
    ListenerList<Handler> pressed, released;
    bool isPressed = false;
    uint32_t silentReleases = 0;
};

} // namespace folio
