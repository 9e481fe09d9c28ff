// A printed region of an image target that counts as pressed while covered.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/type_registry.h"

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
    // tracked.
    void Report(bool covered);
    bool IsPressed() const { return isPressed; }
    ImageTarget* Target() const;
    static void Register(TypeBuilder<ArVirtualButton>& t);

private:
    ListenerList<Handler> pressed, released;
    bool isPressed = false;
};

} // namespace folio
