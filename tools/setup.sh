#!/usr/bin/env bash
# Installs what building and testing Zofnel needs on Debian 12 (only what is missing).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libgtest-dev liballegro4-dev zlib1g-dev libminizip-dev
          liblzma-dev cc65 clang libclang-rt-14-dev xvfb xdotool x11-utils imagemagick sox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
