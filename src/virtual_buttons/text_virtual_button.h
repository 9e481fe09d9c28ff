// The label of one virtual button: shown while the helper toggle is on.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/controls.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

#include <string>

namespace folio {

class TextVirtualButton : public Component {
public:
    std::string nameText;
    Ref<Text> text;
    Ref<GameObject> objCanvas;

    static void Register(TypeBuilder<TextVirtualButton>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnValueChangedToggleHelper(bool isActive);
};

} // namespace folio
