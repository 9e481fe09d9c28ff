#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

namespace folio {

// A button that quits the application.
class ExitAppButton : public Component {
public:
    Ref<Button> exitAppButton;

    static void Register(TypeBuilder<ExitAppButton>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnClickExitAppButton();
};

} // namespace folio
