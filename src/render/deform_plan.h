// A skinned or morphed part in the frame plan: its joint palette and morph weights appended to
// the plan's arrays (their storage kept from frame to frame) and its posed bounds.
#pragma once

#include "render/frame_plan.h"

namespace folio::render {

// `sampled` is the part's node as NodeMatrices left it in its scratch. A skinned part is drawn
// in model space: its cameraFromLocal becomes `cameraFromObject`.
void PoseDeformedPart(const ModelData& model, const Part& part, const Node& sampled,
                      const std::vector<Matrix4>& nodeMatrices, const Matrix4& cameraFromObject,
                      DrawItem& item, FramePlan& plan);

// The item's local bounds: posed when something deforms it, else its geometry's.
const Bounds& DrawnBounds(const DrawItem& item);

} // namespace folio::render
