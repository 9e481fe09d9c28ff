// The models over the book's pages: the shore's crab and gull, the mill with its sails and
// water wheel. Each is placed and moved by its object in the book scene.
#pragma once

#include <filesystem>

namespace folio::demo {

// A crab facing -Z whose "Snap" clip opens and closes its claws.
bool WriteCrab(const std::filesystem::path& file);
// A gull facing -Z, wings spread along X; its "Flap" clip beats them.
bool WriteGull(const std::filesystem::path& file);
// The mill's stone tower and wooden cap, its door toward -Z.
bool WriteMill(const std::filesystem::path& file);
// Four sails about +Y, 32 mm along it from the hub: the scene turns them about that axis.
bool WriteMillSails(const std::filesystem::path& file);
// A paddle wheel about +X.
bool WriteWaterWheel(const std::filesystem::path& file);

} // namespace folio::demo
