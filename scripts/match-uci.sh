#!/bin/sh
# Plays Kova as a UCI engine (through polyglot, the UCI-to-xboard adapter)
# against fairymax under xboard, and checks the games as match-xboard.sh
# does. Polyglot turns xboard's clocks into "go wtime btime winc binc"
# (and movestogo with -m), and a fixed time per move (-s) into
# "go movetime".
#
#   scripts/match-uci.sh [-e engine] [-g games] [-t minutes:seconds]
#                        [-i increment_seconds] [-m moves_per_session]
#                        [-s seconds_per_move] [-o outdir] [-p]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

need_tools polyglot
match_options match-uci-out "$@"
echo "UCI match: $engine (through polyglot) vs fairymax, $games games, $clock"
# shellcheck disable=SC2086
run_match "$outdir" -fcp "$engine" -fUCI \
  -adapterCommand "polyglot -noini -log true -lf $outdir/polyglot.log -ec \"%fcp\" -ed \"%fd\"" \
  -scp "$opponent" -mg "$games" $clock
# With pondering on, polyglot must have used Kova's Ponder option.
if [ "$ponder" = -ponder ]; then
  ponders=$(grep -c 'Adapter->Engine: go .*ponder' "$outdir/polyglot.log" || true)
  hits=$(grep -c 'Adapter->Engine: ponderhit' "$outdir/polyglot.log" || true)
  echo "polyglot sent \"go ponder\" $ponders times and \"ponderhit\" $hits times"
  [ "$ponders" -gt 0 ] || die "polyglot never sent go ponder"
fi
check_match "$outdir" "$games" Kova
