#!/usr/bin/env bash
# Runs the example command blocks of a Markdown file on a build: every block
# fenced as ```sh, each in a fresh temporary folder of its own, with the
# build's programs on PATH, QX_SOURCE naming the source folder and its
# loopback addresses moved to ones of this run. A block passes when it ends
# with status 0 and leaves no process running.
#   run_blocks.sh README.md BIN_FOLDER SOURCE_FOLDER
set -uo pipefail
readme=$1 bin=$2 source=$3
if [ ! -f "$readme" ] || [ ! -x "$bin/qxprint" ]; then
    echo "usage: run_blocks.sh README.md BIN_FOLDER SOURCE_FOLDER" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qx-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The blocks, one file each: the lines between "```sh" and the closing fence.
awk -v out="$work/block" '
    /^```sh[[:space:]]*$/ { n++; file = sprintf("%s%02d.sh", out, n); inside = 1; printf "" > file; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { print > file }
' "$readme"

# Loopback addresses of this run: 127.0.0.N becomes 127.A.B.N, A.B from the
# process id, so runs of the suite at the same time do not meet.
a=$((1 + $$ % 250)) b=$(($$ / 250 % 250))

# Processes a block left: they carry its mark in their environment.
leftovers() {
    grep -lzx "QX_README_BLOCK=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | tr '\n' ' '
}

failed=0 count=0
for block in "$work"/block*.sh; do
    [ -e "$block" ] || continue
    count=$((count + 1))
    name=$(basename "$block" .sh)
    what=$(grep -m1 -v -e '^#' -e '^$' "$block" | cut -c1-70)
    dir=$work/$name.d
    mkdir -p "$dir/home"
    sed -E "s/127\.0\.0\.([0-9]+)/127.$a.$b.\1/g" "$block" > "$dir.sh"
    mark="$$-$name"
    problem=""
    # No block names a device.
    if grep -q '/dev/' "$block"; then
        problem="names a device path"
    else
        (cd "$dir" && HOME=$dir/home PATH=$bin:$PATH QX_SOURCE=$source QX_LOOPBACK_ONLY=1 QX_README_BLOCK=$mark \
            timeout 120 bash -e -o pipefail "$dir.sh" > "$dir.out" 2>&1 < /dev/null)
        status=$?
        [ $status -eq 0 ] || problem="exit status $status"
        left=""
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            left=$(leftovers "$mark")
            [ -n "${left// /}" ] || break
            sleep 0.2
        done
        if [ -n "${left// /}" ]; then
            problem="${problem:+$problem; }left running: $(ps -o comm= -p "$(echo $left | tr ' ' ',')" | tr '\n' ' ')"
            for p in $left; do kill "$p" 2>/dev/null; done
        fi
    fi
    if [ -n "$problem" ]; then
        echo "FAIL $name ($what): $problem"
        [ -f "$dir.out" ] && sed 's/^/    /' "$dir.out" | tail -40
        failed=$((failed + 1))
    else
        echo "ok   $name ($what)"
    fi
done
echo "readme blocks: $((count - failed)) passed, $failed failed"
[ $count -gt 0 ] && [ $failed -eq 0 ]
