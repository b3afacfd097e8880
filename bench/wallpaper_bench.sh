#!/usr/bin/env bash
# Times setting a wallpaper on a 1920 x 1080 Xvfb screen: Vellicor's X11
# backend (bench/wallpaper_once, which sets it once and waits until the server
# has it) against `xwallpaper --zoom` on the same file.
#
# First every kind of picture, each size (KINDS_SIZES, default 1920x1080,
# 4000x3000 and 6000x4000): 8-bit RGB, RGBA, grey and palette PNG, 16-bit
# PNG, baseline and progressive JPEG, BMP and GIF, against xwallpaper alone
# (against feh for BMP and GIF, which xwallpaper cannot read),
# in ROUNDS rounds (default 5) of RUNS / ROUNDS runs each, the two programs'
# order swapped every round, so that other load on the machine falls on both
# alike; the median of all runs and the ratio per row.
#
# Then, as before, three pictures (a 1920 x 1080 JPEG, a 4000 x 3000 16-bit
# PNG and a 6000 x 4000 JPEG) against xwallpaper, `feh --bg-fill` and
# `hsetroot -cover` in one hyperfine run each; for the large JPEG also every
# program with glibc's huge pages, Vellicor through shared memory instead of
# the socket, the floor (libjpeg-turbo's own decode at 1/8), and the due tick
# of the running program with the picture prefetched.
#
#   bench/wallpaper_bench.sh [BUILD_FOLDER] [RUNS]
#
# PARTS (default "kinds setters") picks the parts. Without BUILD_FOLDER the
# "bench" preset is configured and built. The pictures are made with
# ImageMagick (several minutes with 6000x4000): plasma fractal noise
# compresses about as badly as a detailed camera picture, so decoding costs
# what it costs on real photographs.
# Needs Xvfb, hyperfine, ImageMagick, djpeg, xwallpaper, feh and hsetroot
# (scripts/install-deps.sh --extra); a setter that is missing is left out.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-}"
runs="${2:-15}"
if [ -z "$build" ]; then
  cmake --preset bench -S "$root" >/dev/null
  cmake --build --preset bench --target wallpaper_once
  build="$root/build/bench"
fi
helper="$build/bench/wallpaper_once"

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

parts="${PARTS:-kinds setters}"
rounds="${ROUNDS:-5}"

# shellcheck source=../scripts/xvfb.sh
. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb "$scratch/xvfb.log" 1920x1080x24 150 199
xvfb_pid=$XVFB_PID
export HOME="$scratch" # feh writes ~/.fehbg unless told not to; kept away anyway
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

# One picture of every kind from one plasma fractal per size.
make_kinds() {
  local size=$1 base="$scratch/plasma-$1.png" jobs=()
  convert -seed 7 -size "$size" plasma:fractal -depth 8 "PNG24:$base"
  cp "$base" "$scratch/rgb8-$size.png"
  # Two at a time (the X server is a child too: no bare wait).
  convert "$base" \( +clone -colorspace gray \) -alpha off -compose CopyOpacity -composite \
    "PNG32:$scratch/rgba8-$size.png" & jobs+=($!)
  convert "$base" -colorspace Gray -depth 8 "PNG:$scratch/grey8-$size.png"
  convert "$base" -colors 256 "PNG8:$scratch/palette-$size.png" & jobs+=($!)
  convert -seed 7 -size "$size" plasma:fractal -depth 16 "PNG48:$scratch/rgb16-$size.png"
  convert "$base" -quality 90 "$scratch/baseline-$size.jpg" & jobs+=($!)
  convert "$base" -quality 90 -interlace JPEG "$scratch/progressive-$size.jpg"
  convert "$base" -type TrueColor "BMP3:$scratch/bmp24-$size.bmp" & jobs+=($!)
  convert "$base" -colors 256 "$scratch/gif-$size.gif"
  wait "${jobs[@]}"
  rm "$base"
}

# Vellicor against xwallpaper on one picture, interleaved in rounds;
# against feh where xwallpaper cannot read the format (BMP, GIF).
time_kind() {
  local file=$1 label=$2 per=$(((runs + rounds - 1) / rounds)) r other=(xwallpaper --zoom)
  "$helper" "$file" || { echo "| $label | wallpaper_once failed | | |"; return; }
  if ! xwallpaper --zoom "$file" 2>/dev/null; then
    other=(feh --no-fehbg --bg-fill)
    label="$label (against feh)"
    "${other[@]}" "$file" || { echo "| $label | | feh failed | |"; return; }
  fi
  for r in $(seq "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
      hyperfine -N --style none --warmup 1 --runs "$per" --export-json "$scratch/round-$r.json" \
        -n vellicor "'$helper' '$file'" -n other "${other[*]} '$file'" >/dev/null 2>&1
    else
      hyperfine -N --style none --warmup 1 --runs "$per" --export-json "$scratch/round-$r.json" \
        -n other "${other[*]} '$file'" -n vellicor "'$helper' '$file'" >/dev/null 2>&1
    fi
  done
  python3 - "$label" "$scratch"/round-*.json <<'PY'
import json, statistics, sys
times = {}
for name in sys.argv[2:]:
    for r in json.load(open(name))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
ours = statistics.median(times["vellicor"]) * 1000
theirs = statistics.median(times["other"]) * 1000
print(f"| {sys.argv[1]} | {ours:.1f} | {theirs:.1f} | {ours / theirs:.2f} |")
PY
  rm -f "$scratch"/round-*.json
}

if [[ " $parts " == *" kinds "* ]]; then
  echo "| picture | Vellicor ms | xwallpaper ms | ratio |"
  # Medians over all rounds.
  echo "|---|---:|---:|---:|"
  for size in ${KINDS_SIZES:-1920x1080 4000x3000 6000x4000}; do
    make_kinds "$size"
    for kind in rgb8.png rgba8.png grey8.png palette.png rgb16.png baseline.jpg progressive.jpg \
      bmp24.bmp gif.gif; do
      file="$scratch/${kind%.*}-$size.${kind##*.}"
      time_kind "$file" "$size ${kind%.*} ${kind##*.}"
    done
    rm -f "$scratch"/*-"$size".*
  done
  echo "load average at the end of the kinds: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
[[ " $parts " == *" setters "* ]] || exit 0

convert -seed 7 -size 1920x1080 plasma:fractal -quality 90 "$scratch/hd.jpg"
convert -seed 7 -size 4000x3000 plasma:fractal "$scratch/photo.png"
convert -seed 7 -size 6000x4000 plasma:fractal -quality 90 "$scratch/camera.jpg"

# The other setters, as far as they are installed.
others=()
command -v xwallpaper >/dev/null && others+=("xwallpaper --zoom")
command -v feh >/dev/null && others+=("feh --no-fehbg --bg-fill")
command -v hsetroot >/dev/null && others+=("hsetroot -cover")

ratios() {
  python3 - "$1" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
ours = statistics.median(results[0]["times"])
for r in results:
    m = statistics.median(r["times"])
    print(f"  {r['command']:<40} median {m * 1000:7.1f} ms  ratio vellicor/this {ours / m:5.2f}")
PY
}

for picture in hd.jpg photo.png camera.jpg; do
  file="$scratch/$picture"
  # Each must really set the wallpaper before its time means anything.
  "$helper" "$file"
  commands=(-n vellicor "'$helper' '$file'")
  for o in "${others[@]}"; do
    $o "$file"
    commands+=(-n "$o" "$o '$file'")
  done
  echo "== $picture"
  hyperfine -N --style none --warmup 3 --runs "$runs" \
    --export-json "$scratch/times.json" "${commands[@]}" >/dev/null
  ratios "$scratch/times.json"
done

file="$scratch/camera.jpg"
echo "== camera.jpg, every program with huge pages (GLIBC_TUNABLES=glibc.malloc.hugetlb=1)"
commands=(-n vellicor "'$helper' '$file'")
for o in "${others[@]}"; do commands+=(-n "$o" "$o '$file'"); done
GLIBC_TUNABLES=glibc.malloc.hugetlb=1 hyperfine -N --style none --warmup 3 \
  --runs "$runs" --export-json "$scratch/times.json" "${commands[@]}" >/dev/null
ratios "$scratch/times.json"

echo "== camera.jpg: the socket, shared memory, and the floor"
hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$scratch/times.json" \
  -n vellicor "'$helper' '$file'" \
  -n "vellicor through shared memory" "env VELLICOR_X11_SHM=1 '$helper' '$file'" \
  -n "djpeg -scale 1/8" "djpeg -scale 1/8 -outfile /dev/null '$file'" \
  -n "djpeg -scale 3/8" "djpeg -scale 3/8 -outfile /dev/null '$file'" >/dev/null
ratios "$scratch/times.json"

echo "== camera.jpg, due tick with the picture prefetched (running program)"
echo "  socket:        $("$helper" --prefetched "$file" 15 | tail -1)"
echo "  shared memory: $(VELLICOR_X11_SHM=1 "$helper" --prefetched "$file" 15 | tail -1)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
