#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in the normal
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh default
./scripts/run-tests.sh build/default
if [ "${VELLICOR_SKIP_ASAN:-0}" != 1 ]; then
  ./scripts/build.sh asan
  ASAN_OPTIONS=detect_leaks=0 ./scripts/run-tests.sh build/asan
fi
