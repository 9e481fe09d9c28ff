#!/usr/bin/env bash
# Installs what the build needs, builds the browser runtime (its libraries from Debian's sources)
# and Folio under ASan+UBSan, runs every test, the browser's too, then the fuzzers.
# Each phase prints its wall and CPU time, so the budget of CI can be kept per phase.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs

phase() {
  local TIMEFORMAT="ci: $1: %0R s wall, %0U s user, %0S s sys"
  shift
  time "$@"
}

phase setup bash scripts/setup.sh
phase web-deps bash scripts/web-deps.sh
# Before the ASan build is configured: its browser tests are added only when the runtime is there.
# Unity builds (cmake/unity_build.cmake): a whole build reads each shared header once per batch.
export unity=-DCMAKE_UNITY_BUILD=ON
phase web-build bash -c 'cmake --preset web $unity >/dev/null && cmake --build --preset web'
phase build bash -c 'cmake --preset asan $unity >/dev/null && cmake --build --preset asan'
phase test bash scripts/asan_tests.sh
# The short soak: two minutes of the long evening's session (tests of the Soak configuration).
phase soak ctest --preset asan -C Soak -L soak
phase web-test ctest --preset web
if [ -x scripts/fuzz.sh ]; then
  phase fuzz bash scripts/fuzz.sh
fi
