#!/usr/bin/env bash
# Prints the example label: installs what the build needs, makes a release
# build, and prints examples/label.json through the rendering driver on a
# fresh simulated machine to label.kvml, listing the stream on the way.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${QX_JOBS:-$(nproc)}" --target qxprint

"$build/bin/qxprint" examples/label.json -o label.kvml --list
echo "demo: wrote label.kvml ($(wc -c < label.kvml) bytes)"
