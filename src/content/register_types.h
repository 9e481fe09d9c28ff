// Registers the content components (models per target, pages, backgrounds, videos) by exact name.
#pragma once

namespace folio {

void RegisterContentTypes();

} // namespace folio
