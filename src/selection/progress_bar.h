#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

#include <string>

namespace folio {

// The loading bar: a scrollbar whose size is the progress, with a fixed caption.
class ProgressBar : public Component {
public:
    Ref<Scrollbar> scrollbar;
    Ref<Text> text;
    std::string LOADING = "Loading...";

    void SetValue(float progress);

    static void Register(TypeBuilder<ProgressBar>& t);

protected:
    void OnEnable() override;
};

} // namespace folio
