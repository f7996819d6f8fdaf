#!/bin/sh
# Plays Kova against fairymax under xboard (xboard protocol) and checks that
# every game ends with a real result, with no illegal move, time forfeit,
# false claim or crash.
#
#   scripts/match-xboard.sh [-e engine] [-g games] [-t minutes:seconds]
#                           [-i increment_seconds] [-m moves_per_session]
#                           [-s seconds_per_move] [-o outdir]
#
# Defaults: ./build/kova, 10 games, 0:30 for the game, no increment, output
# in match-xboard-out/. With -m the time control is moves per session
# (xboard's "level" with a move count) instead of a game in one period;
# with -s a fixed time per move (xboard's "st").
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

engine=./build/kova
games=10
tc=0:30
inc=0
mps=""
st=""
outdir=match-xboard-out
while getopts e:g:t:i:m:s:o: option; do
  case $option in
    e) engine=$OPTARG ;;
    g) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    m) mps=$OPTARG ;;
    s) st=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) die "usage: $0 [-e engine] [-g games] [-t tc] [-i inc] [-m mps] [-s st] [-o outdir]" ;;
  esac
done

need_tools
[ -x "$engine" ] || die "$engine: no such program (build Kova first)"
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)

if [ -n "$st" ]; then
  # xboard takes the time per move as minutes[:seconds].
  clock="-st $((st / 60)):$(printf %02d $((st % 60)))"
elif [ -n "$mps" ]; then
  clock="-tc $tc -mps $mps"
else
  clock="-tc $tc -inc $inc"
fi
echo "xboard match: $engine vs fairymax, $games games, $clock"
# shellcheck disable=SC2086
run_match "$outdir" -fcp "$engine" -scp fairymax -mg "$games" $clock
check_match "$outdir" "$games" Kova
