/*
 * Gives heavy models coarser index lists and picks one per draw from its projected error.
 * MakeDetailLevels must run before ChooseDetail can return anything but -1, and DrawnIndices turns
 * the choice into an index range.
 */
#include "render/detail_levels.h"

#include "render/mesh_simplifier.h"

#include <algorithm>
#include <cmath>

namespace folio::render {

namespace {

constexpr float kMaxPixelError = 1.0f;
constexpr float kNearest = 0.01f; // as the frame's near plane

float LargestAxisScale(const Matrix4& t) {
    float largest = 0;
    for (int c = 0; c < 3; ++c) {
        const float* col = t.m + c * 4;
        // A column's length is the stretch of that axis; taking the largest overestimates the
        // error under uneven scale, which errs toward more detail.
        largest = std::max(largest, std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]));
    }
    return largest;
}

} // namespace

size_t TriangleCount(const ModelData& model) {
    size_t n = 0;
    for (const Node& node : model.nodes)
        for (int p : node.parts)
            n += model.geometries[size_t(model.parts[size_t(p)].geometry)].indices.size() / 3;
    return n;
}

void MakeDetailLevels(ModelData& model, size_t budget) {
    if (TriangleCount(model) <= budget)
        return;
    for (Geometry& g : model.geometries)
        SimplifyInLevels(g);
}

int ChooseDetail(const Geometry& g, const Matrix4& cameraFromLocal, const Bounds& local,
                 float focal) {
    if (g.levels.empty() || local.Empty())
        return -1;
    float scale = LargestAxisScale(cameraFromLocal);
    Vector3 centre = cameraFromLocal.MultiplyPoint((local.min + local.max) * 0.5f);
    Vector3 half = (local.max - local.min) * 0.5f;
    float radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) * scale;
    // Clamped so that a part around or behind the camera gives no zero or negative distance.
    float nearest = std::max(centre.z - radius, kNearest);
    float pixelsPerUnit = scale * focal / nearest;
    int chosen = -1;
    for (size_t i = 0; i < g.levels.size(); ++i) {
        // Stops at the first level too coarse, so levels must be ordered by rising error. At scale
        // 1, focal 1000 and distance 2, an error of 0.001 spans 0.5 pixel and passes; 0.003 spans
        // 1.5 and stops.
        if (g.levels[i].error * pixelsPerUnit > kMaxPixelError)
            break;
        chosen = int(i);
    }
    return chosen;
}

IndexRange DrawnIndices(const DrawItem& item) {
    const Geometry& g = item.model->geometries[size_t(item.geometry)];
    if (item.detail < 0)
        return {0, g.indices.size()};
    const DetailLevel& level = g.levels[size_t(item.detail)];
    // Coarse lists count from the end of the full one: with 300 full indices, a level's first of
    // 60 becomes 360.
    return {g.indices.size() + level.first, level.count};
}

} // namespace folio::render
