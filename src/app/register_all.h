// Every type the `folio` command knows: the platform's and those of each book subsystem built.
#pragma once

namespace folio::app {
void RegisterAllTypes();
} // namespace folio::app
