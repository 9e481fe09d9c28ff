/*
 * Turns angles, axes and directions into quaternions and back, and builds and applies the
 * column-major matrices that place objects. Euler is built from AngleAxis, and TRS from the
 * operator that rotates a vector by a quaternion. Normalizing a near-zero quaternion or looking
 * along a near-zero direction gives the identity instead of a division by zero. Angles are degrees
 * at the interface and radians inside.
 */
#include "platform/engine/math.h"

#include <algorithm>

namespace folio {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// Maps into 0 up to but not including 360: -90 gives 270 and 725 gives 5. fmod keeps the sign of
// its input, hence the added turn.
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0)
        r += 360.0f;
    // fmod of a tiny negative value can round up to 360 itself.
    return r >= 360.0f ? 0.0f : r;
}
} // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.Normalized();
    // Rotating a vector applies the quaternion on both sides, so it stores half the angle: 90
    // degrees about Up gives (0, 0.707, 0, 0.707).
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(Vector3 d) {
    return AngleAxis(d.y, Vector3::Up()) * AngleAxis(d.x, Vector3::Right()) *
           AngleAxis(d.z, Vector3::Forward());
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of q = qY * qX * qZ: the rotated forward gives yaw and pitch, the rotated right roll.
    Quaternion q = Normalized();
    float sinPitch = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sinPitch = std::clamp(sinPitch, -1.0f, 1.0f);
    float pitch, yaw, roll;
    if (std::fabs(sinPitch) > 0.9999995f) {
        // Gimbal lock: fold roll into yaw.
        pitch = std::copysign(90.0f, sinPitch);
        // At a pitch of 90 or -90, yaw and roll turn about the same line, so only their
        // combination can be recovered. It is read from the rotated right axis, because the
        // rotated forward has no horizontal part left.
        yaw = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) *
              kRadToDeg;
        roll = 0;
    } else {
        pitch = std::asin(sinPitch) * kRadToDeg;
        yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) *
              kRadToDeg;
        roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) *
               kRadToDeg;
    }
    return {Wrap360(pitch), Wrap360(yaw), Wrap360(roll)};
}

Quaternion Quaternion::Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f)
        return Identity();
    return {x / len, y / len, z / len, w / len};
}

// Equals q * v * inverse(q) for a unit q, at the cost of two cross products. For 90 degrees about
// Up and v = (0, 0, 1), t is (1.414, 0, 0) and the result is (1, 0, 0).
Vector3 operator*(Quaternion q, Vector3 v) {
    Vector3 u{q.x, q.y, q.z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.Length() < 1e-6f)
        return Identity();
    Vector3 r = Vector3::Cross(up, f);
    if (r.Length() < 1e-6f) {
        // Up parallel to forward: any perpendicular right will do.
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::Up() : Vector3::Right(), f);
    }
    r = r.Normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // The branches divide by four times w, x, y or z, picking one that is well away from zero. The
    // first formula alone would fail on a half turn, where the trace is -1 and s becomes 0.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Matrix4 Matrix4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    // The rotated, scaled axes become the columns, so a point is scaled first, then rotated, then
    // moved.
    Vector3 cx = q * Vector3{s.x, 0, 0};
    Vector3 cy = q * Vector3{0, s.y, 0};
    Vector3 cz = q * Vector3{0, 0, s.z};
    Matrix4 r;
    r.m[0] = cx.x, r.m[1] = cx.y, r.m[2] = cx.z, r.m[3] = 0;
    r.m[4] = cy.x, r.m[5] = cy.y, r.m[6] = cy.z, r.m[7] = 0;
    r.m[8] = cz.x, r.m[9] = cz.y, r.m[10] = cz.z, r.m[11] = 0;
    r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z, r.m[15] = 1;
    return r;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// The product applies b first and then a, so a parent's matrix belongs on the left of its child's.
Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

} // namespace folio
