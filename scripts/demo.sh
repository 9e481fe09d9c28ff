#!/usr/bin/env bash
# Films the bundled demo book: installs what the build needs, builds Folio, packs the book's
# content and serves it over HTTP from a local port, films the tour as camera footage, and runs
# the book on that footage with the real tracker and the real content system, drawn at 1280x720.
# It writes demo-out/tour.mp4 (picture and sound), demo-out/tour.png (key frames with their
# times) and demo-out/timeline.txt. Any step that fails stops the demo with its reason.
#   bash scripts/demo.sh          make the film
#   bash scripts/demo.sh --play   make it, then open the same tour in a window (needs a display)
set -euo pipefail
cd "$(dirname "$0")/.."

play=false
for arg in "$@"; do
    case $arg in
    --play) play=true ;;
    -h | --help)
        sed -n '2,8s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "demo.sh: unknown option $arg (try --help)" >&2
        exit 2
        ;;
    esac
done
if $play && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo.sh: --play needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
    exit 2
fi

out=demo-out
work=build/demo
logs=$work/logs
book=$work/book
frames=$work/frames
folio=build/release/src/app/folio
sheet=build/release/books/demo/tools/contact_sheet
fill_check=build/release/books/demo/tools/fill_check
contrast_check=build/release/books/demo/tools/contrast_check
started=$SECONDS
rm -rf "$logs" "$frames"
mkdir -p "$logs" "$frames" "$out"

fail() {
    echo "demo failed: $*" >&2
    exit 1
}

# step LOG COMMAND...: runs COMMAND with its output in LOG; on failure shows the log's end.
step() {
    local log=$logs/$1
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "demo failed: $* (last lines of $log):" >&2
        tail -n 25 "$log" >&2
        exit 1
    fi
}

# The build on one line: ninja's [done/total] counter, redrawn in place on a terminal.
build() {
    local log=$logs/build.log line status
    set +e
    cmake --build --preset release --target folio contact_sheet fill_check 2>&1 | tee "$log" |
        while IFS= read -r line; do
            if [ -t 1 ] && [[ $line =~ ^\[([0-9]+/[0-9]+)\] ]]; then
                printf '\r== building folio: %s ' "${BASH_REMATCH[1]}"
            fi
        done
    status=${PIPESTATUS[0]}
    set -e
    if [ -t 1 ]; then printf '\r'; fi
    if [ "$status" -ne 0 ]; then
        echo "demo failed: the build (last lines of $log):" >&2
        grep -E 'error|FAILED' "$log" | tail -n 25 >&2 || tail -n 25 "$log" >&2
        exit 1
    fi
    echo "== built $folio                    "
}

echo "== installing what the build needs (scripts/setup.sh)"
step setup.log bash scripts/setup.sh
step configure.log cmake --preset release
build

# The book as played is a copy: its content is packed there and its catalogue points at the
# local server; the committed book is never changed.
rm -rf "$book" "$work/cache"
cp -r books/demo "$book"
rm -rf "$book/content"
step pack.log "$folio" pack "$book/content-src" --out "$book/content" --version 1
echo "== packed the book's content: $book/content"

server_pid=
stop_server() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    server_pid=
}
trap stop_server EXIT

: >"$logs/serve.log" # read below before the server may have written to it
"$folio" serve "$book/content" --port 0 >"$logs/serve.log" 2>&1 &
server_pid=$!
url=
for _ in $(seq 100); do
    url=$(sed -n 's/^serving .* at \(http:\/\/[^ ]*\).*$/\1/p' "$logs/serve.log")
    [ -n "$url" ] && break
    kill -0 "$server_pid" 2>/dev/null || fail "folio serve stopped at start: $(tail -n 3 "$logs/serve.log")"
    sleep 0.1
done
[ -n "$url" ] || fail "folio serve printed no address within 10 s (see $logs/serve.log)"
url=${url%/}
catalog=$url/catalog.json
sed -i "s|\"catalog\": \"content/catalog.json\"|\"catalog\": \"$catalog\"|" "$book/book.json"
grep -qF "\"$catalog\"" "$book/book.json" || fail "could not point $book/book.json at $catalog"
step check.log "$folio" check "$book"
echo "== serving the content at $url (the catalogue: $catalog)"

footage=$work/tour.avi
if [ ! -s "$footage" ] || [ books/demo/footage/tour_camera.json -nt "$footage" ] ||
    [ "$folio" -nt "$footage" ]; then
    echo "== filming the camera's view of the table (books/demo/footage/tour_camera.json)"
    step footage.log "$folio" footage books/demo/footage/tour_camera.json --out "$footage"
fi

# The key frames: book time and what they show.
key_frames=(
    "0.8|the title card over the covers"
    "1.45|both covers on the table"
    "2.05|a cover found, its model"
    "3.4|the book opened"
    "5.8|the shore's models"
    "7.2|the bell lights up, rings"
    "8.6|the gull lights up, cries"
    "9.6|the crab grown, a gull"
    "11.2|the mill: the storm film"
    "12.6|the mill, the ghost ship"
    "14.0|the horn lights up"
    "16.8|the keeper narrates"
    "21.9|the film panel"
    "23.2|the page player"
    "25.2|the eye hides buttons"
    "28.6|back to the covers, the end card"
)
# The camera's footage makes the tour's found, lost, press and release reports; the script keeps
# the tour's taps and checks and adds the key frames. The checks made while the start scene loads
# (at 2.25 s) are left out too: the download runs in wall-clock time and the film in book time, so
# on a machine busy drawing 1280x720 the book may already be open then. The tour's own scene test
# keeps them.
session=$work/tour.session
grep -v -E '^at [0-9.]+ ((found|lost|press|release) |end$)|^at 2\.25 expect ' \
    books/demo/sessions/tour.session >"$session"
# The title card opens the film over both covers. Back at the covers the end card closes it, the
# reloaded start scene's AR camera waiting as the tour's does at the start, so that the book is not
# chosen again.
cat >>"$session" <<'EOF'
at 0 activate /UI/TitleCard
at 1.3 deactivate /UI/TitleCard
at 28.02 deactivate /ARCamera
at 28.02 activate /UI/EndCard
EOF
sheet_args=()
for entry in "${key_frames[@]}"; do
    t=${entry%%|*}
    picture=$frames/$(printf 'frame_%05.1f.png' "$t")
    echo "at $t screenshot $picture" >>"$session"
    sheet_args+=("$picture=$(printf '%5.1f s  %s' "$t" "${entry#*|}")")
done
# At each key moment what it shows is in the picture where the film frames it (pixels of the
# 1280x720 frame: x0, y0, x1, y1): the cards, the models over their pages, a press's light, the
# films, the enlarged portrait in the middle.
cat >>"$session" <<'EOF'
at 0.8 expect bounds /UI/TitleCard ~= [77, 101, 1203, 288] 5
at 2.05 expect bounds /Covers/LighthouseCover/LighthouseCoverModel ~= [447, -46, 834, 403] 60
at 5.8 expect bounds /Pages/Page1/Lighthouse/LighthouseModel ~= [300, 59, 544, 439] 60
at 7.2 expect bounds /Pages/Page1/BellButton/Light ~= [294, 530, 463, 628] 60
at 11.2 expect bounds /Pages/Page2/StormVideo ~= [672, 332, 955, 451] 60
at 12.6 expect bounds /Pages/Page2/GhostShip/Keyed ~= [677, 437, 1004, 585] 60
at 14.0 expect bounds /Pages/Page2/HornButton/Light ~= [347, 311, 489, 381] 60
at 16.8 expect bounds /ARCamera/Front/KeeperPicture ~= [451, 177, 829, 555] 60
at 21.9 expect bounds /UI/Cinema ~= [320, 173, 960, 547] 5
at 28.6 expect bounds /UI/EndCard ~= [77, 101, 1203, 288] 5
EOF
# And nothing in front of it hides it: no panel, label or other model (the share of its drawing
# seen; what is see-through counts by its opacity).
cat >>"$session" <<'EOF'
at 2.05 expect visible /Covers/LighthouseCover/LighthouseCoverModel 0.98
at 5.8 expect visible /Pages/Page1/Lighthouse/LighthouseModel 0.98
at 5.8 expect visible /Pages/Page1/Keeper 0.98
at 7.2 expect visible /Pages/Page1/BellButton/Light 0.98
at 8.6 expect visible /Pages/Page1/GullButton/Light 0.98
at 9.6 expect visible /Pages/Page1/Crab 0.98
at 9.6 expect visible /Pages/Page1/Seagull 0.98
at 11.2 expect visible /Pages/Page2/StormVideo 0.98
at 12.6 expect visible /Pages/Page2/GhostShip/Keyed 0.98
at 12.6 expect visible /Pages/Page2/Mill 0.98
at 14.0 expect visible /Pages/Page2/HornButton/Light 0.98
at 16.8 expect visible /ARCamera/Front/KeeperPicture 0.99
at 18.8 expect visible /ARCamera/Front/KeeperPicture 0.99
EOF
echo "at 29.8 end" >>"$session"

# The download is throttled so that the progress bar is seen filling. HTTP transfers start with a
# burst above the limit, so the limit is lower than the 1 MB/s that local files get.
throttle=300000
echo "== the tour: \"The Lighthouse Keeper\", tracked on the footage and drawn at 1280x720"
trace=$work/trace.txt
status=0
"$folio" run "$book" --script "$session" --camera "$footage" --cache "$work/cache" \
    --throttle "$throttle" --dt 0.0166666666667 --render 1280x720 --record "$out/tour.mp4" \
    --trace log,events,input,objects,remote >"$trace" 2>&1 &
run_pid=$!
# The run's progress in book seconds, from its trace, redrawn in place on a terminal.
while kill -0 "$run_pid" 2>/dev/null; do
    if [ -t 1 ]; then
        printf '\r== the tour: %s of 29.8 book seconds ' "$(tail -n 1 "$trace" | cut -d ' ' -f 1)"
    fi
    sleep 1
done
wait "$run_pid" || status=$?
if [ -t 1 ]; then printf '\r== the tour was filmed: %s            \n' "$out/tour.mp4"; fi
server_alive=true
kill -0 "$server_pid" 2>/dev/null || server_alive=false

{
    echo "The tour of \"The Lighthouse Keeper\" (book seconds; content from $catalog)"
    echo
    awk -f books/demo/tools/timeline.awk "$trace"
} >"$out/timeline.txt"

if [ "$status" -ne 0 ]; then
    {
        echo "demo failed: the tracked tour exited $status"
        $server_alive || echo "  the content server ($url) was no longer running"
        grep -E 'remote .*(fail|error|refused|mismatch|hash)|onFalied|folio: ' "$trace" | head -n 8 |
            sed 's/^/  /' || true
        grep -E ':[0-9]+: expected' "$trace" | head -n 8 | sed 's/^/  /' || true
        echo "  the trace: $trace; the timeline: $out/timeline.txt"
    } >&2
    exit 1
fi

step sheet.log "$sheet" "$out/tour.png" 4 "${sheet_args[@]}"

# Every text of the tour reads against what is drawn behind it: a contrast of at least 4.5:1,
# measured on the key frames (each text's box in pixels and its colour, as the scenes place them).
echo "== checking the film: every text against what is behind it"
gold=FFD666 label=FFD933 white=FFFFFF ink=0F142E
audit=(
    "0.8|title=80,105,1200,195,$gold line=80,205,1200,280,$white hint=24,30,1103,97,$white"
    "0.8|exit=1130,30,1257,84,$white"
    "2.0|loading=352,550,650,582,$white"
    "8.6|bell=267,485,463,516,$label gull=790,485,986,516,$label hints=949,106,1091,135,$white"
    "8.6|mode=955,142,1258,191,$white home=22,22,238,85,$white crab=22,562,285,618,$white"
    "8.6|twin=7,642,206,702,$ink left=90,204,146,233,$white spread=22,368,278,396,$white"
    "16.8|caption=362,566,918,606,$white keeper=22,429,285,485,$white"
    "21.9|close=809,115,951,164,$white"
    "23.2|hint=24,107,870,185,$white"
    "28.6|title=80,105,1200,195,$gold line=80,205,1200,280,$white"
)
: >"$logs/contrast.log"
for entry in "${audit[@]}"; do
    picture=$frames/$(printf 'frame_%05.1f.png' "${entry%%|*}")
    read -ra texts <<<"${entry#*|}"
    if ! "$contrast_check" "$picture" 4.5 "${texts[@]}" >>"$logs/contrast.log"; then
        fail "a text does not read against what is behind it: $(grep -E 'below|no text' \
            "$logs/contrast.log" | head -n 3)"
    fi
done
contrast=$(awk '{ r = $3; sub(/:1.*/, "", r); r += 0; n++; if (n == 1 || r < min) { min = r; what = $2 } }
    END { printf "%d texts, the least %.1f:1 (%s)", n, min, what }' "$logs/contrast.log")

# The camera stays over the table: the footage's empty fill (#5a5a5a) is never more than 2 % of
# a frame of the film. Checked on a quarter-size copy, which is as flat where the fill is.
echo "== checking the film: the camera stays over the table, the sound's loudness"
if ! ffmpeg -nostdin -loglevel error -i "$out/tour.mp4" -vf scale=320:180 -f rawvideo \
    -pix_fmt rgb24 - 2>"$logs/fill.log" | "$fill_check" 320 180 60 5a5a5a 0.02 >>"$logs/fill.log"; then
    fail "the camera looks past the table: $(tail -n 1 "$logs/fill.log")"
fi

# The film's loudness as a viewer's player measures it (EBU R 128), and its digital silence.
ffmpeg -nostdin -hide_banner -nostats -i "$out/tour.mp4" \
    -filter_complex "[0:a]ebur128=peak=true,silencedetect=noise=-90dB:duration=0.05" \
    -f null - >"$logs/loudness.log" 2>&1 || fail "ffmpeg could not measure the film's sound"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/tour.mp4")
read -r integrated range peak silence < <(awk -v len="$length" '
    /silence_duration:/ { silent += $NF }
    /^ *I:/ { i = $2 }
    /^ *LRA:/ { lra = $2 }
    /^ *Peak:/ { peak = $2 }
    END { printf "%s %s %s %.1f\n", i, lra, peak, 100 * silent / len }' "$logs/loudness.log")
loudness="$integrated LUFS integrated, range $range LU, true peak $peak dBTP"
loudness+=", digital silence $silence %"

# Mixed like a film: the narration at -16 LUFS (+-1 LU), no effect more than 3 LU above it, true
# peak at most -1 dBTP, under 5 % digital silence. Each sound is measured over its own moment of
# the film, found in the timeline.
window_loudness() {
    ffmpeg -nostdin -hide_banner -nostats -ss "$1" -t "$2" -i "$out/tour.mp4" -vn -af ebur128 \
        -f null - 2>&1 | awk '/^ *I:/ { i = $2 } END { print i }'
}
narration_at=$(awk '/narrates$/ { print $1; exit }' "$out/timeline.txt")
[ -n "$narration_at" ] || fail "the timeline shows no narration to measure"
narration=$(window_loudness "$narration_at" 3.4)
effects=""
loudest=-99
while read -r at seconds what; do
    lufs=$(window_loudness "$at" "$seconds")
    effects+="${effects:+, }$what $lufs"
    loudest=$(awk -v a="$lufs" -v b="$loudest" 'BEGIN { print (a > b ? a : b) }')
done < <(awk '/lights up and plays its sound$/ { print $1, 1.0, $4 }
              /the seagull cries$/ { print $1, 0.4, "seagull" }
              /plays with its sound$/ { print $1, 3.0, "storm" }' "$out/timeline.txt")
loudness+="; narration $narration LUFS, effects: $effects"

# Where each sound is heard: its left and right RMS levels over its moment, placed by where its
# object is on the screen (a sound of no object on screen is centred).
channel_levels() {
    ffmpeg -nostdin -hide_banner -nostats -ss "$1" -t "$2" -i "$out/tour.mp4" -vn \
        -af astats=measure_overall=none:measure_perchannel=RMS_level -f null - 2>&1 |
        awk '/RMS level dB:/ { v[n++] = $NF } END { printf "L %.1f R %.1f dB", v[0], v[1] }'
}
stereo=""
while read -r at seconds what; do
    stereo+="${stereo:+, }$what $(channel_levels "$at" "$seconds")"
done < <(awk '/lights up and plays its sound$/ { print $1, 0.6, $4 }
              /the seagull cries$/ { print $1, 0.4, "seagull" }
              /plays with its sound$/ { print $1, 1.0, "storm" }
              /narrates$/ { print $1, 3.4, "narration" }' "$out/timeline.txt")
mix_fault=$(awk -v n="$narration" -v e="$loudest" -v peak="$peak" -v silence="$silence" 'BEGIN {
    if (n < -17 || n > -15) print "the narration is " n " LUFS, not -16 +-1"
    else if (e > n + 3) print "an effect is " e " LUFS, more than 3 LU above the narration (" n ")"
    else if (peak > -1) print "the true peak is " peak " dBTP, above -1"
    else if (silence >= 5) print silence " % of the film is digital silence" }')
[ -z "$mix_fault" ] || fail "the film's sound is off its mix: $mix_fault ($loudness)"

if $play; then
    echo "== opening the same tour in a window (folio play, the footage's 30 s; Esc quits sooner)"
    rm -rf "$work/play-cache"
    "$folio" play "$book" --camera "$footage" --cache "$work/play-cache" --throttle "$throttle" \
        --until 30 ||
        fail "folio play exited $?"
fi
stop_server

files() {
    file() { printf '  %-26s %s\n' "$1" "$2"; }
    file "$out/tour.mp4" "the film: the tracked tour at 1280x720 with its sound"
    file "$out/tour.png" "the contact sheet: ${#key_frames[@]} key frames with their times"
    file "$out/timeline.txt" "this timeline"
    file "$book/" "the book as played, its catalogue at the local server"
    file "$footage" "the camera's footage of the table"
    file "$trace" "the full trace of the run"
    file "$frames/" "the key frames at full size"
    file "$logs/" "the output of each step"
}
{
    echo
    echo "every check of the tour held"
    echo "the camera stays over the table: $(tail -n 1 "$logs/fill.log")"
    echo "every text reads against what is behind it: $contrast"
    echo "the sound: $loudness"
    echo "stereo: $stereo"
    echo
    echo "files:"
    files
} >>"$out/timeline.txt"

cat "$out/timeline.txt"
echo
echo "== done in $((SECONDS - started)) s"
