// Registers the content components (models per target, pages, backgrounds, videos) by exact name.
#pragma once

namespace folio {

void RegisterContentTypes();
// The page player's descriptions, for every library that registers it.
void DescribePagePlayer();

} // namespace folio
