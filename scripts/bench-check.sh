#!/usr/bin/env bash
# Checks that the benchmark count the README gives ("Bench: N") is the one
# a fresh run of the benchmark prints: a change that alters the search or
# the evaluation must say so there too.
# Usage: scripts/bench-check.sh [program] [readme]
#   (defaults build/kova-single and README.md beside this script's folder)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/kova-single}
readme=${2:-$here/../README.md}

quoted=$(grep -oE 'Bench: [0-9]+' "$readme" | sort -u || true)
if [ "$(printf '%s\n' "$quoted" | grep -c .)" -ne 1 ]; then
  echo "bench-check: $readme must quote exactly one count as \"Bench: N\", not:" >&2
  printf '%s\n' "${quoted:-(none)}" >&2
  exit 1
fi
measured=$("$here/bench.sh" "$program" | grep -E '^Bench: [0-9]+$')
if [ "$quoted" != "$measured" ]; then
  echo "bench-check: $readme quotes $quoted, but the benchmark counts $measured" >&2
  exit 1
fi
echo "bench-check: $measured, as $readme quotes"
