#!/usr/bin/env bash
# Builds the Debian package vellicor_<version>_<arch>.deb into the checkout's
# top folder: a Release build of the program alone (and its network module),
# then CPack. Install it with `sudo apt install ./vellicor_*.deb`.
# Usage: package.sh [BUILD_FOLDER]   (default: build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build="${1:-build/package}"
# Debian's hardening flags (fortified functions, read-only relocations
# bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" --target vellicor
rm -f "$build"/cpack/vellicor_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack"
cp "$build"/cpack/vellicor_*.deb .
ls "$build"/cpack/vellicor_*.deb | sed 's|.*/|built |'
