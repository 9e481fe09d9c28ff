// Writes rendered footage to a video file or an image folder, with its ground truth as JSON.
#pragma once

#include "footage/footage_path.h"
#include "footage/footage_renderer.h"

#include <filesystem>
#include <string>

namespace folio::tracking {

// `out`: a folder (frames as frame_00000.png, truth in truth.json) or a video file by its
// extension (.avi Motion-JPEG, .mp4; truth beside it as NAME.truth.json). The target images go
// to TargetsFolderFor(out) as NAME.png, ready for `folio track`.
// `frames` < 0 renders the whole path.
bool WriteFootage(const FootagePath& path, const std::filesystem::path& out, std::string& error,
                  int frames = -1);

std::filesystem::path TruthFileFor(const std::filesystem::path& out);
std::filesystem::path TargetsFolderFor(const std::filesystem::path& out);

} // namespace folio::tracking
