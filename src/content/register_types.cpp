#include "content/register_types.h"

namespace folio {

void RegisterContentTypes() {}

} // namespace folio
