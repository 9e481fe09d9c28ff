// DoubleButton: an on-screen button with two faces; each click shows the other face and relays the
// click as a common event and the event of the face just shown.
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

#include <memory>

namespace folio {

class DoubleButton : public Component {
public:
    std::shared_ptr<Sprite> spriteStateA;
    std::shared_ptr<Sprite> spriteStateB;
    Ref<Image> image;
    Ref<Button> button;
    BoundEvent<> OnClick;
    BoundEvent<> OnClickStateA;
    BoundEvent<> OnClickStateB;
    bool isState = false;

    bool IsState() const { return isState; }
    static void Register(TypeBuilder<DoubleButton>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnClickButton();
    void Show(const std::shared_ptr<Sprite>& sprite);
};

} // namespace folio
