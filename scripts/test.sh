#!/usr/bin/env bash
# Installs what the build needs, builds Folio under ASan+UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
