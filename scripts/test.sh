#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests.
#   scripts/test.sh            every test, normal build in ./build, where a compiler warning fails the build
#   scripts/test.sh asan       every test under AddressSanitizer and UndefinedBehaviorSanitizer, in
#                              ./build-asan; the first report stops the test program and fails it
#   scripts/test.sh asan-core  the same for the engine, domain, database, operations and presentation
#                              tests only (what CI runs)
# Further arguments go to ctest (for instance -R widgets_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
cmake_args=(-DBRAMBLEWORX_WARNINGS_AS_ERRORS=ON)
ctest_args=()
targets=""
case "${1:-}" in
  asan | asan-core)
    dir=build-asan
    cmake_args=(-DBRAMBLEWORX_SANITIZE=ON -DBRAMBLEWORX_BUILD_BENCH=OFF)
    if [ "$1" = asan-core ]; then
      targets="engine_tests domain_tests database_tests operations_tests presentation_tests"
      ctest_args=(-R '^(engine|domain|database|operations|presentation)_tests')
    fi
    shift
    ;;
esac
bash scripts/setup.sh
BRAMBLEWORX_BUILD_DIR="$dir" BRAMBLEWORX_BUILD_TARGETS="$targets" bash scripts/build.sh ${cmake_args[@]+"${cmake_args[@]}"}
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 900 ${ctest_args[@]+"${ctest_args[@]}"} "$@"
