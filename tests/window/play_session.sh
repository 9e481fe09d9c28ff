# Sourced by the window tests: a fresh work folder, `folio play` started in the background with
# its output kept, and the window it opens. $folio must be set.
#   enter_work WORKDIR          empties WORKDIR and goes there
#   start_play OUT ERR ARGS...  runs `folio play ARGS`; sets $play (its pid) and $wid (its window)
#   end_play                    closes the window with Escape; play must end well
#   wait_line FILE PATTERN [N]  waits until FILE holds N (default 1) lines matching PATTERN
#   grab_until OUT REF DB match|differ
#                               grabs the window into OUT until it matches REF to DB dB (or no
#                               longer does)
# Each waits for what it needs, up to 60 s, never for a fixed time.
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
    wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^folio' | head -n 1)
    [ -n "$wid" ] || fail "no folio window"
    wait_line "$play_out" '^folio play: showing ' || fail "no frame shown"
}

wait_line() {
    for _ in $(seq 600); do
        [ "$(grep -c -- "$2" "$1" 2>/dev/null)" -ge "${3:-1}" ] && return 0
        kill -0 "$play" 2>/dev/null || break
        sleep 0.1
    done
    [ "$(grep -c -- "$2" "$1" 2>/dev/null)" -ge "${3:-1}" ]
}

grab_until() {
    for _ in $(seq 600); do
        if "$probe" grab folio "$1" >/dev/null 2>&1; then
            if "$probe" psnr "$1" "$2" "$3" >/dev/null 2>&1; then
                [ "$4" = match ] && return 0
            elif [ "$4" = differ ]; then
                return 0
            fi
        fi
        kill -0 "$play" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

end_play() {
    xdotool key --window "$wid" Escape
    wait "$play" || fail "folio play failed"
    trap - EXIT
}
