// Levels of detail for heavy models: coarser triangle lists made once when the model is read,
// one chosen for each draw by how large the part is on screen.
#pragma once

#include "render/frame_plan.h"

#include <cstddef>

namespace folio::render {

constexpr size_t kDefaultTriangleBudget = 200000;

// Triangles of one drawing of the model at full detail (a mesh on two nodes counts twice).
size_t TriangleCount(const ModelData& model);

// Gives the geometries of a model with more triangles than `budget` their coarser levels.
void MakeDetailLevels(ModelData& model, size_t budget);

// The coarsest level whose error spans at most a pixel at the part's nearest point; -1: full.
// `focal`: the camera's focal length in pixels.
int ChooseDetail(const Geometry& g, const Matrix4& cameraFromLocal, const Bounds& local,
                 float focal);

struct IndexRange {
    size_t first = 0, count = 0;
};
// The indices an item draws, counted in its geometry's `indices` then `coarseIndices`.
IndexRange DrawnIndices(const DrawItem& item);

} // namespace folio::render
