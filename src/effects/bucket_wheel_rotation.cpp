/*
 * Accumulates an angle from frame time, starting at 0 on the first frame, and writes it to the
 * object.
 */
#include "effects/bucket_wheel_rotation.h"

namespace folio {
namespace {
constexpr float kDegreesPerSecond = -25;
} // namespace

void BucketWheelRotation::OnFirstFrame() {
    angle = 0;
}

void BucketWheelRotation::OnFrame() {
    // At speed 1 a frame of 0.02 s adds -0.5 degrees, so a full turn takes 14.4 s.
    angle = angle + GetWorld().DeltaTime() * speed * kDegreesPerSecond;
    Object().SetLocalEulerAngles(Vector3(angle, 0, 0));
}

void BucketWheelRotation::Register(TypeBuilder<BucketWheelRotation>& t) {
    t.Field("speed", &BucketWheelRotation::speed);
    t.Field("angle", &BucketWheelRotation::angle, false);
}

} // namespace folio
