#!/usr/bin/env bash
# Builds every libFuzzer target (the fuzz preset, clang) and runs each for a bounded time, a few at
# once. Fails on any crash, leak, timeout or out-of-memory and names the input that caused it.
#
#   scripts/fuzz.sh                       CI: every target, about 3 minutes of fuzzing on 2 cores,
#                                         each from a seed of its own name, so a finding recurs
#   FUZZ_SECONDS=3600 scripts/fuzz.sh     a long run: an hour for each target, randomly seeded
#   FUZZ_TARGETS="catalog archive" ...    only these targets
#
# FUZZ_BUDGET (seconds, default 180) is shared out over the targets when FUZZ_SECONDS is not set;
# FUZZ_JOBS (default: the number of cores) targets run at once. Inputs that reach new code are kept
# in build/fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET); a failing input is saved in
# build/fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# A unity build (cmake/unity_build.cmake): the harnesses are built whole, never edited one file at
# a time here.
cmake --preset fuzz -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build --preset fuzz

bin=$root/build/fuzz/fuzz
mapfile -t all < <(find "$bin" -maxdepth 1 -name '*_fuzz' -type f -executable -printf '%f\n' |
  sed 's/_fuzz$//' | sort)
read -r -a targets <<<"${FUZZ_TARGETS:-${all[*]}}"
jobs=${FUZZ_JOBS:-$(nproc)}
fixed_seeds=
if [ -n "${FUZZ_SECONDS:-}" ]; then
  seconds=$FUZZ_SECONDS
else
  fixed_seeds=1
  rounds=$(((${#targets[@]} + jobs - 1) / jobs))
  seconds=$((${FUZZ_BUDGET:-180} / rounds))
  [ "$seconds" -ge 5 ] || seconds=5
fi

# Largest input worth trying per target: big enough for the format's structure, small enough
# that each run stays fast. Everything not listed gets 64 KiB.
max_len() {
  case $1 in
    archive | target_image | image_probe | texture) echo 262144 ;;
    url) echo 4096 ;;
    calibration) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

# Dictionaries from fuzz/dict: the format's keywords, with JSON syntax for JSON readers.
dicts() {
  case $1 in
    book | scene_reader | template | settings) echo json book_files ;;
    catalog | manifest | footage_path) echo json "$1" ;;
    preferences) echo json ;;
    session_script) echo session_script book_files ;;
    image_probe | target_image | wav_probe | video_probe | texture | audio_decode | video_decode)
      echo media ;;
    gltf) echo json gltf ;;
    *) echo "$1" ;;
  esac
}

run_one() {
  local name=$1 seconds=$2
  local corpus=$root/build/fuzz/corpus/$name findings=$root/build/fuzz/findings/$name
  local log=$root/build/fuzz/logs/$name.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local args=(-max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 -detect_leaks=1
    -artifact_prefix="$findings/")
  local dict=$root/build/fuzz/dict/$name.dict part
  mkdir -p "$(dirname "$dict")"
  : >"$dict"
  for part in $(dicts "$name"); do
    [ -f "$root/fuzz/dict/$part.dict" ] && cat "$root/fuzz/dict/$part.dict" >>"$dict"
  done
  [ -s "$dict" ] && args+=(-dict="$dict")
  [ -n "$fixed_seeds" ] && args+=(-seed="$(printf '%s' "$name" | cksum | cut -d' ' -f1)")
  local seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  if ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin/${name}_fuzz" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    local execs cov
    execs=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || true)
    printf '%-16s ok    %6s exec/s  cov %s\n' "$name" "${execs:-?}" "${cov:-?}"
  else
    printf '%-16s FAILED (log %s)\n' "$name" "$log"
    grep -E 'ERROR|SUMMARY|Test unit written|ALARM|out-of-memory|runtime error' "$log" | head -n 12
    ls -1 "$findings"/* 2>/dev/null | sed 's/^/  failing input: /'
    return 1
  fi
}
export -f run_one max_len dicts
export root bin fixed_seeds

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds" ||
  status=1
exit $status
