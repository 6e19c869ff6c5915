#!/usr/bin/env bash
# Installs the Debian packages People.zem needs. Does nothing when they are
# all present; uses sudo when not root.
#   tools/install-deps.sh            building, running and testing
#   tools/install-deps.sh --build    building and running the program only
#   tools/install-deps.sh --runtime  running an installed program only
set -euo pipefail

runtime=(
  libsdl2-2.0-0 libx11-6 libxrandr2 libfreetype6 libfontconfig1 libpng16-16
  libharfbuzz0b libfribidi0 libunistring2 libcurl4 libxml2 libsecret-1-0 libicu72
  fonts-dejavu-core fonts-ipafont-gothic shared-mime-info
)
build=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libxrandr-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libicu-dev
  libharfbuzz-dev libfribidi-dev libunistring-dev
  libcurl4-openssl-dev libxml2-dev libsecret-1-dev
)
testing=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  libharfbuzz-bin libfribidi-bin
  fonts-noto-color-emoji fonts-lohit-deva fonts-tlwg-waree-ttf
  xvfb xdotool x11-utils attr libxdamage-dev libxtst-dev openbox
  desktop-file-utils appstream appstream-compose
  python3-vobject
  curl radicale xandikos vdirsyncer gnome-keyring dbus-daemon dbus-bin
)

case "${1:-}" in
  "") packages=("${runtime[@]}" "${build[@]}" "${testing[@]}") ;;
  --build) packages=("${runtime[@]}" "${build[@]}") ;;
  --runtime) packages=("${runtime[@]}") ;;
  *)
    echo "usage: $0 [--build | --runtime]" >&2
    exit 2
    ;;
esac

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
