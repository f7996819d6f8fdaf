#!/usr/bin/env bash
# Runs the search benchmark of the single-process build and prints its
# figures; the node count is deterministic and is quoted as "Bench: N" in the
# messages of commits that change the search.
# Usage: scripts/bench.sh [program]   (default build/kova-single)
set -euo pipefail

program=$(realpath "${1:-build/kova-single}")
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

# The engine stops a search when its input ends, so standard input stays
# open until the figures are out.
coproc ENGINE { exec "$program"; }
# bash forgets the coprocess's variables once it has ended.
engine_pid=$ENGINE_PID
echo bench >&"${ENGINE[1]}"
nodes=""
while IFS= read -r line <&"${ENGINE[0]}"; do
  case "$line" in
    *"Total nodes="* | "Total time="* | "Nodes per second="*) echo "${line##*benchmark.}" ;;
  esac
  case "$line" in
    *"Total nodes="*) nodes=${line##*=} ;;
    "Nodes per second="*) break ;;
  esac
done
echo exit >&"${ENGINE[1]}"
wait "$engine_pid" || true
[ -n "$nodes" ] || { echo "bench: no node count" >&2; exit 1; }
echo "Bench: $nodes"
