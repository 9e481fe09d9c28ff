/*
 * Places objects in camera space and maps between camera points, pixels and clip space.
 * CameraFromObject climbs to the nearest image target and combines PoseOf, PoseMatrix and
 * InverseAffine. Project, PixelRay and ClipFromCamera use the same intrinsics, so a drawn point
 * and a pointer ray agree. Nothing here keeps state.
 */
#include "render/camera_model.h"

#include "platform/engine/game_object.h"
#include "platform/engine/media.h"

#include <algorithm>
#include <cmath>

namespace folio::render {

TargetPose DefaultTargetPose(float targetWidth, const Intrinsics& camera) {
    TargetPose pose;
    // An unset width counts as 1. With fx 1000, a picture 2000 wide and w 0.2, z is 2 * 1000 * 0.2
    // / 2000 = 0.2.
    float w = targetWidth > 0 ? targetWidth : 1.0f;
    // Image width w covers width/2 pixels: fx * w / z = width / 2.
    pose.position = {0, 0, 2.0f * camera.fx * w / float(camera.width)};
    // The image's +Z (its top edge) up, its +Y (out of the page) toward the camera.
    pose.rotation = Quaternion::LookRotation({0, 1, 0}, {0, 0, -1});
    return pose;
}

TargetPose PoseOf(const ImageTarget& target, const Intrinsics& camera) {
    return target.Pose() ? *target.Pose() : DefaultTargetPose(target.width, camera);
}

Matrix4 PoseMatrix(const TargetPose& pose) {
    return Matrix4::TRS(pose.position, pose.rotation.Normalized(), Vector3::One());
}

Matrix4 InverseAffine(const Matrix4& m) {
    // Inverse of the 3x3 part by cofactors, then the translation.
    const float* a = m.m;
    float c00 = a[5] * a[10] - a[9] * a[6];
    float c01 = a[9] * a[2] - a[1] * a[10];
    float c02 = a[1] * a[6] - a[5] * a[2];
    float det = a[0] * c00 + a[4] * c01 + a[8] * c02;
    Matrix4 r;
    // A collapsed axis has no inverse, so r goes back as constructed instead of filled with
    // infinities. A uniform scale of 1e-7 (determinant 1e-21) also ends here.
    if (std::fabs(det) < 1e-20f)
        return r;
    float inv = 1.0f / det;
    float* o = r.m;
    o[0] = c00 * inv;
    o[1] = c01 * inv;
    o[2] = c02 * inv;
    o[4] = (a[8] * a[6] - a[4] * a[10]) * inv;
    o[5] = (a[0] * a[10] - a[8] * a[2]) * inv;
    o[6] = (a[4] * a[2] - a[0] * a[6]) * inv;
    o[8] = (a[4] * a[9] - a[8] * a[5]) * inv;
    o[9] = (a[8] * a[1] - a[0] * a[9]) * inv;
    o[10] = (a[0] * a[5] - a[4] * a[1]) * inv;
    o[3] = o[7] = o[11] = 0;
    o[15] = 1;
    Vector3 t = m.Translation();
    // The inverse moves by the negated, inverse-rotated translation, so the 3x3 part must be
    // complete first. Scale 2 with x offset 4 gives o[0] = 0.5 and o[12] = -2.
    o[12] = -(o[0] * t.x + o[4] * t.y + o[8] * t.z);
    o[13] = -(o[1] * t.x + o[5] * t.y + o[9] * t.z);
    o[14] = -(o[2] * t.x + o[6] * t.y + o[10] * t.z);
    return r;
}

bool Project(const Intrinsics& k, Vector3 p, ScreenPoint& out) {
    // Keeps the division below away from zero and points behind the camera from appearing
    // mirrored; `out` stays untouched.
    if (p.z <= 1e-6f)
        return false;
    out.x = k.cx + k.fx * p.x / p.z;
    out.y = k.cy - k.fy * p.y / p.z;
    return true;
}

Ray PixelRay(const Intrinsics& k, float x, float y) {
    Vector3 d{(x - k.cx) / k.fx, (k.cy - y) / k.fy, 1.0f};
    return {Vector3::Zero(), d.Normalized()};
}

Matrix4 ClipFromCamera(const Intrinsics& k, float n, float f) {
    Matrix4 p;
    float* m = p.m;
    float w = float(k.width), h = float(k.height);
    for (float& v : p.m)
        v = 0;
    m[0] = 2 * k.fx / w;
    m[8] = 2 * k.cx / w - 1;
    m[5] = 2 * k.fy / h;
    m[9] = 1 - 2 * k.cy / h;
    m[10] = (f + n) / (f - n);
    m[14] = -2 * f * n / (f - n);
    // Clip w becomes camera z, so after the divide the near plane lands on -1 and the far plane on
    // +1.
    m[11] = 1;
    return p;
}

bool CameraFromObject(const GameObject& object, const Intrinsics& camera, const Camera* viewer,
                      Matrix4& out) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        const ImageTarget* target = o->GetComponent<ImageTarget>();
        if (!target)
            continue;
        // The nearest target decides alone: targets further up are not tried, and `out` is not
        // written.
        if (!target->IsTracked())
            return false;
        Matrix4 relative = InverseAffine(o->LocalToWorld()) * object.LocalToWorld();
        out = PoseMatrix(PoseOf(*target, camera)) * relative;
        return true;
    }
    out = viewer ? InverseAffine(viewer->Object().LocalToWorld()) * object.LocalToWorld()
                 : object.LocalToWorld();
    return true;
}

} // namespace folio::render
