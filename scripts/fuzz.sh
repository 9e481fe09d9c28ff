#!/usr/bin/env bash
# Builds the scene-reader fuzz target with clang and runs it for a bounded time (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target scene_reader_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work"/
./build/fuzz/src/scene_data/scene_reader_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -max_len=65536 \
  -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$work" 2>&1 | tail -n 12
