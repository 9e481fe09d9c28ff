// What a skin and morph targets do to a part each frame, on the CPU side: the joint palette the
// vertex stage blends, and bounds that hold the deformed part. Both write into storage the caller
// keeps, so a steady frame allocates nothing.
#pragma once

#include "render/model_data.h"

namespace folio::render {

// Appends model space from the part's rest space, per joint: the joint node's model-space matrix
// times its inverse bind matrix. A skinned part is drawn in model space, not under its own node.
void AppendJointMatrices(const Skin& skin, const std::vector<Matrix4>& nodeMatrices,
                         std::vector<Matrix4>& out);

// Bounds of the geometry with `weights` of its morph targets and, with a palette, skinned: each
// joint's share of the rest vertices (grown by the morph offsets) under that joint's matrix.
Bounds DeformedBounds(const Geometry& g, const float* weights, size_t weightCount,
                      const Matrix4* joints, size_t jointCount);

// Per-joint and per-target boxes that DeformedBounds reads, computed once when a model loads.
void ComputeDeformBounds(Geometry& g);

} // namespace folio::render
