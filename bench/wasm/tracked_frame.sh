#!/usr/bin/env bash
# The tracked frame in the browser runtime (node, wasm SIMD) against the desktop's, on the same
# footage: each runs the demo book on N camera frames and on none; the difference over N is the
# cost of a frame (tracker, world step, trace), its book load left out. Prints both and the ratio,
# with the load average: compare ratios from one run only.
#   bench/wasm/tracked_frame.sh NATIVE_BUILD RUNTIME.js [FRAMES]
set -euo pipefail
native=$1 runtime=$2 frames=${3:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
book=$root/books/demo work=$(mktemp -d) dt=0.0333333333
trap 'rm -rf "$work"' EXIT

"$native/src/tracking/folio-tracking" footage "$book/footage/tour_camera.json" --out "$work/tour" \
  --frames "$frames" >/dev/null
ffmpeg -loglevel error -i "$work/tour/frame_%05d.png" -f rawvideo -pix_fmt rgba "$work/tour.rgba"
mkdir -p "$work/none/frames" && cp "$work/tour/frame_00000.png" "$work/none/frames/"
: >"$work/none.rgba"

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
  echo "$end - $start" | bc -l; }
until=$(echo "$frames * $dt" | bc -l)
wasm() { node --no-experimental-fetch "$root/tests/wasm/run_book.mjs" "$runtime" "$book" "$1" 640x480 $dt; }
desk() { "$native/src/app/folio" run "$book" --camera "$1" --dt $dt --trace events --until "$2"; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in 1 2; do
  w=$(echo "($(seconds wasm "$work/tour.rgba") - $(seconds wasm "$work/none.rgba")) / $frames" | bc -l)
  d=$(echo "($(seconds desk "$work/tour" "$until") - $(seconds desk "$work/none/frames" $dt)) / $frames" | bc -l)
  printf 'round %d: wasm %.2f ms a frame, native %.2f ms, ratio %.2f\n' "$round" \
    "$(echo "$w * 1000" | bc -l)" "$(echo "$d * 1000" | bc -l)" "$(echo "$w / $d" | bc -l)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
