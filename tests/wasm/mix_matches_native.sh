#!/usr/bin/env bash
# The wasm runtime's mixer under node gives the same samples as the desktop's
# `folio run --audio-out` for the same frames: a looping stereo bed from the start and a mono
# bell that a tap plays at 0.5 s. By the book's time the whole mix is the same. Pulled as the
# page's output pulls it, one frame's samples after each frame, the output's clock is a frame
# behind the book's: the bell starts at the output's next sample after the frame that played it
# (here the book's own sample) and is cut when the book says it ended, so the mixes are the same
# up to the bell's last frame. Last, clips the page could not hand over refuse the book.
#   mix_matches_native.sh FOLIO RUNTIME.js BOOK WORK
set -euo pipefail
folio=$1 runtime=$2 book=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
dt=0.0333333333

rm -rf "$work" && mkdir -p "$work" && cp -r "$book" "$work/book" && mkdir -p "$work/book/audio"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=220:duration=0.25" \
  -f lavfi -i "sine=frequency=330:duration=0.25" -filter_complex "[0][1]amerge=inputs=2" \
  -ar 48000 -c:a pcm_s16le "$work/book/audio/hum.wav"
ffmpeg -loglevel error -f lavfi -i "aevalsrc=0.6*sin(2*PI*880*t)*exp(-8*t):d=0.3:s=48000" \
  -c:a pcm_s16le "$work/book/audio/bell.wav"

"$folio" run "$work/book" --script "$work/book/sessions/click.session" --dt $dt \
  --audio-out "$work/native.wav"
ffmpeg -loglevel error -i "$work/native.wav" -f f32le "$work/native.f32"
# The session taps at 0.5 s, in the frame that ends there: the 15th.
for clock in engine device; do
  node --no-experimental-fetch "$here/mix_book.mjs" "$runtime" "$work/book" $dt 37 14 $clock \
    "$work/$clock.f32"
done
node "$here/compare_mix.mjs" "$work/native.f32" "$work/engine.f32" 0.5
node "$here/compare_mix.mjs" "$work/native.f32" "$work/device.f32" 0.5 0.7666667
node --no-experimental-fetch "$here/refused_clips.mjs" "$runtime" "$work/book"
