// Bound events that carry one value, so that scene data can wire listeners taking it.
#pragma once

#include "platform/engine/events.h"

#include <string>

namespace folio::StowixSceneLoader {

using PlexaEventFloat = BoundEvent<float>;
using PlexaEventString = BoundEvent<std::string>;

} // namespace folio::StowixSceneLoader
