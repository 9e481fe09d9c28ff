#pragma once

namespace folio {

void RegisterVirtualButtonTypes();

} // namespace folio
