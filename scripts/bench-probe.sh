#!/usr/bin/env bash
# Builds the image-header probe benchmark with the "bench" preset (Release) and
# runs it: probe files per second against the floor of reading the first
# 64 KiB of the same 10,000 files, and QImageReader::size() for reference.
# The picture files (about 2.3 GB) are written to a temporary folder under
# ${TMPDIR:-/tmp} and removed afterwards.
#
#   scripts/bench-probe.sh [Google Benchmark flags]
#
# Results in JSON also go to build/bench/probe_bench.json.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset bench >/dev/null
cmake --build --preset bench --target probe_bench

json="$root/build/bench/probe_bench.json"
"$root/build/bench/bench/probe_bench" \
  --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json \
  "$@"

# The ratio the probe is held to: its median files per second over the floor's.
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
rate = {r["run_name"].split("/")[0]: r["items_per_second"] for r in runs if r.get("aggregate_name") == "median"}
floor = rate["Floor_Read64KiB"]
for name, value in rate.items():
    print(f"{name:28s} {value:12,.0f} files/s   {value / floor:5.2f} of the floor")
PY
