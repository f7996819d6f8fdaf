#!/bin/sh
# Plays Kova with four search processes against Kova with one, under xboard
# at the same time control, and prints the score of the four-process side.
#
#   scripts/match-smp.sh [-e engine] [-g games] [-t minutes:seconds]
#                        [-i increment_seconds] [-o outdir]
#
# Defaults: ./build/kova, 10 games, 0:30 for the game, output in
# match-smp-out/. xboard tells every engine that offers it how many
# processes to use ("cores", from -smpCores), which would override an
# "mp 1" in a Kova.ini: the one-process side is therefore kova-single from
# the same build, which searches exactly as kova with one process and
# offers no process count. xboard alternates the colours.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

need_tools
match_options match-smp-out "$@"
single="$(dirname "$engine")/kova-single"
[ -x "$single" ] || die "$single: no such program (build Kova first)"
mkdir -p "$outdir/mp4" "$outdir/mp1" "$outdir/home"
rm -f "$outdir/games.pgn" "$outdir/xboard-debug.txt"
echo "xboard match: $engine with 4 processes vs 1 process, $games games, $clock"
# shellcheck disable=SC2086
HOME="$outdir/home" xvfb-run -a xboard \
  -noGUI -popupExitMessage false -saveSettingsOnExit false \
  -autoCallFlag true -testClaims true \
  -debug -nameOfDebugFile "$outdir/xboard-debug.txt" \
  -sgf "$outdir/games.pgn" \
  -fcp "$engine" -fd "$outdir/mp4" -scp "$single" -sd "$outdir/mp1" -smpCores 4 \
  -mg "$games" $clock > "$outdir/xboard-output.txt" 2>&1 ||
  echo "xboard ended with status $? (see $outdir/xboard-output.txt)"

python3 - "$outdir/games.pgn" "$games" << 'PYEOF'
import re
import sys

pgn = open(sys.argv[1], encoding="utf-8", errors="replace").read()
games = [g for g in re.split(r'(?=\[Event )', pgn) if g.strip()]
points = {"win": 0, "draw": 0, "loss": 0}
for number, game in enumerate(games, 1):
    result = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M)).get("Result", "?")
    # The first engine (four processes) has White in the odd games.
    four_white = number % 2 == 1
    if result == "1/2-1/2":
        points["draw"] += 1
    elif result in ("1-0", "0-1"):
        points["win" if (result == "1-0") == four_white else "loss"] += 1
    print("game %2d: four processes %s: %s" % (number, "White" if four_white else "Black", result))
score = points["win"] + 0.5 * points["draw"]
print("four processes against one: +%d =%d -%d, %.1f/%d" % (
    points["win"], points["draw"], points["loss"], score, len(games)))
if len(games) != int(sys.argv[2]):
    print("expected %s games, found %d" % (sys.argv[2], len(games)))
    sys.exit(1)
PYEOF
