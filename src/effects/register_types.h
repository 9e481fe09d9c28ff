// Registers the effect components (pictures, models, click relays, motion) by exact name.
#pragma once

namespace folio {

void RegisterEffectsTypes();

} // namespace folio
