#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each one briefly on
# a copy of its seed corpus, QX_JOBS targets at a time. QX_FUZZ_SECONDS sets
# the time per target. The build folder QX_FUZZ_BUILD_DIR (default build-fuzz)
# is configured for the fuzz targets alone unless it is a fuzz build already,
# such as the sanitizer build of scripts/test.sh, whose libraries it reuses.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=${QX_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${QX_FUZZ_SECONDS:-10}
jobs=${QX_JOBS:-$(nproc)}
if ! grep -qs '^QX_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQX_FUZZ=ON -DQX_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
fi
if ! cmake --build "$build" -j "$jobs" --target qx_fuzz_all >"$build/fuzz-build.log" 2>&1; then
  tail -50 "$build/fuzz-build.log"; exit 1
fi

# One target on a fresh copy of its corpus; what it found goes to NAME.result.
fuzz_one() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus="$build/corpus/${name#fuzz_}"
  rm -rf "$corpus" && mkdir -p "$corpus"
  cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/" 2>/dev/null || true
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" >"$build/$name.log" 2>&1; then
    echo "fuzz: $name ok ($(grep -c '' "$build/$name.log") log lines)" >"$build/$name.result"
  else
    { echo "fuzz: $name FAILED"; tail -40 "$build/$name.log"; } >"$build/$name.result"
    return 1
  fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
targets=("$build"/bin/fuzz_*)
status=0 running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
for target in "${targets[@]}"; do
  cat "$build/$(basename "$target").result"
done
exit $status
