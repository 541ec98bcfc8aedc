#!/usr/bin/env bash
# Benchmark of printing: generates a label page of 1248 x 2400 dots (104 x
# 200 mm at 12 dots/mm: a frame, ruled lines, text-like cells, a barcode and
# a dithered grey ramp) as a 1-bit PBM and prints it with qxprint on a free
# paper of exactly that size, as 1 page and as 100 pages, and as 1 page whose
# settings come in two steps (a head density stored as the printer's default
# devmode, the paper in the job's own devmode, merged by the driver's user
# interface as an application's document settings are); every page of the
# stream is read back from its raster blocks and must be the benchmark page,
# dot for dot, so both sides do the same work. Then the same full page with
# 1, 100 and 1,000 text items of 20 characters in a printer font, and with 1
# and 100 in a TrueType face (drawn into the image). A UI run pictures the
# paper registration dialog: of its instructions, those of its text in the
# window system's glyphs (the font libraries loaded, the faces opened, each
# glyph rendered once) and of fontconfig's start. It reports instructions
# of the whole process (valgrind), the marginal cost of one more page or item,
# wall time and peak memory; last it compares the engine's row-wise drawing
# with the pixel-at-a-time reference on a full 1-bit page.
#
#   scripts/bench.sh           qxprint alone
#   scripts/bench.sh --peer    also Debian's cups label filter (rastertolabel,
#                              ZPL printer of cups' sample driver) on the same
#                              bits as a cups raster stream, side by side
#
# Every output goes to a temporary folder, removed at the end.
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
       cmake --build "$build" -j "${QX_JOBS:-4}" --target qxprint qxenginebench qxui QXDRV1; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi
python3 scripts/benchpage.py pbm "$work/page.pbm"
# The jobs: a free paper of 104 x 200 mm (1248 x 2400 dots, the printer's
# widest and longest label) holds the whole page; text items
# are 20 characters each, on lines of their own or far enough apart along a
# line that none continues another.
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
printer = {"devmode": {"PaperID": 257, "FreePaper": {
    "LabelWidth": 1040, "LabelHeight": 2000, "GapSize": 30, "Unit": 0,
    "PrintableLeft": 0, "PrintableTop": 0, "PrintableWidth": 1040, "PrintableHeight": 2000}}}
image = {"op": "image", "file": "page.pbm", "rect": [0, 0, 1248, 2400]}

def write(name, pages):
    with open(f"{work}/{name}.json", "w") as f:
        json.dump({"printer": printer, "pages": pages}, f)

def texts(n, face, height):
    ops = []
    for i in range(n):
        column, line = i % 5, i // 5
        text = f"Item {i:04d} Lot {i % 97:02d}-ABC"
        assert len(text) == 20
        ops.append({"op": "text", "face": face, "height": height,
                    "origin": [40 + 240 * column, 30 + 11 * line], "text": text})
    return ops

for pages in (1, 100):
    write(f"page{pages}", [[image] for _ in range(pages)])
with open(f"{work}/devmodes1.json", "w") as f:
    json.dump({"printer": {"devmode": {"HeadDensity": 305}}, "job": {"devmode": printer["devmode"]},
               "pages": [[image]]}, f)
for n in (1, 100, 1000):
    write(f"dev{n}", [[image] + texts(n, "ZEPA X21", 17)])
for n in (1, 100):
    write(f"tt{n}", [[image] + texts(n, "DejaVu Sans", 17)])
# The UI run: the paper registration dialog with a name in its edit, pictured.
with open(f"{work}/ui-setup.json", "w") as f:
    json.dump({"printer": {"name": "Label"}}, f)
with open(f"{work}/ui.json", "w") as f:
    json.dump([{"sheet": True, "do": [{"page": 111}, {"click": 1046}, {"cancel": True}]},
               {"dialog": 114, "do": [{"replace": [1115, "用紙 Label 1"]}, {"png": [0, f"{work}/ui.png"]},
                                      {"cancel": True}]}], f, ensure_ascii=False)
PY

# Instructions of a whole process, as valgrind counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" 2>&1 >"$work/stdout" |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# Wall seconds and peak resident KiB of a whole process.
wall_and_peak() {
  /usr/bin/time -f '%e %M' "$@" 2>&1 >"$work/stdout" | tail -1
}

declare -A ins wall peak
measure() {  # NAME COMMAND...
  local name=$1
  shift
  ins[$name]=$(instructions "$@")
  read -r w p < <(wall_and_peak "$@")
  wall[$name]=$w
  peak[$name]=$p
}
qxprint() {  # JOB
  measure "$1" "$build/bin/qxprint" "$work/$1.json" -o "$work/$1.kvml"
}

for job in page1 page100 devmodes1 dev1 dev100 dev1000 tt1 tt100; do qxprint "$job"; done
QX_UI_SCRIPT="$work/ui.json" QX_UI_TRANSCRIPT="$work/ui.jsonl" \
  measure ui "$build/bin/qxui" preferences --setup "$work/ui-setup.json"
cp "$work/callgrind.out" "$work/ui.callgrind"
# The instructions of a function and all it calls in the UI run.
inclusive() {  # FUNCTION
  callgrind_annotate --inclusive=yes "$work/ui.callgrind" | awk -v f="$1" 'index($0, f) { gsub(",", "", $1); print $1; exit }'
}
python3 scripts/benchpage.py check "$work/page1.kvml" 1
python3 scripts/benchpage.py check "$work/devmodes1.kvml" 1
python3 scripts/benchpage.py check "$work/page100.kvml" 100

if ((peer)); then
  python3 scripts/benchpage.py raster "$work/page1.ras" 1
  python3 scripts/benchpage.py raster "$work/page100.ras" 100
  mkdir -p "$work/ppd"
  ppdc -d "$work/ppd" /usr/share/cups/drv/sample.drv 2>/dev/null
  filter=/usr/lib/cups/filter/rastertolabel
  export PPD="$work/ppd/zebra.ppd"
  measure peer1 "$filter" 1 bench page 1 "" "$work/page1.ras"
  measure peer100 "$filter" 1 bench page 1 "" "$work/page100.ras"
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# One more unit's instructions between two runs of UNITS1 and UNITS2 units.
marginal() { awk -v a="${ins[$1]}" -v b="${ins[$2]}" -v m="$3" -v n="$4" 'BEGIN { printf "%.0f", (b - a) / (n - m) }'; }
row() {  # LABEL NAME MARGINAL
  printf '%-28s %12s %12s %9s %8s\n' "$1" "${ins[$2]}" "$3" "${wall[$2]}" "$((${peak[$2]} / 1024)) MiB"
}
echo
echo "Whole runs: instructions of the process; 'one more': the marginal instructions"
echo "of one more page (100 pages against 1) or one more text item (the run against"
echo "the one with fewer items)."
echo
printf '%-28s %12s %12s %9s %8s\n' "" "instructions" "one more" "seconds" "peak"
row "qxprint, 1 page" page1 ""
row "qxprint, 100 pages" page100 "$(marginal page1 page100 1 100)"
row "qxprint, 1 page, devmodes" devmodes1 ""
if ((peer)); then
  row "rastertolabel, 1 page" peer1 ""
  row "rastertolabel, 100 pages" peer100 "$(marginal peer1 peer100 1 100)"
fi
row "page + 1 printer-font item" dev1 ""
row "page + 100 printer-font" dev100 "$(marginal dev1 dev100 1 100)"
row "page + 1000 printer-font" dev1000 "$(marginal dev100 dev1000 100 1000)"
row "page + 1 TrueType item" tt1 ""
row "page + 100 TrueType" tt100 "$(marginal tt1 tt100 1 100)"
row "qxui, dialog picture" ui ""
echo
if ((peer)); then
  echo "qxprint / rastertolabel: one page $(ratio "${ins[page1]}" "${ins[peer1]}")," \
       "100 pages $(ratio "${ins[page100]}" "${ins[peer100]}")," \
       "one more page $(ratio "$(marginal page1 page100 1 100)" "$(marginal peer1 peer100 1 100)")," \
       "one page with devmodes $(ratio "${ins[devmodes1]}" "${ins[peer1]}")"
fi
echo "1,000 printer-font items / 100 (over the bare page):" \
     "$(ratio "$((${ins[dev1000]} - ${ins[page1]}))" "$((${ins[dev100]} - ${ins[page1]}))")"
echo "qxprint peak memory, 100 pages / 1 page: $(ratio "${peak[page100]}" "${peak[page1]}")"
echo "qxui, dialog picture: its text in glyphs $(inclusive qx::ui::detail::DrawGlyph)," \
     "of which fontconfig's start $(inclusive FcInitLoadConfigAndFonts)"

echo
printf '%-28s %12s %14s %8s\n' "engine, full 1-bit page" "row-wise" "per pixel" "ratio"
base=$(instructions "$build/bin/qxenginebench" copy none)
for op in copy xor fill erase; do
  rows=$(($(instructions "$build/bin/qxenginebench" "$op" rows) - base))
  ref=$(($(instructions "$build/bin/qxenginebench" "$op" reference) - base))
  printf '%-28s %12s %14s %8s\n' "$op" "$rows" "$ref" "$(awk -v a="$ref" -v b="$rows" 'BEGIN { printf "%.0fx", a / b }')"
done
