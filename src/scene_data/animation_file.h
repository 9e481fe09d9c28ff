// Reads an animation file ({"format": "folio-animation/1", "length", "loop", "tracks"}) into a clip
// whose tracks name registered fields; every fault is reported under the file's own name.
#pragma once

#include "platform/engine/animation_clip.h"
#include "scene_data/issues.h"
#include "scene_data/json_io.h"

#include <memory>
#include <string>

namespace folio::scene_data {

// Null after a fault.
std::shared_ptr<AnimationClip> ReadAnimationFile(const std::string& rel, const Json& j,
                                                 Issues& issues);

} // namespace folio::scene_data
