#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

namespace folio {

// Shows the application's version on a label.
class VersionCheckInfo : public Component {
public:
    Ref<Text> versionText;

    static void Register(TypeBuilder<VersionCheckInfo>& t);

protected:
    void OnFirstFrame() override;
};

} // namespace folio
