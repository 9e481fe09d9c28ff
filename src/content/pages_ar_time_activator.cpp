/*
 * Switches one object on at once and leaves the rest to a delayed call of TimeActive. Both methods
 * are registered by name, so either can also be called from outside.
 */
#include "content/pages_ar_time_activator.h"

namespace folio {

void PagesARTimeActivator::Active() {
    if (GameObject* start = startObj.Get())
        start->SetActive(true);
    // The delayed call is found by this string, which must match the name given to TimeActive in
    // Register.
    InvokeLater("TimeActive", TIME_WAIT);
}

// Deactivation runs last, so an object listed in both sets ends inactive.
void PagesARTimeActivator::TimeActive() {
    // Empty references are skipped, so a list may have gaps.
    for (auto& ref : objectActive)
        if (GameObject* o = ref.Get())
            o->SetActive(true);
    for (auto& ref : objectDisActive)
        if (GameObject* o = ref.Get())
            o->SetActive(false);
}

void PagesARTimeActivator::Register(TypeBuilder<PagesARTimeActivator>& t) {
    t.Field("startObj", &PagesARTimeActivator::startObj);
    t.Field("objectActive", &PagesARTimeActivator::objectActive);
    t.Field("objectDisActive", &PagesARTimeActivator::objectDisActive);
    t.Property("TIME_WAIT", [](const PagesARTimeActivator&) { return TIME_WAIT; });
    t.Method<&PagesARTimeActivator::Active>("Active");
    t.Method<&PagesARTimeActivator::TimeActive>("TimeActive");
}

} // namespace folio
