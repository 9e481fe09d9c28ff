// A component's handle as one number: the engines' key for what they keep per player or source.
#pragma once

#include "platform/engine/component.h"

#include <cstdint>

namespace folio::media {

inline uint64_t ComponentKey(const Component& c) {
    HandleId h = c.Handle();
    return uint64_t(h.index) << 32 | h.generation;
}

} // namespace folio::media
