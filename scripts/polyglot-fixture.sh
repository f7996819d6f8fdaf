#!/usr/bin/env bash
# Makes the Polyglot book fixture of the tests with Debian's polyglot (the
# UCI adapter, `apt-get install polyglot`): the book of the openings of
# scripts/openings.pgn and polyglot's own dump of its lines for each colour,
# which the Polyglot book tests compare Kova's reading with.
# Usage: scripts/polyglot-fixture.sh [output directory]   (default tests/fixtures)
#        scripts/polyglot-fixture.sh --check   (compare with tests/fixtures; status 1 if they differ)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
out=$(realpath "${1:-tests/fixtures}")
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp scripts/openings.pgn "$work/openings.pgn"
cd "$work"
"$polyglot" make-book -pgn openings.pgn -bin openings.bin -min-game 1 >/dev/null
for color in white black; do
  "$polyglot" dump-book -bin openings.bin -color "$color" -out "openings-$color.txt" >/dev/null
done
files="openings.bin openings-white.txt openings-black.txt"
if [ "$check" = 1 ]; then
  for f in $files; do
    cmp "$f" "$out/$f" || { echo "polyglot makes another $f than $out/$f" >&2; exit 1; }
  done
  echo "polyglot makes and dumps the book as in $out"
else
  cp $files "$out/"
fi
