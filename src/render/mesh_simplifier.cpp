/*
 * Builds a chain of coarser index lists by simplifying a geometry again and again, each pass
 * starting from the result of the last, over one unchanged vertex array.
 */
#include "render/mesh_simplifier.h"

#include <meshoptimizer.h>

namespace folio::render {

namespace {

constexpr size_t kFewestTriangles = 64;
constexpr size_t kMaxLevels = 8;
constexpr float kLargestError = 0.25f; // of the geometry's size: coarser would not be it

} // namespace

void SimplifyInLevels(Geometry& g) {
    g.coarseIndices.clear();
    g.levels.clear();
    if (g.indices.size() / 3 < kFewestTriangles || g.vertices.empty())
        return;
    const float* positions = &g.vertices[0].px;
    // The simplifier's errors are relative to the geometry's extent; this factor turns them into
    // model units.
    float scale = meshopt_simplifyScale(positions, g.vertices.size(), sizeof(Vertex));
    std::vector<uint32_t> from = g.indices, to(g.indices.size());
    float error = 0;
    while (g.levels.size() < kMaxLevels && from.size() / 3 >= kFewestTriangles) {
        float stepError = 0;
        // The target is half the triangles, rounded down to whole ones: 192 indices give 192 / 6 *
        // 3 = 96.
        size_t count =
            meshopt_simplify(to.data(), from.data(), from.size(), positions, g.vertices.size(),
                             sizeof(Vertex), from.size() / 6 * 3, kLargestError, 0, &stepError);
        // Each level is made from the one before, so their errors add up.
        error += stepError;
        // From 192 indices, a result above 153 saves too little to be worth a level and ends the
        // chain.
        if (count == 0 || count > from.size() * 4 / 5 || error > kLargestError)
            break;
        g.levels.push_back({uint32_t(g.coarseIndices.size()), uint32_t(count), error * scale});
        g.coarseIndices.insert(g.coarseIndices.end(), to.begin(), to.begin() + long(count));
        from.assign(to.begin(), to.begin() + long(count));
    }
}

} // namespace folio::render
