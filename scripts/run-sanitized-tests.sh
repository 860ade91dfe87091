#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build directory of its own and runs the test suite there (GUI tests on
# Qt's offscreen platform). Extra arguments go to CMake, e.g.
# -DTAGWRIGHT_BUILD_GUI=OFF for the Qt-free libraries and tools only.
#
#   scripts/run-sanitized-tests.sh build-asan [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}
shift || true
jobs=${JOBS:-$(nproc)}
# Most tests wait on the simulator rather than compute (see the Makefile).
test_jobs=${TEST_JOBS:-$((jobs * 3))}

launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DTAGWRIGHT_SANITIZE=ON "${launcher[@]}" "$@" > /dev/null
source "$root/scripts/sanitizer-env.sh"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$test_jobs"
