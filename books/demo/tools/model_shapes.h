// Shapes the demo's models are built from: boxes, lathed profiles, gears, a lofted hull and
// flat grids, with normals and texture coordinates.
#pragma once

#include "gltf_writer.h"

namespace folio::demo {

constexpr float kPi = 3.14159265f;

Vec3 Normalized(Vec3 v);
Vec3 Cross(Vec3 a, Vec3 b);
Vec3 Sub(Vec3 a, Vec3 b);
// A rotation of `angle` radians about the unit `axis`, as a quaternion x, y, z, w.
Vec4 AxisAngle(Vec3 axis, float angle);

// A flat-shaded quad a b c d (counter-clockwise seen from outside).
void Quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1});
MeshData Box(Vec3 lo, Vec3 hi);
// Turns a profile of (radius, height) points about +Y; each profile edge is shaded on its own.
// The texture's u goes once around, v from the profile's top (0) to its bottom (1).
MeshData Lathe(const std::vector<Vec2>& profile, int segments);
// A ball of `radius` about `centre`, smooth-shaded, stretched by `stretch` along each axis.
MeshData Ball(Vec3 centre, float radius, Vec3 stretch = {1, 1, 1}, int rings = 8);
// A gear standing upright, turning about +X: `teeth` teeth between radii `inner` and `outer`.
MeshData Gear(float inner, float outer, int teeth, float thickness);
// A hull lofted along +X: U-shaped sections that narrow to a point at the bow.
MeshData Hull(float length, float beam, float depth);
// Moves every vertex by `offset`; scales the texture coordinates by `uvScale`.
MeshData& Moved(MeshData& m, Vec3 offset);
MeshData& UvScaled(MeshData& m, Vec2 uvScale);
// Turns every vertex and normal by the quaternion `rotation` about the origin.
MeshData& Turned(MeshData& m, Vec4 rotation);
Vec3 Rotated(Vec4 rotation, Vec3 v);
// Squashes or stretches about the Y axis by `sx` along X and `sz` along Z (normals follow).
MeshData& Stretched(MeshData& m, float sx, float sz);
// A flat grid in the XY plane from `lo` to `hi` (facing +Z), `columns` by `rows` cells.
MeshData Grid(Vec2 lo, Vec2 hi, int columns, int rows);

} // namespace folio::demo
