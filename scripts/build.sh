#!/usr/bin/env bash
# Installs what is missing, then configures and builds with the given preset
# (default: "default").
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
preset="${1:-default}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
