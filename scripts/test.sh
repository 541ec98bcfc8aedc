#!/usr/bin/env bash
# Builds everything with clang's AddressSanitizer and UndefinedBehaviorSanitizer,
# runs each fuzz target briefly (built in the same folder on the same
# libraries), then runs the whole test suite. Before building it checks that
# no layer of the rendering driver includes a higher one; after building, that
# no layer calls a higher one.
# QX_SKIP_FUZZ=1 leaves the fuzz targets out; QX_JOBS sets the parallel jobs
# (default: all cores); QX_BUILD_DIR the build folder (default: build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
scripts/check_layers.sh
build=${QX_BUILD_DIR:-build-asan}
jobs=${QX_JOBS:-$(nproc)}
# A folder configured with another compiler (build-asan was a g++ build
# before) is configured anew; its objects are rebuilt.
if [ -f "$build/CMakeCache.txt" ] && ! grep -Eq '^CMAKE_CXX_COMPILER:[A-Z]+=(.*/)?clang\+\+$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQX_SANITIZE=ON -DQX_FUZZ=ON \
  -DQX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$build" -j "$jobs"
scripts/check_layers.sh "$build"

if [ "${QX_SKIP_FUZZ:-0}" != 1 ]; then
  QX_FUZZ_BUILD_DIR=$build QX_JOBS=$jobs scripts/fuzz.sh
fi

# Network tests and programs reach loopback addresses only.
export QX_LOOPBACK_ONLY=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$jobs"
