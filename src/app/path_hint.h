// Why a path names no object in the running world: the first step without a match, a near name,
// and what is there instead. For the session script's messages.
#pragma once

#include <string>
#include <string_view>

namespace folio {
class World;
}

namespace folio::app {

// "no object /A/Seagul: /A has no child Seagul (did you mean /A/Seagull?); its children: ..."
std::string NoObject(const World& world, std::string_view path);

} // namespace folio::app
