#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Vellicor.
# Idempotent: apt is asked only for the packages that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  libgl-dev libx11-dev libxcb1-dev libxcb-randr0-dev
  libxcb-shm0-dev libjpeg62-turbo-dev libpng-dev libisal-dev
  fonts-liberation
  xvfb xauth x11-utils
  dbus-x11 libglib2.0-bin gsettings-desktop-schemas trayer openbox x11-xserver-utils
  cinnamon-desktop-data mate-desktop-common xfconf qt6-declarative-dev
  xfdesktop4 pcmanfm-qt xserver-xorg-core xserver-xorg-video-dummy
  desktop-file-utils
  qt6-wayland sway swaybg grim wtype
  appstream dpkg-dev file lintian
)
# With --extra: the tools of the fuzz targets, the benchmarks and the icon renderer.
if [ "${1:-}" = "--extra" ]; then
  packages+=(clang libclang-rt-14-dev libbenchmark-dev hyperfine libjpeg-turbo-progs imagemagick xwallpaper librsvg2-bin feh hsetroot)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
