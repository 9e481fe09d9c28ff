// Where the remote-content system and the camera feed join a run of `folio run`.
//
// CreateRemoteContent: given the book (its `content.catalog`, resolved against book.root when it is
// a path) and the options (--cache, --throttle, --online), returns the RemoteContent to install, or
// null for none. The run installs it with World::SetRemote and calls its Poll() in phase 4 of every
// frame. Scenes of a downloaded package are read with
//   scene_data::BookReader(packageDir, book.reader->Options()).ReadScene(rel, "manifest.json", key,
//   issues)
// and built with scene_data::MakeSceneBuilder(scene) (keep that reader alive with the package).
//
// CreateCameraFeed: given --camera, returns a callable run in phase 2 of every frame, after the
// script's input, that reports ImageTarget::SetTracked and ArVirtualButton::Report from the
// tracker (obeying ArCamera::ReportsAllowed); empty for none. A source that cannot be opened
// sets `error`: a headless run cannot do what was asked.
#pragma once

#include "app/options.h"
#include "platform/remote/remote_content.h"
#include "remote/content_settings.h"
#include "scene_data/book.h"
#include "tracking/frame.h"

#include <functional>
#include <memory>
#include <string>

namespace folio {
class World;
}

namespace folio::app {

// The book's content settings (catalogue, keys, CA, limits) over the defaults.
void ApplyBookContent(const scene_data::Book& book, remote::ContentSettings& settings);

// Null, with `error` empty, when the run has no remote content; `error` set stops the run.
// `trace` receives one line per look-up, load and failure reason (for `--trace remote`);
// `report` every failure and every fault of a package's scene, in every run.
std::unique_ptr<RemoteContent> CreateRemoteContent(const scene_data::Book& book,
                                                   const RunOptions& options, World& world,
                                                   std::function<void(const std::string&)> trace,
                                                   std::function<void(const std::string&)> report,
                                                   std::string& error);
// `onPicture` receives every camera picture the tracker sees. `realTime`: see CameraFeed.
std::function<void()> CreateCameraFeed(const scene_data::Book& book, const RunOptions& options,
                                       World& world, std::string& error,
                                       std::function<void(const tracking::Frame&)> onPicture = {},
                                       std::function<void()> onStill = {}, bool realTime = false);

} // namespace folio::app
