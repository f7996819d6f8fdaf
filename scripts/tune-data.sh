#!/bin/sh
# Makes the training data of the results tuner ("tune results") and the
# games the evaluation audit reads, in OUTDIR (default tune-data/):
#   OUTDIR/phalanx/games.pgn, OUTDIR/fairymax/games.pgn: Kova (kova-single)
#     against Phalanx and Fairymax under xboard, from the balanced openings;
#   OUTDIR/stockfish-*.pgn: Stockfish against itself at a fixed node count;
#   OUTDIR/selfplay-*.pgn: Kova (the same engine, with the -p parameter
#     file if given) against itself at a fixed node count;
#   OUTDIR/train.txt, OUTDIR/check.txt: their quiet positions with the
#     games' results, every tenth game held out into check.txt, and
#     Stockfish's score of each position at a fixed node count (the
#     reference score the results tuner blends with the result).
#
#   scripts/tune-data.sh [-e engine] [-p params] [-k kova_games]
#                        [-s stockfish_games] [-n nodes] [-S selfplay_games]
#                        [-N selfplay_nodes] [-r random_plies]
#                        [-l label_nodes] [-t tc] [-i inc] [-j jobs]
#                        [-o outdir]
#
# Defaults: build/kova-single, 200 games against each opponent at 0:02 +
# 0.02 s, 3000 Stockfish games at 3000 to 6000 nodes a move, no Kova
# self-play (-S games: at 10000 to 20000 nodes a move, -N sets the lower
# end, after -r random plies, default 0), positions scored at 10000 nodes
# (-l 0: no scores, the tuner then fits the results alone), 3 processes
# at once. -p gives a parameter file ("source" lines, for example
# params/tuned.txt) that Kova plays with in all its games; without it
# Kova plays with its built-in parameters. Needs
# scripts/install-match-tools.sh.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
engine=./build/kova-single
params=""
kova_games=200
sf_games=3000
nodes=3000
selfplay_games=0
selfplay_nodes=10000
random_plies=0
label_nodes=10000
tc=0:02
inc=0.02
jobs=3
outdir=tune-data
while getopts e:p:k:s:n:S:N:r:l:t:i:j:o: option; do
  case $option in
    e) engine=$OPTARG ;;
    p) params=$OPTARG ;;
    k) kova_games=$OPTARG ;;
    s) sf_games=$OPTARG ;;
    n) nodes=$OPTARG ;;
    S) selfplay_games=$OPTARG ;;
    N) selfplay_nodes=$OPTARG ;;
    r) random_plies=$OPTARG ;;
    l) label_nodes=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) echo "usage: $0 [-e engine] [-p params] [-k games] [-s games] [-n nodes] [-S games] [-N nodes] [-r plies] [-l label_nodes] [-t tc] [-i inc] [-j jobs] [-o outdir]" >&2; exit 2 ;;
  esac
done
mkdir -p "$outdir"
ini=""
if [ -n "$params" ]; then
  [ -f "$params" ] || { echo "$params: no such parameter file" >&2; exit 1; }
  ini="source $(realpath "$params")"
  echo "$ini" > "$outdir/kova.ini"
fi

pgns=""
if [ "$kova_games" -gt 0 ]; then
  for opponent in phalanx fairymax; do
    # A match with a problem (a forfeit by the opponent, say) still gives
    # games worth learning from; the check's report says what happened.
    "$here/match-gauntlet.sh" -e "$engine" ${ini:+-1 "$outdir/kova.ini"} -g "$kova_games" -t "$tc" -i "$inc" -j "$jobs" \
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

if [ "$selfplay_games" -gt 0 ]; then
  per_job=$(((selfplay_games + jobs - 1) / jobs))
  k=1
  while [ "$k" -le "$jobs" ]; do
    # Seeds of their own, apart from the Stockfish games'.
    python3 "$here/sf-selfplay.py" -e "$engine" ${ini:+-a "$ini"} -g "$per_job" \
      -n "$selfplay_nodes" -r "$random_plies" -s $((1000 + k)) -o "$outdir/selfplay-$k.pgn" &
    pgns="$pgns $outdir/selfplay-$k.pgn"
    k=$((k + 1))
  done
  wait
fi

# shellcheck disable=SC2086
python3 "$here/tune-positions.py" -o "$outdir" $pgns
if [ "$label_nodes" -gt 0 ]; then
  python3 "$here/sf-label.py" -n "$label_nodes" -j "$jobs" "$outdir/train.txt" "$outdir/check.txt"
fi
