#pragma once

namespace folio {

void RegisterSelectionTypes();

} // namespace folio
