# Sourced by the window tests: a fresh work folder, `folio play` started in the background with
# its output kept, and the window it opens. $folio must be set.
#   enter_work WORKDIR          empties WORKDIR and goes there
#   start_play OUT ERR ARGS...  runs `folio play ARGS`; sets $play (its pid) and $wid (its window)
#   end_play                    closes the window with Escape; play must end well
fail() {
    echo "$1"
    for f in "$play_out" "$play_err"; do echo "-- $f"; cat "$f"; done
    exit 1
}

stop() { kill "$play" 2>/dev/null || true; }

enter_work() {
    rm -rf "$1"
    mkdir -p "$1"
    cd "$1"
}

start_play() {
    play_out=$1 play_err=$2
    shift 2
    "$folio" play "$@" >"$play_out" 2>"$play_err" &
    play=$!
    trap stop EXIT
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^folio' | head -n 1)
    [ -n "$wid" ] || fail "no folio window"
    sleep 2 # a few frames shown
}

end_play() {
    xdotool key --window "$wid" Escape
    wait "$play" || fail "folio play failed"
    trap - EXIT
}
