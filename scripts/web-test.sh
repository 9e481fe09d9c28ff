#!/usr/bin/env bash
# The browser's side, end to end: builds the web runtime's libraries from Debian's source, the
# runtime itself (cmake --preset web), then folio under ASan pointed at that runtime, and runs the
# browser tests: `folio web`, the page on a stand-in runtime, the demo book on its footage in
# headless Chromium against the native `folio run` of the same footage, and the runtime under node.
#   bash scripts/web-test.sh          JOBS=2 limits parallel jobs (default: nproc)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

bash scripts/setup.sh
JOBS=$jobs bash scripts/web-deps.sh
cmake --preset web
cmake --build --preset web -j"$jobs"
wasm=$(find build/web -name folio-web.wasm -print -quit)
if [ -z "$wasm" ]; then
  echo "web-test: the web build made no folio-web.wasm" >&2
  exit 1
fi
cmake --preset asan -DFOLIO_WEB_RUNTIME_DIR="$root/$(dirname "$wasm")"
cmake --build --preset asan -j"$jobs" --target folio folio-engine web_command_tests psnr_check
ctest --preset asan -L web --output-on-failure -j"$jobs"
ctest --preset web --output-on-failure -j"$jobs"
