// Registers the platform's own types (controls, renderers, media, AR) and the Transform
// pseudo-type.
#pragma once

namespace folio {
void RegisterPlatformTypes();
} // namespace folio
