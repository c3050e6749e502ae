#!/usr/bin/env bash
# Decode throughput of the image library beside the libraries' own command-line decoders
# (djpeg for JPEG, pngtopnm for PNG) and ImageMagick's convert, on generated photos and icons,
# and the time to resize a 12-megapixel photo to icon sizes.
#   bench/image/bench.sh [BUILD_DIR]      (default: build; needs bench_image built there)
# Needs imagemagick, netpbm and libjpeg-turbo-progs. Prints mean milliseconds per picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bench=$build/bench/image/bench_image
[ -x "$bench" ] || { echo "build $bench first (cmake --build build --target bench_image)"; exit 1; }
IM=/usr/bin/convert
for t in "$IM" djpeg cjpeg pngtopnm pnmtopng; do
  command -v "$t" >/dev/null || { echo "missing tool: $t"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "making test pictures ..."
# Photo-like pictures: a fractal landscape enlarged, with grain.
$IM -size 1000x750 plasma:fractal -seed 7 -resize 4000x3000\! -attenuate 0.4 +noise Gaussian -depth 8 photo12.ppm
$IM photo12.ppm -resize 2048x1536\! photo3.ppm
for p in photo12 photo3; do
  cjpeg -quality 90 $p.ppm > $p.jpg
  pnmtopng $p.ppm > $p.png 2>/dev/null
done
# Icons: 74 x 62 pictures with alpha (PNG) and without (JPEG).
for i in $(seq 1 40); do
  $IM -size 74x62 plasma:fractal -seed $i -alpha set -channel A -fx 'i/w' +channel -depth 8 icon$i.png
  $IM icon$i.png -alpha off -quality 85 icon$i.jpg
done

ms_now() { date +%s%N; }
# Mean milliseconds of a shell command over RUNS runs.
time_cmd() {
  local runs=$1; shift
  local t0 t1
  t0=$(ms_now)
  for _ in $(seq 1 "$runs"); do eval "$@" >/dev/null 2>&1; done
  t1=$(ms_now)
  echo "scale=3; ($t1 - $t0) / 1000000 / $runs" | bc
}
# Mean milliseconds of the library's decode (in one process, file read included).
ours() { "$bench" decode "$1" "$2" | cut -d' ' -f1; }
# Over a set of small files, per file.
ours_set() {
  local total=0 n=0
  for f in "$@"; do total=$(echo "$total + $(ours "$f" 20)" | bc); n=$((n + 1)); done
  echo "scale=3; $total / $n" | bc
}
tool_set() {
  local cmd=$1; shift
  local t0 t1 n=0
  t0=$(ms_now)
  for f in "$@"; do eval "${cmd//FILE/$f}" >/dev/null 2>&1; n=$((n + 1)); done
  t1=$(ms_now)
  echo "scale=3; ($t1 - $t0) / 1000000 / $n" | bc
}
ratio() { echo "scale=2; $1 / $2" | bc; }

printf "\n%-22s %10s %10s %10s %10s %8s\n" "picture" "ours" "djpeg/png" "djpeg -ns" "convert" "ratio"
for p in photo12 photo3; do
  o=$(ours $p.jpg 5)
  d=$(time_cmd 5 djpeg -dct int $p.jpg)
  dn=$(time_cmd 5 djpeg -dct int -nosmooth $p.jpg)
  c=$(time_cmd 3 $IM $p.jpg ppm:-)
  printf "%-22s %10s %10s %10s %10s %8s\n" "$p.jpg" "$o" "$d" "$dn" "$c" "$(ratio "$o" "$dn")"
  o=$(ours $p.png 5)
  d=$(time_cmd 5 pngtopnm $p.png)
  c=$(time_cmd 3 $IM $p.png ppm:-)
  printf "%-22s %10s %10s %10s %10s %8s\n" "$p.png" "$o" "$d" "-" "$c" "$(ratio "$o" "$d")"
done
o=$(ours_set icon*.jpg); d=$(tool_set "djpeg -dct int -nosmooth FILE" icon*.jpg); c=$(tool_set "$IM FILE ppm:-" icon*.jpg)
printf "%-22s %10s %10s %10s %10s %8s\n" "40 icons .jpg (each)" "$o" "-" "$d" "$c" "$(ratio "$o" "$d")"
o=$(ours_set icon*.png); d=$(tool_set "pngtopnm FILE" icon*.png); c=$(tool_set "$IM FILE ppm:-" icon*.png)
printf "%-22s %10s %10s %10s %10s %8s\n" "40 icons .png (each)" "$o" "$d" "-" "$c" "$(ratio "$o" "$d")"
echo "(the tools' times include starting a process and writing PNM to /dev/null; ours run in one process)"

printf "\n%-34s %10s %10s\n" "resize of the 12-megapixel photo" "mean ms" "best ms"
for size in "148 124" "74 62" "800 600"; do
  read -r mean best < <("$bench" resize photo12.ppm $size 5)
  printf "%-34s %10s %10s\n" "to ${size/ /x}" "$mean" "$best"
done
