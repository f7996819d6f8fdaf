#!/bin/sh
# Makes the training data of the results tuner ("tune results") and the
# games the evaluation audit reads, in OUTDIR (default tune-data/):
#   OUTDIR/phalanx/games.pgn, OUTDIR/fairymax/games.pgn: Kova (kova-single)
#     against Phalanx and Fairymax under xboard, from the balanced openings;
#   OUTDIR/stockfish-*.pgn: Stockfish against itself at a fixed node count;
#   OUTDIR/train.txt, OUTDIR/check.txt: their quiet positions with the
#     games' results, every tenth game held out into check.txt, and
#     Stockfish's score of each position at a fixed node count (the
#     reference score the results tuner blends with the result).
#
#   scripts/tune-data.sh [-e engine] [-k kova_games] [-s stockfish_games]
#                        [-n nodes] [-l label_nodes] [-t tc] [-i inc]
#                        [-j jobs] [-o outdir]
#
# Defaults: build/kova-single, 200 games against each opponent at 0:02 +
# 0.02 s, 3000 Stockfish games at 3000 to 6000 nodes a move, positions
# scored at 10000 nodes (-l 0: no scores, the tuner then fits the results
# alone), 3 processes at once. Needs scripts/install-match-tools.sh.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
engine=./build/kova-single
kova_games=200
sf_games=3000
nodes=3000
label_nodes=10000
tc=0:02
inc=0.02
jobs=3
outdir=tune-data
while getopts e:k:s:n:l:t:i:j:o: option; do
  case $option in
    e) engine=$OPTARG ;;
    k) kova_games=$OPTARG ;;
    s) sf_games=$OPTARG ;;
    n) nodes=$OPTARG ;;
    l) label_nodes=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) echo "usage: $0 [-e engine] [-k games] [-s games] [-n nodes] [-l label_nodes] [-t tc] [-i inc] [-j jobs] [-o outdir]" >&2; exit 2 ;;
  esac
done
mkdir -p "$outdir"

pgns=""
if [ "$kova_games" -gt 0 ]; then
  for opponent in phalanx fairymax; do
    # A match with a problem (a forfeit by the opponent, say) still gives
    # games worth learning from; the check's report says what happened.
    "$here/match-gauntlet.sh" -e "$engine" -g "$kova_games" -t "$tc" -i "$inc" -j "$jobs" \
      -o "$outdir/$opponent" "$opponent" || echo "(the $opponent match reported a problem)"
    pgns="$pgns $outdir/$opponent/games.pgn"
  done
fi

if [ "$sf_games" -gt 0 ]; then
  per_job=$(((sf_games + jobs - 1) / jobs))
  k=1
  while [ "$k" -le "$jobs" ]; do
    python3 "$here/sf-selfplay.py" -g "$per_job" -n "$nodes" -s "$k" -o "$outdir/stockfish-$k.pgn" &
    pgns="$pgns $outdir/stockfish-$k.pgn"
    k=$((k + 1))
  done
  wait
fi

# shellcheck disable=SC2086
python3 "$here/tune-positions.py" -o "$outdir" $pgns
if [ "$label_nodes" -gt 0 ]; then
  python3 "$here/sf-label.py" -n "$label_nodes" -j "$jobs" "$outdir/train.txt" "$outdir/check.txt"
fi
