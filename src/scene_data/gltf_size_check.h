// `folio check` warns about models that are heavy to draw on a phone: many triangles, or images
// larger than most phones' GPUs take.
#pragma once

#include "platform/engine/assets.h"
#include "scene_data/issues.h"

#include <map>
#include <memory>
#include <string>

namespace folio::scene_data {

constexpr size_t kHeavyTriangles = 100000;
constexpr int kLargestImageSide = 4096;

// Over every asset read: the glTF models among them.
void WarnHeavyGltfModels(const std::map<std::string, std::shared_ptr<Asset>>& loaded,
                         Issues& issues);

} // namespace folio::scene_data
