#!/usr/bin/env bash
# Renders every animation under assets/animations/ into a contact sheet (12 frames) with rlottie,
# so that each can be looked at. Usage: scripts/assets/render_sheets.sh [OUTDIR]  (default /tmp/lottie-sheets)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-/tmp/lottie-sheets}"
mkdir -p "$out"
bin="$out/render_sheet"
g++ -std=c++20 -O1 -fPIC -o "$bin" "$here/render_sheet.cpp" $(pkg-config --cflags --libs Qt6Gui rlottie)
QT_QPA_PLATFORM=offscreen "$bin" "$out" "$root"/assets/animations/*.json
echo "sheets in $out"
