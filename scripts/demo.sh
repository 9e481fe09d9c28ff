#!/usr/bin/env bash
# Plays the bundled demo book end to end: installs what the build needs, builds Folio, packs the
# book's content, films the tour for the tracker, runs the book and prints a readable timeline.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
echo "== building (release)"
cmake --preset release >/dev/null
cmake --build --preset release

folio=build/release/src/app/folio
out=build/demo
book=$out/book

echo "== packing the book's content"
rm -rf "$book" "$out/cache"
mkdir -p "$out"
cp -r books/demo "$book"
rm -rf "$book/content"
"$folio" pack "$book/content-src" --out "$book/content" --version 1 >/dev/null
"$folio" check "$book"

camera=()
if "$folio" run --help | grep -q -- '--camera' && "$folio" footage --help >/dev/null 2>&1; then
    footage=$out/tour.avi
    if [ ! -s "$footage" ] || [ books/demo/footage/tour_camera.json -nt "$footage" ]; then
        echo "== filming the tour (synthetic footage for the tracker)"
        "$folio" footage books/demo/footage/tour_camera.json --out "$footage" >/dev/null
    fi
    camera=(--camera "$footage")
fi

echo "== the tour"
status=0
"$folio" run "$book" --script books/demo/sessions/tour.session --cache "$out/cache" \
    --trace log,events,input,objects "${camera[@]}" >"$out/trace.txt" 2>&1 || status=$?
awk -f books/demo/tools/timeline.awk "$out/trace.txt"
echo
if [ "$status" -ne 0 ]; then
    echo "the tour did not go as expected (exit $status); full trace: $out/trace.txt"
    exit "$status"
fi
echo "the tour went as expected; full trace: $out/trace.txt"
