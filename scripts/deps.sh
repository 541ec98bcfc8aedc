#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing
# (without the packages they only recommend). fonts-ipafont-gothic and
# fonts-dejavu-core hold the window system's faces and the TrueType faces the
# tests print with.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
          fonts-ipafont-gothic nlohmann-json3-dev clang libclang-rt-14-dev python3)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
