// The browser opens no files or devices as frame sources: its one camera is the page's, whose
// pictures the page pushes in (PushedFrameSource over PageCamera()).
#include "tracking/frame_source.h"

namespace folio::tracking {

std::unique_ptr<FrameSource> FrameSource::Open(const std::string& source, std::string& error,
                                               double) {
    error = "the browser has only the page's camera, not " + source;
    return nullptr;
}

} // namespace folio::tracking
