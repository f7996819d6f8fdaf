#!/usr/bin/env bash
# Searches the positions of lost games in which Kova played the losing move
# and counts those in which it now avoids it: each record's "am" move is the
# one played, and the search runs its whole time per position, as in a game,
# and is judged by the move it ends with. A diagnostic beside the games, not
# a measure of strength.
#
#   scripts/test-losses.sh [-e program] [-p parameter_file] [-t ms] [epd_file]
#
# Defaults: build/kova-single, params/tuned.txt, 300 ms (about what Kova
# spends on a middlegame move at 10 s + 0.1 s), ../shared/data/losses.epd.
# The engine runs in a scratch directory (no book); the endgame bitbases of
# egbb/ are used when they have been made. Prints each position's verdict
# and then the count.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
program=$repo/build/kova-single
params=$repo/params/tuned.txt
ms=300
while getopts e:p:t: option; do
  case $option in
    e) program=$OPTARG ;;
    p) params=$OPTARG ;;
    t) ms=$OPTARG ;;
    *) echo "usage: $0 [-e program] [-p parameter_file] [-t ms] [epd_file]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
epd=${1:-$repo/../shared/data/losses.epd}
[ -x "$program" ] || { echo "$program: no such program (build Kova first)" >&2; exit 2; }
[ -f "$epd" ] || { echo "$epd: no such file" >&2; exit 2; }
[ -z "$params" ] || [ -f "$params" ] || { echo "$params: no such file" >&2; exit 2; }
program=$(realpath "$program")
epd=$(realpath "$epd")
[ -z "$params" ] || params=$(realpath "$params")

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"
[ ! -f "$repo/egbb/egbbso.so" ] || ln -s "$repo/egbb" egbb

# The engine stops a search when its input ends, so standard input stays
# open until the summary is out.
coproc ENGINE { exec "$program"; }
engine_pid=$ENGINE_PID
{
  [ -z "$params" ] || echo "source $params"
  echo nopost
  echo "test $epd $ms am full"
} >&"${ENGINE[1]}"
id=""
score=""
while IFS= read -r line <&"${ENGINE[0]}"; do
  case "$line" in
    "id="*)
      id=${line#id=}
      id=${id%% *}
      ;;
    "move="*) echo "${id%;}: ${line#move=}" ;;
    "score="*) score=${line#score=} ;;
    "avg.depth="*)
      echo "$line"
      break
      ;;
    "Illegal solution"* | "Bad epd record"* | "No solutions"* | "errors="*) echo "$line" ;;
    # A program without the full-time test refuses the command.
    *"Usage: test"*)
      echo "$program: $line" >&2
      break
      ;;
  esac
done
echo exit >&"${ENGINE[1]}"
wait "$engine_pid" || true
[ -n "$score" ] || { echo "test-losses: no score" >&2; exit 1; }
solved=${score%%/*}
total=${score#*/}
total=${total%% *}
echo "Losing move avoided in $solved of $total positions (${ms} ms each)"
