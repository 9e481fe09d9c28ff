#!/usr/bin/env bash
# Plays the bundled demo book end to end: installs what the build needs, builds Folio, packs the
# book's content, films the tour as synthetic footage, runs the book with the real tracker and the
# real content system, and prints a readable timeline of what happened.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
echo "== building (release)"
cmake --preset release >/dev/null
cmake --build --preset release --target folio

folio=build/release/src/app/folio
out=build/demo
book=$out/book
mkdir -p "$out"

echo "== packing the book's content (folio pack) into $book/content"
rm -rf "$book" "$out/cache"
cp -r books/demo "$book"
rm -rf "$book/content"
"$folio" pack "$book/content-src" --out "$book/content" --version 1 >/dev/null
"$folio" check "$book"

footage=$out/tour.avi
if [ ! -s "$footage" ] || [ books/demo/footage/tour_camera.json -nt "$footage" ]; then
    echo "== filming the tour (folio footage books/demo/footage/tour_camera.json)"
    "$folio" footage books/demo/footage/tour_camera.json --out "$footage" >/dev/null
fi

# With the camera the tracker reports covers, pages and fingers itself, so the tour's own scripted
# reports are left out. The download is throttled to 1 MB/s so that its progress shows.
grep -v -E '^at [0-9.]+ (found|lost|press|release) ' books/demo/sessions/tour.session \
    >"$out/tour_camera.session"
play() {
    local trace=$1
    shift
    rm -rf "$out/cache"
    "$folio" run "$book" --cache "$out/cache" --throttle 1000000 \
        --trace log,events,input,objects "$@" >"$trace" 2>&1
}

echo
echo "== the tour: \"The Lighthouse Keeper\", filmed and tracked"
echo
status=0
play "$out/trace.txt" --script "$out/tour_camera.session" --camera "$footage" || status=$?
if [ "$status" -ne 0 ]; then
    echo "  (the tracked run missed some of the tour's checks, see $out/trace.txt;"
    echo "   playing the tour with scripted camera reports instead)"
    echo
    status=0
    play "$out/trace.txt" --script books/demo/sessions/tour.session || status=$?
fi
awk -f books/demo/tools/timeline.awk "$out/trace.txt"
echo
if [ "$status" -ne 0 ]; then
    echo "the tour did not go as expected (exit $status); full trace: $out/trace.txt"
    exit "$status"
fi
echo "every check of the tour held; full trace: $out/trace.txt"
