#include "content/register_types.h"

#include "content/page_player.h"

namespace folio {

void RegisterContentTypes() {
    RegisterComponent<PagePlayer>("PagePlayer");
}

} // namespace folio
