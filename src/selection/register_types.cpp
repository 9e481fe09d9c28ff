#include "selection/register_types.h"

namespace folio {

void RegisterSelectionTypes() {}

}  // namespace folio
