// Which drawn models cast a soft contact shadow on the page of the image target they sit under,
// and the rectangle of each page the shadow covers. Runs over a built plan.
#pragma once

#include "render/frame_plan.h"

namespace folio::render {

constexpr size_t kMaxShadowPlanes = 4; // targets in view with shadows; more draw none

// A plane whose region is empty (x0 == x1) has no casters.
void PlanShadows(FramePlan& plan);

} // namespace folio::render
