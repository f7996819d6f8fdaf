#!/bin/sh
# The calibration of the levels in the README: the matches of each level
# against the anchored opponents near it (scripts/level-ladder.sh, 10 s +
# 0.1 s, one match a core), in two queues side by side, then the table of
# measured Elo figures (scripts/level-elo.py). Takes about 80 minutes.
#
#   scripts/level-calibrate.sh [-e engine] [-c core1,core2] [-o outdir]
#
# Defaults: build/kova-single, cores 0 and 1, output in calibrate-out/
# (a directory per match set, the table in OUTDIR/table.md).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
engine=./build/kova-single
cores=0,1
outdir=calibrate-out
while getopts e:c:o: option; do
  case $option in
    e) engine=$OPTARG ;;
    c) cores=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) echo "usage: $0 [-e engine] [-c core1,core2] [-o outdir]" >&2
       exit 2 ;;
  esac
done
a=${cores%%,*}
b=${cores#*,}
[ -n "$a" ] && [ -n "$b" ] && [ "$a" != "$cores" ] || { echo "$0: -c names two cores" >&2; exit 2; }
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
ladder() {
  "$here/level-ladder.sh" -e "$engine" -j 1 "$@"
}

# A further match of a pair starts (-f) on the openings after those its
# first match played.
(
  ladder -c "$a" -g 20 -o "$outdir/a" 2200 "sjeng phalanx"
  ladder -c "$a" -g 16 -o "$outdir/d" 1800 "hoichess fairymax"
  ladder -c "$a" -g 16 -o "$outdir/f" 2300 "sjeng phalanx"
  ladder -c "$a" -g 16 -f 11 -o "$outdir/h" 2200 "fairymax sjeng"
  ladder -c "$a" -g 12 -f 9 -o "$outdir/k" 2300 sjeng
  ladder -c "$a" -g 10 -f 9 -o "$outdir/n" 2000 sjeng
  ladder -c "$a" -g 12 -f 17 -o "$outdir/p" 1800 fairymax
) &
(
  ladder -c "$b" -g 20 -o "$outdir/b" 2000 fairymax
  ladder -c "$b" -g 16 -o "$outdir/c" 1600 "hoichess fairymax"
  ladder -c "$b" -g 16 -o "$outdir/e" 2000 "hoichess sjeng"
  ladder -c "$b" -g 16 -f 9 -o "$outdir/g" 1600 "hoichess fairymax"
  ladder -c "$b" -g 16 -f 9 -o "$outdir/i" 1800 "hoichess fairymax"
  ladder -c "$b" -g 16 -f 11 -o "$outdir/j" 2000 fairymax
  ladder -c "$b" -g 16 -f 9 -o "$outdir/l" 2000 hoichess
  ladder -c "$b" -g 16 -f 9 -o "$outdir/m" 2300 phalanx
  ladder -c "$b" -g 16 -f 17 -o "$outdir/o" 1600 hoichess
) &
wait
python3 "$here/level-elo.py" "$outdir"/? | tee "$outdir/table.md"
