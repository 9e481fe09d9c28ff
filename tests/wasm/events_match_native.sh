#!/usr/bin/env bash
# The wasm runtime, fed the demo tour's first seconds as pushed camera frames, finds and loses the
# covers at the same book times as the desktop's `folio run --camera` of the same footage.
#   events_match_native.sh FOLIO FOLIO_TRACKING RUNTIME.js BOOK WORK
set -euo pipefail
folio=$1 tracking=$2 runtime=$3 book=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
# The book's frames 1 to 180 (6 s), from the pictures of book times 0 to 6 s. The desktop runs one
# frame further, so that the lost reports of its teardown come after them, and its folder holds one
# more picture still: it reads the next picture ahead and loses every target when there is none.
# The page's pushed pictures have neither an end nor a teardown.
frames=180 dt=0.03333333333333333 until=6.05

rm -rf "$work" && mkdir -p "$work"
"$tracking" footage "$book/footage/tour_camera.json" --out "$work/tour" --frames $((frames + 3)) \
  >/dev/null
ffmpeg -loglevel error -i "$work/tour/frame_%05d.png" -frames:v $((frames + 1)) -f rawvideo \
  -pix_fmt rgba "$work/tour.rgba"

"$folio" run "$book" --camera "$work/tour" --dt $dt --trace events --until $until \
  >"$work/native.txt" 2>/dev/null
# The book's catalogue is not packed here: its failed look-up is reported by both runs and, as on
# the desktop, does not fail this one; a book that does not start does (2).
status=0
node --no-experimental-fetch "$here/run_book.mjs" "$runtime" "$book" "$work/tour.rgba" 640x480 $dt \
  events >"$work/wasm.txt" || status=$?
[ $status -le 1 ] || exit $status

# The tracked targets' reports.
pick() {
  grep -E 'OnTarget(Found|Lost)|ArVirtualButton' "$1" | awk -v last=$frames '$2 <= last' || true
}
pick "$work/native.txt" >"$work/native.tracked"
pick "$work/wasm.txt" >"$work/wasm.tracked"
if ! grep -q OnTargetFound "$work/native.tracked"; then
  echo "the native run found no cover: the footage is not the tour's" >&2
  exit 1
fi
diff -u "$work/native.tracked" "$work/wasm.tracked"
