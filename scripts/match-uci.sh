#!/bin/sh
# Plays Kova as a UCI engine (through polyglot, the UCI-to-xboard adapter)
# against fairymax under xboard, and checks the games as match-xboard.sh
# does. Polyglot turns xboard's clocks into "go wtime btime winc binc"
# (and movestogo with -m), and a fixed time per move (-s) into
# "go movetime".
#
#   scripts/match-uci.sh [-e engine] [-g games] [-t minutes:seconds]
#                        [-i increment_seconds] [-m moves_per_session]
#                        [-s seconds_per_move] [-o outdir]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

engine=./build/kova
games=10
tc=0:30
inc=0
mps=""
st=""
outdir=match-uci-out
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

need_tools polyglot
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
echo "UCI match: $engine (through polyglot) vs fairymax, $games games, $clock"
# shellcheck disable=SC2086
run_match "$outdir" -fcp "$engine" -fUCI \
  -adapterCommand "polyglot -noini -log true -lf $outdir/polyglot.log -ec \"%fcp\" -ed \"%fd\"" \
  -scp fairymax -mg "$games" $clock
check_match "$outdir" "$games" Kova
