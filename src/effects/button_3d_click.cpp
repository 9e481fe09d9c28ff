/*
 * Forwards the pointer-click callback to the bound event and keeps no state.
 */
#include "effects/button_3d_click.h"

namespace folio {

void Button3DClick::OnPointerClick() {
    OnClick.Raise();
}

void Button3DClick::Register(TypeBuilder<Button3DClick>& t) {
    t.Field("OnClick", &Button3DClick::OnClick);
}

} // namespace folio
