#!/usr/bin/env bash
# scripts/check_layers.sh on a planted tree of two folders of driver/render:
# the clean tree passes; an upward include fails before any build; an upward
# call with no include fails only once the objects are read.
# Usage: check_layers_test.sh CHECK_LAYERS_SCRIPT CXX
set -uo pipefail
check=$1
cxx=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src=$tmp/src
build=$tmp/build
mkdir -p "$src/driver/render/device" "$src/driver/render/draw"
objects=$build/driver/render/CMakeFiles/fixture.dir
mkdir -p "$objects/device" "$objects/draw"

failures=0
# expect STATUS PATTERN ARGS...: the check ends with STATUS and its errors
# match PATTERN (empty: no errors).
expect() {
  local want=$1 pattern=$2
  shift 2
  local out status
  out=$(QX_LAYERS_SOURCE=$src bash "$check" "$@" 2>&1)
  status=$?
  if [ "$status" != "$want" ] || { [ -n "$pattern" ] && ! grep -q -- "$pattern" <<<"$out"; } ||
     { [ -z "$pattern" ] && [ -n "$out" ]; }; then
    echo "FAIL ($*): status $status, wanted $want matching '$pattern'; output:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}
build_objects() {
  for f in device/low draw/high; do
    "$cxx" -c -I"$src" "$src/driver/render/$f.cpp" -o "$objects/$f.cpp.o" || exit 1
  done
}

cat >"$src/driver/render/device/low.h" <<'CPP'
int Low();
CPP
cat >"$src/driver/render/device/low.cpp" <<'CPP'
#include "driver/render/device/low.h"
int Low() { return 1; }
CPP
cat >"$src/driver/render/draw/high.cpp" <<'CPP'
#include "driver/render/device/low.h"
int High() { return Low() + 1; }
CPP
build_objects
expect 0 "" 
expect 0 "" "$build"

# An upward include.
cat >"$src/driver/render/device/low.cpp" <<'CPP'
#include "driver/render/device/low.h"
#include "driver/render/draw/high.h"
int Low() { return 1; }
CPP
expect 1 "driver/render/device/low.cpp:2 includes the higher folder 'draw'"

# An upward call through a local declaration: no include shows it, the
# objects do.
cat >"$src/driver/render/device/low.cpp" <<'CPP'
int High();
int Low() { return High() > 0 ? 1 : 0; }
CPP
build_objects
expect 0 ""
expect 1 "driver/render/device/low.cpp uses High() of the higher folder 'draw' (draw/high.cpp)" "$build"

# A removed source's lingering object is not read.
rm "$src/driver/render/device/low.cpp"
expect 0 "" "$build"

# A build folder without the area's objects is no pass.
expect 1 "no objects of driver/render" "$tmp"

exit $((failures > 0))
