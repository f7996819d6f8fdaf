#!/bin/sh
# check_match (scripts/match-common.sh) on small self-play records: the
# second Kova's name ("Kova-2") starts with the first one's, and the score
# and the blame for a bad ending must still go to the right engine.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/match-common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/match-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# record DIR GAME... writes one game per argument "WHITE BLACK RESULT REASON"
# (REASON may hold spaces) and a clean debug log.
record() {
  dir=$work/$1
  shift
  mkdir -p "$dir"
  : > "$dir/games.pgn"
  for game in "$@"; do
    set -- $game
    white=$1 black=$2 result=$3
    shift 3
    printf '[Event "test"]\n[White "%s"]\n[Black "%s"]\n[Result "%s"]\n\n1. e4 e5 {%s} %s\n\n' \
      "$white" "$black" "$result" "$*" "$result" >> "$dir/games.pgn"
  done
  printf '1 >first : new\n2 <first : move e7e5\n' > "$dir/xboard-debug.txt"
}

# expect DIR GAMES STATUS TEXT: check_match must end with STATUS and print TEXT.
expect() {
  out=$(check_match "$work/$1" "$2" Kova 2>&1)
  status=$?
  if [ "$status" -ne "$3" ] || ! printf '%s\n' "$out" | grep -qF "$4"; then
    echo "FAIL $1: status $status (expected $3), output lacks \"$4\":"
    printf '%s\n' "$out"
    failed=1
  fi
}

# Kova wins twice as Black and draws once as White.
record score "Kova-2 Kova 0-1 Xboard adjudication: Checkmate" \
  "Kova-2 Kova 0-1 Xboard adjudication: Checkmate" \
  "Kova Kova-2 1/2-1/2 Three repetitions"
expect score 3 0 "Kova: +2 =1 -0, 2.5/3"

# Kova, as Black, loses by an illegal move: that is Kova's fault, not the
# opponent's forfeit.
record blame "Kova-2 Kova 1-0 Black makes illegal move"
expect blame 1 1 "PROBLEM: game 1 ended badly: Black makes illegal move"

# The second Kova forfeiting on time against the first is noted, not a problem.
record forfeit "Kova-2 Kova 0-1 White loses on time"
expect forfeit 1 0 "note: game 1: the opponent forfeited"

# A prefix still names the engine when neither side carries the exact name.
record prefix "Fairymax Kova_1.0 0-1 Xboard adjudication: Checkmate"
expect prefix 1 0 "Kova: +1 =0 -0"

exit $failed
