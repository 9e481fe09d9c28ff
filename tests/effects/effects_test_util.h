// Small helpers for the effect tests: approximate vector checks, clips and an event journal.
#pragma once

#include "platform/engine/world.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace folio::test {

inline void ExpectNear(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The same orientation, whichever sign the quaternion carries.
inline void ExpectSameRotation(Quaternion a, Quaternion b, float tol = 1e-4f) {
    for (Vector3 axis : {Vector3::Forward(), Vector3::Up(), Vector3::Right()})
        ExpectNear(a * axis, b * axis, tol);
}

inline std::shared_ptr<AudioClip> Clip(double length, std::string name = "audio/clip.ogg") {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->length = length;
    return clip;
}

struct Journal {
    std::vector<std::string> lines;
    // A data listener that writes `line` on every raise.
    void Follow(BoundEvent<>& event, std::string line) {
        event.AddDataListener([this, line] { lines.push_back(line); });
    }
};

inline void StepFrames(World& world, int frames) {
    for (int i = 0; i < frames; ++i)
        world.Step();
}

} // namespace folio::test
