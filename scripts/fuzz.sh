#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each one briefly on
# a copy of its seed corpus. QX_FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=${QX_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${QX_FUZZ_SECONDS:-10}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQX_FUZZ=ON -DQX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
mkdir -p "$build"
if ! cmake --build "$build" -j "${QX_JOBS:-$(nproc)}" --target qx_fuzz_all >"$build/build.log" 2>&1; then
  tail -50 "$build/build.log"; exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
status=0
for target in "$build"/bin/fuzz_*; do
  name=$(basename "$target")
  corpus="$build/corpus/${name#fuzz_}"
  rm -rf "$corpus" && mkdir -p "$corpus"
  cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/" 2>/dev/null || true
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" >"$build/$name.log" 2>&1; then
    echo "fuzz: $name ok ($(grep -c '' "$build/$name.log") log lines)"
  else
    echo "fuzz: $name FAILED"; tail -40 "$build/$name.log"; status=1
  fi
done
exit $status
