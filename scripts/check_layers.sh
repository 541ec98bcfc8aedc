#!/usr/bin/env bash
# Checks the folder order of the layered code: a folder includes and calls
# only itself and the folders it rests on (ARCHITECTURE.md).
#
#   scripts/check_layers.sh            the includes (needs no build)
#   scripts/check_layers.sh BUILD      the includes, and the calls between the
#                                      folders from the symbols of BUILD's objects
#
# An upward include, or an object of a folder that uses a symbol defined in a
# folder above it, fails: a call circle across folders always has such a call.
# QX_LAYERS_SOURCE=DIR checks another source tree (the fixture of the script's
# own test).
set -euo pipefail
source_root=${QX_LAYERS_SOURCE:-$(cd "$(dirname "$0")/.." && pwd)}
build=${1:-}
[ -z "$build" ] || build=$(cd "$build" && pwd)

# The folder order, one folder a line from the bottom of its area: area,
# folder, and the folders of the same area it rests on besides itself.
order='
driver/render device
driver/render fonts   device
driver/render stream  device fonts
driver/render page    device fonts stream
driver/render draw    device fonts stream page
driver/render entry   device fonts stream page draw
driver/ui sheet
driver/ui paper    sheet
driver/ui fonts    sheet
driver/ui settings sheet
driver/ui device   sheet
driver/ui pages    sheet paper fonts settings device
driver/ui module   sheet paper fonts settings device pages
tools/qxprint job
tools/qxprint list
tools/qxprint print   job
tools/qxprint cli     job list print
'

declare -A allowed areas
while read -r area folder below; do
  [ -n "$area" ] || continue
  allowed[$area/$folder]="$folder $below"
  areas[$area]=1
done <<<"$order"

status=0
fail() { echo "check_layers: $*" >&2; status=1; }

# Includes.
for area in "${!areas[@]}"; do
  [ -d "$source_root/$area" ] || { fail "$area is missing"; continue; }
  cd "$source_root/$area"
  for dir in */; do
    folder=${dir%/}
    [ -n "${allowed[$area/$folder]+set}" ] || { fail "$area/$folder is no known folder of $area"; continue; }
    while IFS=: read -r file line include; do
      target=$(sed -E "s#.*\"$area/([^/\"]+)/.*#\\1#" <<<"$include")
      [[ " ${allowed[$area/$folder]} " == *" $target "* ]] ||
        fail "$area/$file:$line includes the higher folder '$target': $include"
    done < <(grep -Hn "#include \"$area/" "$folder" -r || true)
  done
  for file in *.cpp *.h; do
    [ -e "$file" ] && fail "$area/$file lies outside the folders"
  done
done

# Calls, from the objects of the sources that exist (a removed source's
# object may linger in the build folder).
if [ -n "$build" ]; then
  for area in "${!areas[@]}"; do
    objects=()
    folders=()
    while IFS= read -r source; do
      rel=${source#"$source_root/$area/"}
      for object in "$build/$area"/CMakeFiles/*.dir/"$rel".o; do
        [ -e "$object" ] || continue
        objects+=("$object")
        folders+=("${rel%%/*}")
      done
    done < <(find "$source_root/$area" -mindepth 2 -name '*.cpp' | sort)
    [ ${#objects[@]} -gt 0 ] || { fail "no objects of $area in $build"; continue; }
    # "folder object" lines for awk, then every global symbol each defines
    # (weak ones come from headers and belong to no folder) and each uses.
    map=$(for i in "${!objects[@]}"; do echo "${folders[$i]} ${objects[$i]}"; done)
    allow=$(for key in "${!allowed[@]}"; do
      if [[ $key == "$area/"* ]]; then echo "${key#"$area/"} ${allowed[$key]}"; fi
    done)
    report=$(nm -A "${objects[@]}" | awk -v map="$map" -v allow="$allow" '
      BEGIN {
        n = split(map, lines, "\n")
        for (i = 1; i <= n; ++i) { split(lines[i], f, " "); folderOf[f[2]] = f[1] }
        n = split(allow, lines, "\n")
        for (i = 1; i <= n; ++i) {
          m = split(lines[i], f, " ")
          for (j = 2; j <= m; ++j) may[f[1] " " f[j]] = 1
        }
      }
      {
        colon = index($0, ":"); object = substr($0, 1, colon - 1); rest = substr($0, colon + 1)
        k = split(rest, f, " "); sym = f[k]; type = f[k - 1]
        if (type ~ /^[TDBRGS]$/) definedIn[sym] = folderOf[object] SUBSEP object
        else if (type == "U") uses[++u] = object SUBSEP sym
      }
      END {
        for (i = 1; i <= u; ++i) {
          split(uses[i], p, SUBSEP)
          if (!(p[2] in definedIn)) continue
          split(definedIn[p[2]], d, SUBSEP)
          from = folderOf[p[1]]
          if (!((from " " d[1]) in may)) print p[1] "\t" p[2] "\t" d[1] "\t" d[2]
        }
      }' | sort)
    while IFS=$'\t' read -r object sym target definer; do
      [ -n "$object" ] || continue
      fail "$area/$(sed -E 's#.*/CMakeFiles/[^/]+\.dir/##; s#\.o$##' <<<"$object") uses $(c++filt "$sym") of the higher folder '$target' ($(sed -E 's#.*/CMakeFiles/[^/]+\.dir/##; s#\.o$##' <<<"$definer"))"
    done <<<"$report"
  done
fi
exit $status
