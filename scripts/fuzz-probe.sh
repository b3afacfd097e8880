#!/usr/bin/env bash
# Builds the image-header probe's fuzz target (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) with the "fuzz" preset and runs it for a bounded time.
#
#   scripts/fuzz-probe.sh [seconds]      default 60
#
# The seeds in fuzz/corpus/ are the small fixtures of tests/tst_imageprobe.cpp;
# regenerate them with
#   VELLICOR_PROBE_SEEDS=fuzz/corpus build/default/tests/tst_imageprobe
# New inputs the fuzzer finds go to build/fuzz/probe-corpus/, crashes to
# build/fuzz/probe-artifacts/. Exits non-zero when the fuzzer finds a fault.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target probe_fuzzer

work="$root/build/fuzz/probe-corpus"
artifacts="$root/build/fuzz/probe-artifacts"
mkdir -p "$work" "$artifacts"

# -max_len covers the whole read buffer; longer inputs would be cut to it.
exec "$root/build/fuzz/fuzz/probe_fuzzer" \
  -max_total_time="$seconds" \
  -max_len=65536 \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/" \
  "$work" "$root/fuzz/corpus"
