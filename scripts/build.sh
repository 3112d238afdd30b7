#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, release with debug info), or into $BRAMBLEWORX_BUILD_DIR.
# Extra arguments go to CMake; $BRAMBLEWORX_BUILD_TARGETS (space-separated) builds only those targets.
# A folder configured before is configured again only when arguments are given: Ninja itself runs CMake
# again when a CMakeLists.txt has changed, and a configure run makes every target look for moc input
# anew.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BRAMBLEWORX_BUILD_DIR:-build}"
read -r -a targets <<< "${BRAMBLEWORX_BUILD_TARGETS:-}"
if [ $# -gt 0 ] || [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$dir" --parallel "$(nproc)" ${targets[@]+--target "${targets[@]}"}
