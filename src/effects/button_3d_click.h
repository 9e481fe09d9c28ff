// Button3DClick: a click on a 3D object's collider (pressed and released over it) raises OnClick.
#pragma once

#include "platform/engine/renderers.h"
#include "platform/engine/world.h"

namespace folio {

class Button3DClick : public Component, public PointerClickHandler {
public:
    BoundEvent<> OnClick;

    void OnPointerClick() override;
    static void Register(TypeBuilder<Button3DClick>& t);
};

} // namespace folio
