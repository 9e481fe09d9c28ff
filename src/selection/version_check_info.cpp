/*
 * Writes the application's version to a label once, on the first frame; without a label it does
 * nothing.
 */
#include "selection/version_check_info.h"

namespace folio {

void VersionCheckInfo::OnFirstFrame() {
    if (Text* label = versionText.Get())
        label->text = "Версия: " + GetWorld().App().Version();
}

void VersionCheckInfo::Register(TypeBuilder<VersionCheckInfo>& t) {
    t.Field("versionText", &VersionCheckInfo::versionText);
}

} // namespace folio
