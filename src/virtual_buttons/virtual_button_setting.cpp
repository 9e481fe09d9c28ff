/*
 * Steps through a shared colour list and exposes the settings by name; `index` is shared by every
 * reader, so a read in one place shifts the colour the next reader gets.
 */
#include "virtual_buttons/virtual_button_setting.h"

#include "virtual_buttons/shuffler.h"

namespace folio {

Color VirtualButtonSetting::GetColor() {
    // The position moves before the read: with three colours and `index` 0 the reads give entries
    // 1, 2, 0. A negative `index` climbs by one a read, giving white until it reaches 0.
    int count = static_cast<int>(colors.size());
    if (index < count - 1)
        ++index;
    else
        index = 0;
    // An index written past the list by hand must not read outside it.
    if (count == 0 || index < 0 || index >= count)
        return Color::White();
    return colors[static_cast<size_t>(index)];
}

void VirtualButtonSetting::SheffleColor(Application& app) {
    // Reorders the list in place and leaves `index` alone.
    Shuffler::Shuffle(colors, app);
}

void VirtualButtonSetting::Register(TypeBuilder<VirtualButtonSetting>& t) {
    t.Field("timeFede", &VirtualButtonSetting::timeFede);
    t.Field("timeActive", &VirtualButtonSetting::timeActive);
    t.Field("timeWaitReaction", &VirtualButtonSetting::timeWaitReaction);
    t.Field("colors", &VirtualButtonSetting::colors);
    t.Field("index", &VirtualButtonSetting::index, false);
    t.Property("TimeFede", [](const VirtualButtonSetting& s) { return s.TimeFede(); });
    t.Property("TimeActive", [](const VirtualButtonSetting& s) { return s.TimeActive(); });
    t.Property("TimeWaitReaction",
               [](const VirtualButtonSetting& s) { return s.TimeWaitReaction(); });
    // A read advances the position, as in code.
    t.Property("GetColor", [](const VirtualButtonSetting& s) {
        return const_cast<VirtualButtonSetting&>(s).GetColor();
    });
}

} // namespace folio
