#!/usr/bin/env bash
# Fails when a layer of the rendering driver includes a layer above it.
# Layers from the bottom (a file may include its own layer and those listed
# after "on"):
#   device  on nothing
#   fonts   on device
#   stream  on device, fonts
#   page    on device, fonts, stream
#   draw    on device, fonts, stream, page
set -euo pipefail
cd "$(dirname "$0")/../driver/render"

declare -A allowed=(
  [device]="device"
  [fonts]="device fonts"
  [stream]="device fonts stream"
  [page]="device fonts stream page"
  [draw]="device fonts stream page draw"
)

status=0
for dir in */; do
  layer=${dir%/}
  if [ -z "${allowed[$layer]+set}" ]; then
    echo "check_layers: driver/render/$layer is no known layer" >&2
    status=1
    continue
  fi
  while IFS=: read -r file _ include; do
    target=$(sed -E 's#.*"driver/render/([^/"]+)/.*#\1#' <<<"$include")
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "check_layers: driver/render/$file includes the higher layer '$target': $include" >&2
      status=1
    fi
  done < <(grep -Hn '#include "driver/render/' "$layer" -r || true)
done
for file in *.cpp *.h; do
  [ -e "$file" ] && { echo "check_layers: driver/render/$file lies outside the layer folders" >&2; status=1; }
done
exit $status
