#!/bin/sh
# folio play --watch in a virtual X server: an edited scene shows in the same window; an edit that
# no longer checks prints its fault and the last good scene keeps running; mending it reloads.
# usage: play_watch_test.sh FOLIO WINDOW_PROBE BOOK WORKDIR
set -eu
folio=$1 probe=$2 book=$3 work=$4
. "$(dirname "$0")/play_session.sh"
enter_work "$work"
cp -r "$book" book
start_play play.out play.err book --watch --size 360x640 --until 180
scene=book/scenes/start.json
"$probe" grab folio before.png

# waits until play.out holds N reload lines (each printed once the reloaded scene is drawn)
reloads() {
    wait_line play.out '^folio play: reloaded StartScene$' "$1" || fail "no reload $1"
}

# The header turns from blue to red.
sed -i 's/"color": \[0.1, 0.2, 0.5, 1\]/"color": [0.8, 0.1, 0.1, 1]/' "$scene"
reloads 1
"$probe" grab folio edited.png
printf 'at 0.1 screenshot offscreen.png\n' >shot.session
"$folio" run book --render 360x640 --script shot.session --dt 0.1 >/dev/null
"$probe" psnr edited.png offscreen.png 40 || fail "the window does not show the edited scene"
if "$probe" psnr before.png edited.png 40 >/dev/null; then fail "nothing changed on screen"; fi

# A misspelt type: its fault is printed and the edited scene runs on under the fault's box.
cp "$scene" good.json
sed -i 's/"type": "Button"/"type": "Buton"/' "$scene"
wait_line play.err 'unknown type Buton' || fail "the fault is not printed"
grep -q '^scenes/start.json:[0-9]*:[0-9]*: error: .*unknown type Buton (did you mean Button?)' play.err ||
    fail "the fault is not printed with its place"
grab_until broken.png edited.png 40 differ || fail "the fault is not shown in the window"
kill -0 "$play" 2>/dev/null || fail "play stopped at a broken file"
[ "$(xdotool search --onlyvisible --name '^folio' | head -n 1)" = "$wid" ] || fail "a new window"

cp good.json "$scene"
reloads 2
"$probe" grab folio mended.png
"$probe" psnr mended.png offscreen.png 40 || fail "the mended scene is not shown"

end_play
