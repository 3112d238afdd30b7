#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh         the normal build, in ./build
#   scripts/test.sh asan    with AddressSanitizer and UndefinedBehaviorSanitizer, in ./build-asan;
#                           the first report stops the test program and fails it
# Further arguments go to ctest (for instance -R 'engine|database|util' for some programs only).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
cmake_args=()
if [ "${1:-}" = asan ]; then
  shift
  dir=build-asan
  cmake_args=(-DBRAMBLEWORX_SANITIZE=ON -DBRAMBLEWORX_BUILD_BENCH=OFF)
fi
bash scripts/setup.sh
BRAMBLEWORX_BUILD_DIR="$dir" bash scripts/build.sh "${cmake_args[@]}"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
