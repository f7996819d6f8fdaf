#!/bin/sh
# Calibrates the levels: for each level, a gauntlet against each opponent
# (scripts/match-gauntlet.sh: xboard, the balanced openings of
# scripts/openings.pgn with both colours, 10 s + 0.1 s by default), Kova
# starting with "strength ELO" in its Kova.ini, and one line per match with
# Kova's W-D-L, score and Elo difference to the opponent.
#
#   scripts/level-ladder.sh [-e engine] [-g games] [-j jobs] [-t tc] [-i inc]
#       [-o outdir] [-c cores] [-f first] "LEVEL..." "OPPONENT..."
#
# LEVEL: an Elo of the strength command (1000 to 2200) or "full";
# OPPONENT: fairymax, hoichess, sjeng, phalanx (see match-gauntlet.sh).
# Defaults: 20 games a match, 2 matches side by side, output in
# ladder-out/. The table is also in OUTDIR/ladder.txt. -c CORES pins the
# matches to those processors, one each, and -f FIRST starts them at that
# opening (see match-gauntlet.sh).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
engine=./build/kova-single
games=20
jobs=2
tc=0:10
inc=0.1
outdir=ladder-out
cores=""
first=1
while getopts e:g:j:t:i:o:c:f: option; do
  case $option in
    e) engine=$OPTARG ;;
    g) games=$OPTARG ;;
    j) jobs=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    o) outdir=$OPTARG ;;
    c) cores=$OPTARG ;;
    f) first=$OPTARG ;;
    *) echo "usage: $0 [-e engine] [-g games] [-j jobs] [-t tc] [-i inc] [-o outdir] [-c cores] [-f first]" \
         "levels opponents" >&2
       exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { echo "$0: name the levels and the opponents" >&2; exit 2; }
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
: > "$outdir/ladder.txt"
for level in $1; do
  ini=$outdir/strength-$level.ini
  if [ "$level" = full ]; then echo "strength off" > "$ini"; else echo "strength $level" > "$ini"; fi
  for opponent in $2; do
    out=$outdir/$level-$opponent
    "$here/match-gauntlet.sh" -e "$engine" -1 "$ini" -g "$games" -j "$jobs" -t "$tc" -i "$inc" \
      -f "$first" ${cores:+-c "$cores"} -o "$out" "$opponent" > "$out.log" 2>&1 ||
      echo "$level vs $opponent: match problems (see $out.log)"
    score=$(grep '^Kova: ' "$out.log" | tail -1)
    echo "level $level vs $opponent: ${score#Kova: }" | tee -a "$outdir/ladder.txt"
  done
done
