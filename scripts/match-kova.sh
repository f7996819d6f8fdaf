#!/bin/sh
# Plays one Kova program against another (two builds, or one build with
# two settings) under xboard, from the openings of scripts/openings.pgn,
# each opening twice with the colours reversed, on several xboard
# instances at once, and prints the first engine's score with the Elo
# difference and its 95% error bar.
#
#   scripts/match-kova.sh -a engine_a -b engine_b [-A ini_line] [-B ini_line]
#                         [-g games] [-j parallel] [-t minutes:seconds]
#                         [-i increment_seconds] [-c cores_per_game]
#                         [-C first_core] [-s first_opening] [-x xboard_args]
#                         [-o outdir]
#
# -A and -B give a start-up command for either side (written to the
# Kova.ini of its working directory, for example "mp 1" or
# "hash trans 64M"); they may be repeated. With -c, instance k runs on
# cores first+k*c .. first+k*c+c-1 (taskset; -C gives first, default 0),
# so that parallel games do not share processors. -s starts at another
# opening of the file (0 is the first), so that matches run side by side
# play different openings. -x passes further arguments to xboard, for
# example "-smpCores 4": xboard tells an engine that offers it how many
# processes to use ("cores"), 1 unless told otherwise, and that overrides
# an "mp" in Kova.ini. Defaults: 100 games, 4 at a time, 10 s + 0.1 s, output in
# match-kova-out/.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

engine_a=""
engine_b=""
ini_a=""
ini_b=""
games=100
jobs=4
tc=0:10
inc=0.1
cores=""
first_core=0
start=0
xboard_args=""
outdir=match-kova-out
while getopts a:b:A:B:g:j:t:i:c:C:s:x:o: option; do
  case $option in
    a) engine_a=$OPTARG ;;
    b) engine_b=$OPTARG ;;
    A) ini_a="$ini_a$OPTARG
" ;;
    B) ini_b="$ini_b$OPTARG
" ;;
    g) games=$OPTARG ;;
    j) jobs=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    c) cores=$OPTARG ;;
    C) first_core=$OPTARG ;;
    s) start=$OPTARG ;;
    x) xboard_args=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) die "usage: $0 -a engine_a -b engine_b [-A ini] [-B ini] [-g games] [-j jobs] [-t tc] [-i inc] [-c cores] [-C first_core] [-s first_opening] [-x xboard_args] [-o outdir]" ;;
  esac
done
need_tools
[ -x "$engine_a" ] || die "$engine_a: no such program"
[ -x "$engine_b" ] || die "$engine_b: no such program"
engine_a=$(cd "$(dirname "$engine_a")" && pwd)/$(basename "$engine_a")
engine_b=$(cd "$(dirname "$engine_b")" && pwd)/$(basename "$engine_b")
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
openings="$here/openings.pgn"

# Games per instance, in pairs so that every opening is played with both
# colours by the same instance.
pairs=$(((games + 1) / 2))
per_job=$(((pairs + jobs - 1) / jobs))
echo "match: $engine_a vs $engine_b, $games games, $jobs at a time, $tc + $inc s"
job=0
first_pair=0
while [ "$first_pair" -lt "$pairs" ]; do
  n=$per_job
  [ $((first_pair + n)) -gt "$pairs" ] && n=$((pairs - first_pair))
  dir="$outdir/job$job"
  rm -rf "$dir"
  mkdir -p "$dir/a" "$dir/b" "$dir/home"
  printf '%s' "$ini_a" > "$dir/a/Kova.ini"
  printf '%s' "$ini_b" > "$dir/b/Kova.ini"
  # This instance's openings, taken round the file.
  python3 - "$openings" "$((start + first_pair))" "$n" > "$dir/openings.pgn" << 'PYEOF'
import re
import sys
games = [g for g in re.split(r'(?=\[Event )', open(sys.argv[1]).read()) if g.strip()]
first, n = int(sys.argv[2]), int(sys.argv[3])
for k in range(n):
    sys.stdout.write(games[(first + k) % len(games)].strip() + "\n\n")
PYEOF
  pin=""
  if [ -n "$cores" ]; then
    pin="taskset -c $((first_core + job * cores))-$((first_core + job * cores + cores - 1))"
  fi
  # shellcheck disable=SC2086
  (xboard_pin=$pin; xboard_run "$dir" -lgf "$dir/openings.pgn" -lgi -2 \
    -fcp "$engine_a" -fd "$dir/a" -scp "$engine_b" -sd "$dir/b" \
    -mg $((2 * n)) -tc "$tc" -inc "$inc" -xponder $xboard_args) &
  job=$((job + 1))
  first_pair=$((first_pair + n))
done
wait

python3 "$here/match-score.py" --first "$engine_a" "$outdir"/job*/games.pgn
