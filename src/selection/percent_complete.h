#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

#include <string>

namespace folio {

// The loading percentage as a text label, hidden while there is nothing above 0 to show.
class PercentComplete : public Component {
public:
    static inline const std::string PERCENT = "%";
    static constexpr float maxPercent = 100.0f;

    Ref<Text> progressText;

    void SetValue(float progress);
    // The label text for a fraction above 0: whole percent, halves to even, then "%".
    static std::string Format(float progress);

    static void Register(TypeBuilder<PercentComplete>& t);

protected:
    void OnEnable() override;

private:
    void ShowLabel(bool visible);
};

} // namespace folio
