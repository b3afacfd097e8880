#!/usr/bin/env bash
# Installs what is missing, builds and starts Vellicor.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh default
exec ./build/default/src/vellicor
