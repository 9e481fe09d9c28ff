#!/usr/bin/env bash
# Plays the bundled demo book end to end: installs what the build needs, builds Folio, packs the
# book's content, films the tour as synthetic footage, runs the book with the real tracker and the
# real content system, and prints a readable timeline of what happened. Tool output goes to log
# files under build/demo/logs; a step that fails shows the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/demo
logs=$out/logs
book=$out/book
folio=build/release/src/app/folio
mkdir -p "$logs"

# step LOG COMMAND...: runs COMMAND with its output in LOG; on failure shows the log's end.
step() {
    local log=$logs/$1
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "failed: $* (last lines of $log):" >&2
        tail -n 25 "$log" >&2
        exit 1
    fi
}

# The build on one line: ninja's [done/total] counter, redrawn in place on a terminal.
build() {
    local log=$logs/build.log line
    set +e
    cmake --build --preset release --target folio 2>&1 | tee "$log" | while IFS= read -r line; do
        if [ -t 1 ] && [[ $line =~ ^\[([0-9]+/[0-9]+)\] ]]; then
            printf '\r== building folio: %s ' "${BASH_REMATCH[1]}"
        fi
    done
    local status=${PIPESTATUS[0]}
    set -e
    [ -t 1 ] && printf '\r'
    if [ "$status" -ne 0 ]; then
        echo "failed: the build (last lines of $log):" >&2
        grep -E 'error|FAILED' "$log" | tail -n 25 >&2 || tail -n 25 "$log" >&2
        exit 1
    fi
    echo "== built $folio                    "
}

echo "== installing what the build needs (scripts/setup.sh)"
step setup.log bash scripts/setup.sh
step configure.log cmake --preset release
build

rm -rf "$book" "$out/cache"
cp -r books/demo "$book"
rm -rf "$book/content"
step pack.log "$folio" pack "$book/content-src" --out "$book/content" --version 1
step check.log "$folio" check "$book"
echo "== packed and checked the book's content: $book/content"

footage=$out/tour.avi
if [ ! -s "$footage" ] || [ books/demo/footage/tour_camera.json -nt "$footage" ]; then
    echo "== filming the tour (folio footage books/demo/footage/tour_camera.json)"
    step footage.log "$folio" footage books/demo/footage/tour_camera.json --out "$footage"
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
    echo "the tour did not go as expected (exit $status)"
else
    echo "every check of the tour held"
fi
echo
echo "files:"
file() { printf '  %-34s %s\n' "$1" "$2"; }
file "$folio" "the folio command"
file "$book/" "the book as played; its packed content in content/"
file "$footage" "the filmed tour (${footage%.avi}.truth.json: where the targets were)"
file "$out/tour_camera.session" "the tour's checks without its scripted camera reports"
file "$out/trace.txt" "the full trace of the run"
file "$out/cache/" "the content system's download cache"
file "$logs/" "the output of each step"
exit "$status"
