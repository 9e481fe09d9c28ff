#!/bin/sh
# folio play with a still picture as the camera, in a virtual X server: the picture is shown
# whole, with bars where its shape differs from the window's, and it goes to the tracker every
# frame, so a cover in it is found.
# usage: play_still_picture_test.sh FOLIO WINDOW_PROBE PAGE_BOOK WORKDIR SQUARE_PICTURE COVER_BOOK COVER
set -eu
folio=$1 probe=$2 book=$3 work=$4 square=$5 cover_book=$6 cover=$7
. "$(dirname "$0")/play_session.sh"
enter_work "$work"

# A square picture in a 320x240 window: bars left and right, the picture's orange top-left
# quarter at x 40..160, y 0..120.
start_play play.out play.err "$book" --camera "$square" --size 320x240 --until 120
fitted=
for _ in $(seq 600); do
    "$probe" grab folio window.png >/dev/null 2>&1 &&
        [ "$("$probe" pixel window.png 5 120)" = "0 0 0" ] &&
        [ "$("$probe" pixel window.png 314 120)" = "0 0 0" ] && { fitted=yes; break; }
    kill -0 "$play" 2>/dev/null || break
    sleep 0.1
done
[ -n "$fitted" ] || fail "the square picture is not shown whole between bars"
set -- $("$probe" pixel window.png 100 60)
[ "$1" -gt 200 ] && [ "$2" -gt 150 ] && [ "$3" -lt 80 ] || fail "the picture is not inside the bars ($*)"
end_play

# The cover as a still picture: found, as `folio track` finds it.
start_play cover.out cover.err "$cover_book" --camera "$cover" --size 320x240 --trace events \
    --until 120 --cache cache
wait_line cover.out 'LighthouseCover TargetEventRelay.OnTargetFound' ||
    fail "the cover in the still picture is never found"
end_play
