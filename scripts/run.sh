#!/usr/bin/env bash
# Installs what is missing, builds the application alone (the program, the app library and its modules;
# no tests or benchmarks), and starts it (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BRAMBLEWORX_BUILD_TARGETS=brambleworx bash scripts/build.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/bin/brambleworx
else
  echo "No display: starting under xvfb-run."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/bin/brambleworx
fi
