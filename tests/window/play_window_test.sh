#!/bin/sh
# folio play in a virtual X server (run under xvfb-run): a mouse click at a button's on-screen
# centre fires the button, and the window shows what the offscreen renderer draws (PSNR >= 40 dB).
# usage: play_window_test.sh FOLIO WINDOW_PROBE BOOK WORKDIR [--camera PICTURE]
set -eu
folio=$1 probe=$2 book=$3 work=$4
shift 4 # the rest goes to both runs
. "$(dirname "$0")/play_session.sh"
enter_work "$work"
printf 'at 0.1 screenshot offscreen.png\n' >shot.session
"$folio" run "$book" --render 360x640 --script shot.session --dt 0.1 "$@" >/dev/null
start_play trace.txt play.err "$book" --size 360x640 --trace events --until 120 "$@"
grab_until window.png offscreen.png 40 match || fail "the window does not show the offscreen picture"

# "Next" spans x 113..247, y 560..613 at 360x640 (a third of its 1080x1920 reference).
xdotool mousemove --window "$wid" 180 587 click 1
wait_line trace.txt "/UI/Next Button.onClick" || fail "the click did not fire Next"
end_play
"$probe" psnr window.png offscreen.png 40
