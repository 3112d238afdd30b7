#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, release with debug info), or into $BRAMBLEWORX_BUILD_DIR.
# Extra arguments go to CMake; $BRAMBLEWORX_BUILD_TARGETS (space-separated) builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BRAMBLEWORX_BUILD_DIR:-build}"
read -r -a targets <<< "${BRAMBLEWORX_BUILD_TARGETS:-}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" --parallel "$(nproc)" ${targets[@]+--target "${targets[@]}"}
