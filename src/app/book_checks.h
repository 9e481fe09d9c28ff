// Checks of `folio check` that look past a field's kind to what the book will do with it: a canvas
// laid out for a size the maker never chose, a cover the tracker will barely find, a sound file
// whose name says one format and whose bytes another.
#pragma once

#include "scene_data/book.h"
#include "scene_data/issues.h"

namespace folio::app {

// A Canvas without `referenceResolution` (a warning: it is laid out for the default 1080x1920),
// or with one that is no usable size in pixels (an error: it would be ignored).
void CheckCanvasResolutions(const scene_data::Book& book, scene_data::Issues& issues);
// The same for a package's scenes and the templates their reader read.
void CheckCanvasResolutions(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                            const scene_data::BookReader& reader, scene_data::Issues& issues);

struct TargetScore {
    bool readable = false;
    int score = 0;      // 0..100
    std::string reason; // why it is poor; empty when it is not
};
using TargetRater = TargetScore (*)(const std::string& imageFile);
// The tracker's rating lives in folio-engine, which sets it; the light `folio` leaves it unset
// and hands `check --targets` to the engine, so a plain check loads no tracker.
void SetTargetRater(TargetRater rater);
bool HasTargetRater();

// An ImageTarget whose image rates below 50 of 100 for tracking: a warning with the reason.
// Nothing without a rater.
void CheckTargetRatings(const scene_data::Book& book, scene_data::Issues& issues);

// An audio file whose first bytes are another format than its extension names: a warning, since
// players and servers go by the extension.
void CheckAudioSignatures(const scene_data::Book& book, scene_data::Issues& issues);

// The format the first bytes of a sound file show ("WAV", "MP3", "Ogg", "FLAC", "MP4"); empty when
// none of them.
std::string AudioFormatOfBytes(std::string_view head);
// The format an extension names, in the same words; empty when it is none of them.
std::string AudioFormatOfName(const std::string& fileName);

} // namespace folio::app
