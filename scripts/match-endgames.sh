#!/bin/sh
# Plays Kova with its endgame bitbases against fairymax under xboard from
# endgame positions, each position twice with the colours swapped, and
# checks that every game ends properly. Needs `make bitbases` first: Kova
# runs in the output directory, where egbb/ is linked.
#
#   scripts/match-endgames.sh [-e engine] [-t minutes:seconds] [-i increment]
#                             [-o outdir]
#
# Defaults: ./build/kova, 0:30 for the game, 0.5 s increment, output in
# match-endgames-out/.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

need_tools
[ -f "$here/../egbb/egbbso.so" ] || die "egbb/egbbso.so not found: run make bitbases first"
match_options match-endgames-out -i 0.5 "$@"
ln -sfn "$(cd "$here/../egbb" && pwd)" "$outdir/egbb"

# Bishop and knight mate in 33, queen against rook mate in 35, a pawn draw
# with one saving move, rook against pawn, and pawn against pawn.
cat > "$outdir/positions.fen" << 'FEN'
8/8/7N/8/8/8/8/K1k1B3 w - - 0 1
8/8/8/8/2r5/8/2k5/K6Q w - - 0 1
8/8/8/8/7P/2k5/8/K7 b - - 0 1
8/8/8/8/3k4/8/2p5/K3R3 w - - 0 1
8/5p2/8/4k3/8/8/4P3/4K3 w - - 0 1
FEN
games=10
echo "endgame match: $engine vs fairymax, $games games from 5 positions, $clock"
# shellcheck disable=SC2086
run_match "$outdir" -fcp "$engine" -scp fairymax -mg "$games" $clock \
  -lpf "$outdir/positions.fen" -lpi -2
check_match "$outdir" "$games" Kova
if grep -q 'NOTFOUND' "$outdir/xboard-debug.txt"; then
  die "Kova printed NOTFOUND under xboard"
fi
