// PagesARTimeActivator: stages a page's content, one object at once and two sets a second later.
#pragma once

#include "platform/engine/world.h"

#include <vector>

namespace folio {

class PagesARTimeActivator : public Component {
public:
    static constexpr float TIME_WAIT = 1.0f;

    Ref<GameObject> startObj;
    std::vector<Ref<GameObject>> objectActive;
    std::vector<Ref<GameObject>> objectDisActive;

    // Every call schedules its own TimeActive; calls are neither merged nor cancelled.
    void Active();

    static void Register(TypeBuilder<PagesARTimeActivator>& t);

private:
    void TimeActive();
};

} // namespace folio
