#!/usr/bin/env bash
# Installs and removes the driver package with the driver installer on a
# fresh simulated Windows 8 machine: makes the machine from examples/media/
# with the built rendering and interface modules as QXDRV.DLL and QXDRV1.DLL,
# installs a printer on the maker's LAN port from a UI script, lists the
# machine, uninstalls everything, and lists it again; then deploys the
# applications with the application installer (the setting tool with its
# shortcut, the network client library, their Uninstall entry) and removes
# them again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${QX_JOBS:-$(nproc)}" --target denvik wendari qxmachine QXDRV QXDRV1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
media=$(pwd)/examples/media
bin=$(pwd)/$build/bin

# The example machine, its two driver modules the built ones.
"$bin/qxmachine" --root "$work/m" setup --built-driver "$media/windows8.json"

cat > "$work/install.json" <<'JSON'
[
 {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label printer"]}, {"click": 1}]},
 {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
 {"dialog": 9001, "do": [{"click": 1}]},
 {"messagebox": "New printer settings saved.", "answer": "IDOK"}
]
JSON
cat > "$work/uninstall.json" <<'JSON'
[
 {"dialog": 102, "do": [{"click": 1}]},
 {"messagebox": "Is driver setting information saved?", "answer": "IDYES"},
 {"messagebox": "Printer driver removed.", "answer": "IDNO"}
]
JSON

echo "== install: printer \"Label printer\" of ZEPA PLAXEN 305dpi on a new ZEPA LAN port"
QX_UI_SCRIPT="$work/install.json" QX_UI_TRANSCRIPT="$work/install.jsonl" \
    "$bin/denvik" --root "$work/m" --virtual-clock -- I9
"$bin/qxmachine" --root "$work/m" list

echo
echo "== uninstall: every printer of the package's drivers"
QX_UI_SCRIPT="$work/uninstall.json" QX_UI_TRANSCRIPT="$work/uninstall.jsonl" \
    "$bin/denvik" --root "$work/m" --virtual-clock -- U9
"$bin/qxmachine" --root "$work/m" list

apps() {
    "$bin/qxmachine" --root "$work/m" list "files:C:\\Program Files" "files:C:\\Windows\\System32" links \
        "registry:HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
}

echo
echo "== applications: the setting tool with its shortcut and the network client library"
QX_UI_SCRIPT="$media/wendari-install.json" QX_UI_TRANSCRIPT="$work/wendari-install.jsonl" \
    "$bin/wendari" --root "$work/m" --virtual-clock
apps

echo
echo "== applications removed (the network client library stays)"
QX_UI_SCRIPT="$media/wendari-uninstall.json" QX_UI_TRANSCRIPT="$work/wendari-uninstall.jsonl" \
    "$bin/wendari" --root "$work/m" --virtual-clock
apps
