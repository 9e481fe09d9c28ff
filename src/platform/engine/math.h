// Vectors, quaternions, colours and matrices of the object model.
// Axes: +X right, +Y up, +Z forward; a positive turn about +Y takes +Z toward +X (left-handed).
// Euler angles are degrees, composed Z then X then Y: q = qY * qX * qZ.
#pragma once

#include <cmath>

namespace folio {

// Three floats that serve as point, direction, scale or Euler degrees alike. Equality is exact per
// component, so two results that differ only by rounding compare unequal.
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // A length of 1e-12 or less yields the zero vector instead of a division, so a caller such as
    // LookRotation can test the result's length to detect a missing direction.
    Vector3 Normalized() const {
        float len = Length();
        return len > 1e-12f ? Vector3{x / len, y / len, z / len} : Vector3{};
    }
    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return a * s; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 b) { return *this = *this + b; }
    Vector3& operator-=(Vector3 b) { return *this = *this - b; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    friend constexpr bool operator==(Vector3 a, Vector3 b) = default;

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands sets the sign: Up cross Forward is Right, while Forward cross Up
    // is minus Right. Parallel inputs give zero, which LookRotation uses to notice an unusable up.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    // t is not clamped: 0 gives a, 1 gives b up to rounding, and 1.5 goes past b by half the
    // distance.
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
};

// Defaults to opaque black, unlike Clear(), which is black with zero alpha.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // Alpha is blended like the other channels and t is not clamped: halfway from White to Clear
    // is 0.5 in all four.
    static Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    friend constexpr bool operator==(Color, Color) = default;
};

// A rotation stored as the unit axis times the sine of half the angle in x, y, z, and the cosine
// of that half in w. q and -q describe the same rotation, yet == reports them as different.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    static Quaternion AngleAxis(float degrees, Vector3 axis);
    static Quaternion Euler(Vector3 degrees);
    // Forward axis along `forward`, up as close to `up` as the forward allows.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());

    Vector3 EulerAngles() const; // each in 0..360
    Quaternion Normalized() const;
    // Negating the axis part undoes the turn only for a unit quaternion, since nothing is divided
    // by the squared length.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }

    // a * b turns by b first and then by a, so swapping the operands generally changes the result.
    // The product is not renormalized, and rounding error can build up over a long chain.
    friend Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vector3 operator*(Quaternion q, Vector3 v);
    friend constexpr bool operator==(Quaternion, Quaternion) = default;
};

// Column-major affine matrix; only what placement needs.
struct Matrix4 {
    // Starts as the identity. The element at a row and column sits at m[column * 4 + row], which
    // puts the translation in m[12] to m[14].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 TRS(Vector3 t, Quaternion r, Vector3 s);
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 Translation() const { return {m[12], m[13], m[14]}; }
    friend Matrix4 operator*(const Matrix4& a, const Matrix4& b);
};

} // namespace folio
