// The demo's sounds, synthesised: short button tones and speech-like narration stand-ins.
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
// A drum: a pitch-dropping thump.
Sound Drum();
// Syllable-like tones with a rising and falling pitch contour, standing in for a voice.
Sound Narration(double seconds, unsigned seed);

} // namespace folio::demo
