#!/bin/sh
# Plays Kova against fairymax under xboard (xboard protocol) and checks that
# every game ends with a real result, with no illegal move, time forfeit,
# false claim or crash.
#
#   scripts/match-xboard.sh [-e engine] [-g games] [-t minutes:seconds]
#                           [-i increment_seconds] [-m moves_per_session]
#                           [-s seconds_per_move] [-o outdir] [-p]
#
# Defaults: ./build/kova, 10 games, 0:30 for the game, no increment, output
# in match-xboard-out/. With -m the time control is moves per session
# (xboard's "level" with a move count) instead of a game in one period;
# with -s a fixed time per move (xboard's "st").
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

need_tools
match_options match-xboard-out "$@"
echo "xboard match: $engine vs fairymax, $games games, $clock"
# shellcheck disable=SC2086
run_match "$outdir" -fcp "$engine" -scp "$opponent" -mg "$games" $clock
check_match "$outdir" "$games" Kova
