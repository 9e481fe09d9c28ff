#!/bin/sh
# folio play in a virtual X server (run under xvfb-run): a mouse click at a button's on-screen
# centre fires the button, and the window shows what the offscreen renderer draws (PSNR >= 40 dB).
# usage: play_window_test.sh FOLIO WINDOW_PROBE BOOK WORKDIR [--camera PICTURE]
set -eu
folio=$1 probe=$2 book=$3 work=$4
shift 4 # the rest goes to both runs
rm -rf "$work"
mkdir -p "$work"
cd "$work"

"$folio" play "$book" --size 360x640 --trace events --until 60 "$@" >trace.txt 2>play.err &
play=$!
stop() { kill "$play" 2>/dev/null || true; }
trap stop EXIT

wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^folio' | head -n 1)
[ -n "$wid" ] || { echo "no folio window"; cat play.err; exit 1; }
sleep 2 # a few frames shown
"$probe" grab folio window.png

# "Next" spans x 113..247, y 560..613 at 360x640 (a third of its 1080x1920 reference).
xdotool mousemove --window "$wid" 180 587 click 1
sleep 1
xdotool key --window "$wid" Escape
wait "$play" || { echo "folio play failed"; cat play.err; exit 1; }
trap - EXIT

grep -q "/UI/Next Button.onClick" trace.txt || { echo "the click did not fire Next"; cat trace.txt; exit 1; }

printf 'at 0.1 screenshot offscreen.png\n' >shot.session
"$folio" run "$book" --render 360x640 --script shot.session --dt 0.1 "$@" >/dev/null
"$probe" psnr window.png offscreen.png 40
