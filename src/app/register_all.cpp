/*
 * Registers the platform's types, then those of each subsystem whose FOLIO_HAS_ macro is defined;
 * without the macro neither its header nor its call is compiled. PackCommand and RunCommand call
 * it before they read any scene.
 */
#include "app/register_all.h"

#include "platform/engine/platform_types.h"

#ifdef FOLIO_HAS_SELECTION
#include "selection/register_types.h"
#endif
#ifdef FOLIO_HAS_CONTENT
#include "content/register_types.h"
#endif
#ifdef FOLIO_HAS_VIRTUAL_BUTTONS
#include "virtual_buttons/register_types.h"
#endif
#ifdef FOLIO_HAS_EFFECTS
#include "effects/register_types.h"
#endif

namespace folio::app {

void RegisterAllTypes() {
    RegisterPlatformTypes();
#ifdef FOLIO_HAS_SELECTION
    RegisterSelectionTypes();
#endif
#ifdef FOLIO_HAS_CONTENT
    RegisterContentTypes();
#endif
#ifdef FOLIO_HAS_VIRTUAL_BUTTONS
    RegisterVirtualButtonTypes();
#endif
#ifdef FOLIO_HAS_EFFECTS
    RegisterEffectsTypes();
#endif
}

} // namespace folio::app
