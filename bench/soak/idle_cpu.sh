#!/usr/bin/env bash
# idle_cpu.sh FOLIO BOOK PICTURE [SECONDS]: the share of one core that `folio play` takes while it
# shows BOOK's start scene on a still PICTURE and nothing happens, from /proc after a warm-up.
# FOLIO_BASELINE=/path/to/another/folio measures that one too, in the same run, for a ratio.
# Without a display it runs itself under xvfb-run.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
folio=$1 book=$2 picture=$3 seconds=${4:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure FOLIO: prints the percentage of one core
measure() {
    "$1" play "$book" --camera "$picture" --cache "$work/cache" >"$work/play.log" 2>&1 &
    local pid=$! tick
    tick=$(getconf CLK_TCK)
    sleep 5 # the window opens, the picture is tracked, the scene settles
    local t0 s0 t1 s1
    t0=$(awk '{print $14 + $15}' "/proc/$pid/stat") s0=$(date +%s.%N)
    sleep "$seconds"
    t1=$(awk '{print $14 + $15}' "/proc/$pid/stat") s1=$(date +%s.%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v t="$((t1 - t0))" -v k="$tick" -v s0="$s0" -v s1="$s1" \
        'BEGIN { printf "%.1f", 100 * t / k / (s1 - s0) }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
current=$(measure "$folio")
echo "current:  $current % of one core"
if [ -n "${FOLIO_BASELINE:-}" ]; then
    baseline=$(measure "$FOLIO_BASELINE")
    echo "baseline: $baseline % of one core"
    awk -v c="$current" -v b="$baseline" 'BEGIN { if (b > 0) printf "ratio:    %.2f\n", c / b }'
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
