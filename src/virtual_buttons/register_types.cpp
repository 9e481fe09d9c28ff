#include "virtual_buttons/register_types.h"

namespace folio {

void RegisterVirtualButtonTypes() {}

}  // namespace folio
