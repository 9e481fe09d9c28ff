#include "effects/register_types.h"

namespace folio {

void RegisterEffectsTypes() {}

} // namespace folio
