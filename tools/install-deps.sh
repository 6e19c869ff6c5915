#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing People.zem
# need. Does nothing when they are all present; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libicu-dev
  libharfbuzz-dev libfribidi-dev libunistring-dev libharfbuzz-bin libfribidi-bin
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  fonts-dejavu-core fonts-ipafont-gothic
  fonts-noto-color-emoji fonts-lohit-deva fonts-tlwg-waree-ttf
  xvfb xdotool x11-utils attr libx11-dev libxdamage-dev libxtst-dev
  desktop-file-utils appstream shared-mime-info
  python3-vobject
  libcurl4-openssl-dev libxml2-dev libsecret-1-dev curl radicale xandikos vdirsyncer
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
