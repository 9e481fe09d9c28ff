// How bright and what colour the room is, guessed from the camera picture: its mean linear
// colour against a middle grey, smoothed over frames so that noise and a passing hand do not
// flicker the light. Without a picture, the neutral room as it is.
#pragma once

#include "platform/engine/math.h"
#include "render/screen_quads.h"

namespace folio::render {

class LightEstimate {
public:
    // Once per frame; null: no camera picture this frame.
    void Update(const PixelImage* picture);
    // Multiplies every light: 1 in a room whose picture averages middle grey.
    float Scale() const { return scale; }
    // Of unit luminance: the room's colour cast.
    Vector3 Tint() const { return tint; }

private:
    float scale = 1;
    Vector3 tint = Vector3::One();
    bool seen = false;
};

} // namespace folio::render
