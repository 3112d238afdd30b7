#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the app need.
# Idempotent: does nothing when all packages are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # Qt 6 Widgets, Multimedia (GStreamer backend), tests and the Designer .ui compiler
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev
  qt6-qpa-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # coroutines, store, JSON, secrets, animations
  qcoro-qt6-dev libsqlite3-dev nlohmann-json3-dev qtkeychain-qt6-dev librlottie-dev
  # time zones for the app zone
  tzdata
  # tests and benchmarks (clang-format: the format check)
  clang-format googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libical-dev
  # the SQLite shell: the yardstick of the backup benchmark
  sqlite3
  # running without a display
  xvfb xauth
  # a default font for the UI text (the title font is bundled), and colour emoji for the help page
  fonts-dejavu-core fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
