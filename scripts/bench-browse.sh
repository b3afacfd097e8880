#!/usr/bin/env bash
# Times the two things the main window does when the user browses:
#
#  preview  decoding a 6000 x 4000 JPEG into the 231 x 191 preview box:
#           bench/preview_once (loadStretched, once per process) against
#           `djpeg -scale 1/8` of the same file in rounds of hyperfine, then the
#           same decode in one process with Google Benchmark (bench/preview_bench)
#           against libjpeg's own 1/8 decode.
#  folder   changing the file list to a folder of 10,000 and of 100,000 empty
#           pictures (bench/folder_bench): FileList::setPath and listFiles against
#           a sorted, filtered std::filesystem listing.
#
#   scripts/bench-browse.sh [preview|folder|all] [BUILD_FOLDER]
#
# Without BUILD_FOLDER the "bench" preset is configured and built. The pictures
# go to /dev/shm (or ${TMPDIR:-/tmp}) and the folders to ${TMPDIR:-/tmp}; both
# are removed afterwards. JSON results are left in BUILD_FOLDER/browse-*.json.
# ROUNDS and RUNS (hyperfine: 6 rounds of 8 runs) and REPETITIONS (Google
# Benchmark: 10) may be set in the environment.
# Needs hyperfine, djpeg (libjpeg-turbo-progs) and ImageMagick.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-all}"
build="${2:-}"
if [ -n "$build" ]; then
  build="$(cd "$build" && pwd)"
else
  (cd "$root" && cmake --preset bench >/dev/null &&
    cmake --build --preset bench --target preview_once preview_bench folder_bench)
  build="$root/build/bench"
fi

scratch=
trap '[ -n "$scratch" ] && rm -rf "$scratch"' EXIT

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

preview() {
  local memory=/dev/shm
  [ -d "$memory" ] || memory="${TMPDIR:-/tmp}"
  scratch=$(mktemp -d "$memory/bench-browse.XXXXXX")
  local pictures="$scratch"
  # Plasma fractal noise at quality 90 compresses about as badly as a detailed
  # camera picture (ImageMagick keeps 4:4:4 chroma at this quality); the 4:2:0
  # copy is what most cameras write.
  convert -seed 7 -size 6000x4000 plasma:fractal -quality 90 "$pictures/photo.jpg"
  convert "$pictures/photo.jpg" -sampling-factor 2x2 -quality 90 "$pictures/photo420.jpg"
  convert -size 8x8 xc:gray -quality 90 "$pictures/tiny.jpg"

  # hyperfine runs each command's runs back to back, so a change in the other
  # load of the machine would favour one command; several short rounds, each
  # in a rotated order, spread that over all of them.
  local once="$build/bench/preview_once" p="$pictures"
  local -a commands=(
    "djpeg-eighth|djpeg -scale 1/8 -outfile /dev/null $p/photo.jpg"
    "loadStretched|$once stretched $p/photo.jpg"
    "reader-scaled|$once reader $p/photo.jpg"
    "reader-eighth|$once eighth $p/photo.jpg"
    "full-decode|$once full $p/photo.jpg"
    "qt-start-up|$once header $p/photo.jpg"
    "djpeg-start-up|djpeg -scale 1/8 -outfile /dev/null $p/tiny.jpg"
    "djpeg-eighth-420|djpeg -scale 1/8 -outfile /dev/null $p/photo420.jpg"
    "loadStretched-420|$once stretched $p/photo420.jpg"
  )
  local rounds="${ROUNDS:-6}" round i n=${#commands[@]}
  rm -f "$build"/browse-hyperfine-*.json "$build/browse-hyperfine.log"
  for ((round = 0; round < rounds; round++)); do
    local -a args=()
    for ((i = 0; i < n; i++)); do
      local c="${commands[$(((i + round) % n))]}"
      args+=(-n "${c%%|*}" "${c#*|}")
    done
    hyperfine -N --warmup 2 --runs "${RUNS:-8}" \
      --export-json "$build/browse-hyperfine-$round.json" "${args[@]}" \
      >/dev/null 2>>"$build/browse-hyperfine.log"
  done
  python3 - "$build"/browse-hyperfine-*.json <<'PY'
import json, sys
from statistics import mean, median
times, user, system, ratios = {}, {}, {}, {}
def floor_of(name):
    return "djpeg-eighth-420" if name.endswith("-420") else "djpeg-eighth"
for path in sys.argv[1:]:
    results = {r["command"]: r for r in json.load(open(path))["results"]}
    for name, r in results.items():
        times.setdefault(name, []).extend(r["times"])
        user.setdefault(name, []).append(r["user"])
        system.setdefault(name, []).append(r["system"])
        floor = median(results[floor_of(name)]["times"])
        ratios.setdefault(name, []).append(median(r["times"]) / floor)
print(f"one process per decode (hyperfine, {len(sys.argv) - 1} rounds), 6000 x 4000 JPEG:")
for name in times:
    m = median(times[name])
    print(f"  {name:18s} {m * 1000:7.1f} ms"
          f"  user {mean(user[name]) * 1000:5.1f}  sys {mean(system[name]) * 1000:5.1f} (means)"
          f"   {m / median(times[floor_of(name)]):5.2f} x djpeg"
          f"   rounds {min(ratios[name]):4.2f}..{max(ratios[name]):4.2f}")
PY

  json="$build/browse-preview.json"
  "$build/bench/preview_bench" "$pictures/photo.jpg" "$pictures/photo420.jpg" \
    --benchmark_repetitions="${REPETITIONS:-10}" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null
  python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
runs = [r for r in runs if r.get("aggregate_name") == "median"]
print("in one process (Google Benchmark, median):")
floor = {}
for r in runs:
    contender, picture = r["run_name"].split("/")[:2]
    if contender.startswith("Floor"):
        floor[picture] = r["real_time"]
for r in sorted(runs, key=lambda r: (r["run_name"].split("/")[1], r["run_name"])):
    contender, picture = r["run_name"].split("/")[:2]
    print(f"  {contender:24s} {picture:14s} {r['real_time']:8.1f} ms  cpu {r['cpu_time']:6.1f}"
          f"   {r['real_time'] / floor[picture]:5.2f} x libjpeg")
PY
}

folder() {
  local json="$build/browse-folder.json"
  "$build/bench/folder_bench" \
    --benchmark_repetitions="${REPETITIONS:-10}" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null
  python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
runs = [r for r in runs if r.get("aggregate_name") == "median"]
print("changing folder (Google Benchmark, median):")
floor = {}
for r in runs:
    contender, size = r["run_name"].split("/")[:2]
    if contender.startswith("Floor"):
        floor[size] = r["real_time"]
for r in sorted(runs, key=lambda r: (int(r["run_name"].split("/")[1]), r["run_name"])):
    contender, size = r["run_name"].split("/")[:2]
    print(f"  {contender:24s} {int(size):7,d} pictures {r['real_time']:8.2f} ms"
          f"  cpu {r['cpu_time']:7.2f}   {r['real_time'] / floor[size]:5.2f} x std::filesystem")
PY
}

case "$what" in
  preview) preview ;;
  folder) folder ;;
  all) preview; folder ;;
  *) echo "usage: $0 [preview|folder|all] [BUILD_FOLDER]" >&2; exit 2 ;;
esac
echo "load average afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
