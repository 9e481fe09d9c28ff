// A fingerprint of everything a frame's plan draws, textures by their versions: two plans with
// the same digest draw the same picture, so an unchanged frame need not be drawn again.
#pragma once

#include "render/frame_plan.h"

#include <cstdint>

namespace folio::render {

uint64_t FrameDigest(const FramePlan& plan);

} // namespace folio::render
