#!/usr/bin/env bash
# Benchmark of printing: generates a label page of 1248 x 2400 dots (104 x
# 200 mm at 12 dots/mm: a frame, ruled lines, text-like cells, a barcode and
# a dithered grey ramp) as a 1-bit PBM, prints it with qxprint as 1 page and
# as 100 pages, and reports instructions (valgrind), wall time per page and
# peak memory; then compares the engine's row-wise drawing with the
# pixel-at-a-time reference on a full 1-bit page.
#
#   scripts/bench.sh           qxprint alone
#   scripts/bench.sh --peer    also Debian's cups label filter (rastertolabel,
#                              ZPL printer of cups' sample driver) on the same
#                              bits as a cups raster stream, side by side
set -euo pipefail
cd "$(dirname "$0")/.."

peer=0
case "${1:-}" in
  --peer) peer=1 ;;
  "") ;;
  *) echo "usage: scripts/bench.sh [--peer]" >&2; exit 1 ;;
esac

scripts/deps.sh
need=(valgrind time)
((peer)) && need+=(cups cups-ppdc)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "bench: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" != 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=build-release
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j "${QX_JOBS:-$(nproc)}" --target qxprint qxenginebench; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi
python3 scripts/benchpage.py pbm "$work/page.pbm"
python3 - "$work" <<'PY'
import json, sys
op = {"op": "image", "file": "page.pbm", "rect": [0, 0, 1248, 2400]}
for pages in (1, 100):
    with open(f"{sys.argv[1]}/job{pages}.json", "w") as f:
        json.dump({"pages": [[op] for _ in range(pages)]}, f)
PY

# Instructions of a whole process, as valgrind counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# Wall seconds and peak resident KiB of a whole process.
wall_and_peak() {
  /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1
}

declare -A ins wall peak
measure() {  # NAME PAGES COMMAND...
  local name=$1 pages=$2
  shift 2
  ins[$name]=$(instructions "$@")
  read -r w p < <(wall_and_peak "$@")
  wall[$name]=$w
  peak[$name]=$p
}

qxprint=("$build/bin/qxprint")
measure qx1 1 "${qxprint[@]}" "$work/job1.json" -o "$work/out1.kvml"
measure qx100 100 "${qxprint[@]}" "$work/job100.json" -o "$work/out100.kvml"

if ((peer)); then
  python3 scripts/benchpage.py raster "$work/page1.ras" 1
  python3 scripts/benchpage.py raster "$work/page100.ras" 100
  mkdir -p "$work/ppd"
  ppdc -d "$work/ppd" /usr/share/cups/drv/sample.drv 2>/dev/null
  filter=/usr/lib/cups/filter/rastertolabel
  export PPD="$work/ppd/zebra.ppd"
  measure peer1 1 "$filter" 1 bench page 1 "" "$work/page1.ras"
  measure peer100 100 "$filter" 1 bench page 1 "" "$work/page100.ras"
fi

row() {  # LABEL NAME PAGES
  local n=${ins[$2]} w=${wall[$2]} p=${peak[$2]}
  printf '%-26s %14s %14s %12s %12s\n' "$1" "$n" "$((n / $3))" \
    "$(awk -v w="$w" -v n="$3" 'BEGIN { printf "%.4f", w / n }')" "$((p / 1024)) MiB"
}
echo
printf '%-26s %14s %14s %12s %12s\n' "" "instructions" "per page" "s per page" "peak"
row "qxprint, 1 page" qx1 1
row "qxprint, 100 pages" qx100 100
if ((peer)); then
  row "rastertolabel, 1 page" peer1 1
  row "rastertolabel, 100 pages" peer100 100
  awk -v a="${ins[qx1]}" -v b="${ins[peer1]}" -v c="${ins[qx100]}" -v d="${ins[peer100]}" 'BEGIN {
    printf "qxprint / rastertolabel instructions: %.3f (1 page), %.3f (100 pages)\n", a / b, c / d }'
fi
awk -v a="${peak[qx100]}" -v b="${peak[qx1]}" 'BEGIN { printf "qxprint peak memory, 100 pages / 1 page: %.2f\n", a / b }'

echo
printf '%-26s %14s %14s %10s\n' "engine, full 1-bit page" "row-wise" "per pixel" "ratio"
base=$(instructions "$build/bin/qxenginebench" copy none)
for op in copy xor fill erase; do
  rows=$(($(instructions "$build/bin/qxenginebench" "$op" rows) - base))
  ref=$(($(instructions "$build/bin/qxenginebench" "$op" reference) - base))
  printf '%-26s %14s %14s %10s\n' "$op" "$rows" "$ref" "$(awk -v a="$ref" -v b="$rows" 'BEGIN { printf "%.0fx", a / b }')"
done
