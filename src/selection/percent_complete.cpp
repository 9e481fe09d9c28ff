/*
 * Turns a progress fraction into a percentage label. SetValue decides whether the label is visible
 * and Format makes its text; enabling the component hides the label until a value above 0 arrives.
 */
#include "selection/percent_complete.h"

#include <cmath>
#include <cstdio>

namespace folio {

void PercentComplete::OnEnable() {
    ShowLabel(false);
}

void PercentComplete::SetValue(float progress) {
    // Written as a negated test so that NaN, which fails every comparison, hides the label as 0
    // and negative values do.
    if (!(progress > 0)) {
        ShowLabel(false);
        return;
    }
    ShowLabel(true);
    if (Text* label = progressText.Get())
        label->text = Format(progress);
}

std::string PercentComplete::Format(float progress) {
    // Single precision on purpose: 0.375 must give 37.5 and so 38, as the device computes it.
    const float product = progress * maxPercent;
    // In the default rounding mode 0.125 gives 12.5 and so 12, not 13.
    const float whole = std::nearbyint(product);
    // Room for any float: the largest finite one prints as 39 digits.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", double(whole));
    return digits + PERCENT;
}

void PercentComplete::ShowLabel(bool visible) {
    if (Text* label = progressText.Get())
        label->Object().SetActive(visible);
}

void PercentComplete::Register(TypeBuilder<PercentComplete>& t) {
    t.Field("progressText", &PercentComplete::progressText);
    t.Property("PERCENT", [](const PercentComplete&) { return PERCENT; });
    t.Property("maxPercent", [](const PercentComplete&) { return maxPercent; });
    t.Method<&PercentComplete::SetValue>("SetValue");
}

} // namespace folio
