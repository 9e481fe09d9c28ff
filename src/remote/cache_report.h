#pragma once

#include "remote/content_settings.h"

#include <ostream>

namespace folio::remote {

// Prints what the cache keeps for the settings' catalogue: the catalogue itself and each
// package with its key, size and last use; `clear` removes exactly those first.
void ReportCache(const ContentSettings& settings, bool clear, std::ostream& out);

} // namespace folio::remote
