// The camera's geometry, shared by drawing and by the pointer's hit test.
//
// Camera space: metres, the camera at the origin looking along +Z, +X to the right of the
// picture and +Y up (the engine's left-handed axes). Screen pixels: from the top-left corner of
// the picture, y down, pixel centres at half-integers.
#pragma once

#include "platform/ar/camera_intrinsics.h"
#include "platform/ar/image_target.h"
#include "platform/engine/math.h"

namespace folio {
class Camera;
class GameObject;
} // namespace folio

namespace folio::render {

// The pinhole camera shared with the tracker (platform/ar/camera_intrinsics.h).
using Intrinsics = CameraIntrinsics;

struct ScreenPoint {
    float x = 0, y = 0;
};

struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Ray {
    Vector3 origin;
    Vector3 direction; // unit length
};

// Centred, facing the camera (the image's top edge up), at the distance where the image's
// printed width spans half the picture's width.
TargetPose DefaultTargetPose(float targetWidth, const Intrinsics& camera);
// The pose the tracker or a script reported, else the default one.
TargetPose PoseOf(const ImageTarget& target, const Intrinsics& camera);
Matrix4 PoseMatrix(const TargetPose& pose);

// Inverse of an affine matrix (rotation, translation, non-zero scale).
Matrix4 InverseAffine(const Matrix4& m);

// False for points at or behind the camera plane.
bool Project(const Intrinsics& camera, Vector3 cameraPoint, ScreenPoint& out);
// The ray through a pixel, in camera space.
Ray PixelRay(const Intrinsics& camera, float x, float y);
// OpenGL clip space from camera space (a full projective matrix, column-major), between the near
// and far planes; NDC +y is the picture's top.
Matrix4 ClipFromCamera(const Intrinsics& camera, float nearPlane, float farPlane);

// Where an object's local space sits in camera space. Under an image target: the target's pose
// times the object's placement relative to the target. Elsewhere: the view of `viewer` (null:
// world space is camera space). False under a target that is not tracked: nothing of it shows.
bool CameraFromObject(const GameObject& object, const Intrinsics& camera, const Camera* viewer,
                      Matrix4& out);

} // namespace folio::render
