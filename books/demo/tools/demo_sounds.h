// The demo's sounds, synthesised: button tones, surf and film sound. The narration is spoken by
// make_media.sh.
#pragma once

#include "wav_writer.h"

namespace folio::demo {

// A struck bell: a few inharmonic partials that ring down.
Sound Bell(double baseHz, double seconds);
// A tone that glides from one pitch to another, with a soft attack and release.
Sound Chirp(double fromHz, double toHz, double seconds);
// A gull's cry: two falling chirps with a little vibrato.
Sound GullCry();
// A ship's horn: a low, slightly detuned chord that swells and fades.
Sound Horn(double seconds);
// Surf: noise that swells and ebbs.
Sound Surf(double seconds, unsigned seed);
// The shore's bed under the whole tour: sea and wind, looping seamlessly every `seconds`.
Sound Ambience(double seconds, unsigned seed);
// A drum: a pitch-dropping thump.
Sound Drum();

} // namespace folio::demo
