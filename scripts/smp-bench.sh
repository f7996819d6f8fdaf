#!/usr/bin/env bash
# The search benchmark in both programs, in turn: the multi-process kova
# (four processes) and the single-process kova-single, each run RUNS times
# (default 3), and the ratio of their median times. The node counts of kova
# vary from run to run (the processes race); kova-single's is the Bench.
# Usage: scripts/smp-bench.sh [build_dir] [runs]
set -euo pipefail

build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)

seconds() {
  # The engine's time text (s.fff or m:ss.fff) in seconds.
  awk -F: '{ t = 0; for (i = 1; i <= NF; i++) t = t * 60 + $i; print t }' <<< "$1"
}

multi=()
single=()
for ((i = 1; i <= runs; i++)); do
  for program in kova kova-single; do
    out=$("$here/bench.sh" "$build/$program")
    t=$(seconds "$(sed -n 's/^Total time=//p' <<< "$out")")
    n=$(sed -n 's/^Bench: //p' <<< "$out")
    printf '%-12s run %d: %8.3f s, %d nodes\n' "$program" "$i" "$t" "$n"
    if [ "$program" = kova ]; then multi+=("$t"); else single+=("$t"); fi
  done
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m=$(median "${multi[@]}")
s=$(median "${single[@]}")
awk -v m="$m" -v s="$s" 'BEGIN { printf "median: kova %.3f s, kova-single %.3f s, ratio %.2f\n", m, s, m / s }'
