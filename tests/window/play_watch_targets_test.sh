#!/bin/sh
# folio play --watch in a virtual X server: a target found before a file changes is found again
# in the reloaded scene, and the window shows it as before; an edited picture shows at once.
# usage: play_watch_targets_test.sh FOLIO WINDOW_PROBE BOOK WORKDIR
set -eu
folio=$1 probe=$2 book=$3 work=$4
. "$(dirname "$0")/play_session.sh"
enter_work "$work"
cp -r "$book" book
start_play play.out play.err book --watch --size 320x240 --trace events --until 180
"$probe" grab folio lost.png
xdotool key --window "$wid" 1
wait_line play.out 'OnTargetFound' || fail "the key did not find the target"
grab_until found.png lost.png 40 differ || fail "the target's content does not show"

printf ' \n' >>book/scenes/page.json
wait_line play.out '^folio play: reloaded' || fail "no reload"
grep -q '^folio play: reloaded Page$' play.out || fail "no reload of Page"
"$probe" grab folio reloaded.png
"$probe" psnr reloaded.png found.png 40 || fail "the reloaded scene does not show the target"

# Only a picture changes: the page shows the new one.
cp book/images/checker.png book/images/page.png
wait_line play.out '^folio play: reloaded' 2 || fail "no reload for a picture"
[ "$(grep -c '^folio play: reloaded Page$' play.out)" -eq 2 ] || fail "no reload of Page for a picture"
"$probe" grab folio repainted.png
"$probe" psnr repainted.png found.png 40 >/dev/null && fail "the edited picture does not show"

end_play
# The trace is complete once play has ended.
[ "$(grep -c 'OnTargetFound' play.out)" -eq 3 ] || fail "the reloaded target is not found again"
