#!/usr/bin/env bash
# scripts/check_layers.sh on a planted tree of two folders in each area
# (device and draw of driver/render, sheet and pages of driver/ui, job and
# print of tools/qxprint): the clean
# tree passes; an upward include fails before any build; an upward call with
# no include fails only once the objects are read.
# Usage: check_layers_test.sh CHECK_LAYERS_SCRIPT CXX
set -uo pipefail
check=$1
cxx=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src=$tmp/src
build=$tmp/build

# The planted folders of each area, the lower one first.
declare -A low=([driver/render]=device [driver/ui]=sheet [tools/qxprint]=job)
declare -A high=([driver/render]=draw [driver/ui]=pages [tools/qxprint]=print)
objects() { echo "$build/$1/CMakeFiles/fixture.dir"; }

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
  local area
  for area in "${!low[@]}"; do
    for f in "${low[$area]}/low" "${high[$area]}/high"; do
      [ -e "$src/$area/$f.cpp" ] || continue
      "$cxx" -c -I"$src" "$src/$area/$f.cpp" -o "$(objects "$area")/$f.cpp.o" || exit 1
    done
  done
}
# The clean tree of an area: the higher folder calls the lower one.
plant() {
  local area=$1 lo=${low[$1]} hi=${high[$1]}
  mkdir -p "$src/$area/$lo" "$src/$area/$hi" "$(objects "$area")/$lo" "$(objects "$area")/$hi"
  cat >"$src/$area/$lo/low.h" <<'CPP'
int Low();
CPP
  cat >"$src/$area/$lo/low.cpp" <<CPP
#include "$area/$lo/low.h"
int Low() { return 1; }
CPP
  cat >"$src/$area/$hi/high.cpp" <<CPP
#include "$area/$lo/low.h"
int High() { return Low() + 1; }
CPP
}

for area in "${!low[@]}"; do plant "$area"; done
build_objects
expect 0 ""
expect 0 "" "$build"

for area in "${!low[@]}"; do
  lo=${low[$area]} hi=${high[$area]}
  # An upward include.
  cat >"$src/$area/$lo/low.cpp" <<CPP
#include "$area/$lo/low.h"
#include "$area/$hi/high.h"
int Low() { return 1; }
CPP
  expect 1 "$area/$lo/low.cpp:2 includes the higher folder '$hi'"

  # An upward call through a local declaration: no include shows it, the
  # objects do.
  cat >"$src/$area/$lo/low.cpp" <<'CPP'
int High();
int Low() { return High() > 0 ? 1 : 0; }
CPP
  build_objects
  expect 0 ""
  expect 1 "$area/$lo/low.cpp uses High() of the higher folder '$hi' ($hi/high.cpp)" "$build"
  plant "$area"
  build_objects
done

# A removed source's lingering object is not read.
rm "$src/driver/render/device/low.cpp"
expect 0 "" "$build"

# A build folder without an area's objects is no pass.
expect 1 "no objects of driver/render" "$tmp"
expect 1 "no objects of driver/ui" "$tmp"

# A missing area is no pass.
rm -r "$src/driver/ui"
expect 1 "driver/ui is missing"

exit $((failures > 0))
