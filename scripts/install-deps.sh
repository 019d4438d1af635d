#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those still missing.
# Usage: scripts/install-deps.sh [extra packages...]; runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libgtest-dev googletest
    fonts-dejavu-core fonts-noto-color-emoji
    xvfb xauth x11-utils xdotool trayer imagemagick python3 bindfs faketime btrfs-progs
    dbus-daemon at-spi2-core python3-pyatspi python3-pytest
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
