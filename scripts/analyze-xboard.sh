#!/bin/sh
# Runs Kova in xboard's analysis mode: xboard steps through a short game,
# sending each move to the analysing engine, then leaves analysis. The
# check: Kova entered analysis, printed thinking lines for the positions
# after the moves, answered the status requests (".") with stat01 lines,
# and reported no illegal move or error.
#
#   scripts/analyze-xboard.sh [-e engine] [-o outdir]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

engine=./build/kova
outdir=analyze-xboard-out
while getopts e:o: option; do
  case $option in
    e) engine=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) die "usage: $0 [-e engine] [-o outdir]" ;;
  esac
done

need_tools
[ -x "$engine" ] || die "$engine: no such program (build Kova first)"
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
mkdir -p "$outdir/home"
outdir=$(cd "$outdir" && pwd)
cat > "$outdir/game.pgn" << 'PGN'
[Event "analysis"]
[White "w"]
[Black "b"]
[Result "*"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 *
PGN
rm -f "$outdir/xboard-debug.txt"
# xboard stays up after the game file ends: stop it after the last move
# has been analysed. Two seconds per move; the board window is needed for
# the analysis mode, so -noGUI is not used.
HOME="$outdir/home" timeout 40 xvfb-run -a xboard \
  -popupExitMessage false -saveSettingsOnExit false -soundProgram "" \
  -debug -nameOfDebugFile "$outdir/xboard-debug.txt" \
  -fcp "$engine" -fd "$outdir" \
  -mode AnalyzeFile -lgf "$outdir/game.pgn" -td 2 \
  > "$outdir/xboard-output.txt" 2>&1 || true

python3 - "$outdir/xboard-debug.txt" << 'PYEOF'
import re
import sys

log = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
sent = [re.sub(r'^\d* *>first : ', '', l) for l in log if re.match(r'^\d* *>first :', l)]
said = [re.sub(r'^\d* *<first : ', '', l) for l in log if re.match(r'^\d* *<first :', l)]
problems = []
if "analyze" not in sent:
    problems.append("xboard never sent analyze")
# After analyze, count the moves sent and the thinking lines received
# between each move and the next.
thinking = re.compile(r'^\s*\d+\s+[-+]?\d+\s+\d+\s+\d+\s+\S')
moves, lines_per_move, current = 0, [], None
for line in log:
    m = re.match(r'^\d* *([<>])first : (.*)$', line)
    if not m:
        continue
    direction, text = m.groups()
    if direction == '>' and text == "analyze":
        current = 0
    elif direction == '>' and current is not None and re.match(r'^[a-h][1-8][a-h][1-8]|^[NBRQKO]|^[a-h]', text) \
            and text not in ("exit", "force", "hard", "easy") and not text.startswith("exit"):
        lines_per_move.append(current)
        current = 0
        moves += 1
    elif direction == '<' and current is not None and thinking.match(text):
        current += 1
if current is not None:
    lines_per_move.append(current)
stats = [t for t in said if t.startswith("stat01:")]
bad = [t for t in said if re.match(r'(Illegal move|Error|tellusererror)', t)]
print("moves sent in analysis: %d; thinking lines per position: %s; stat01 answers: %d"
      % (moves, lines_per_move, len(stats)))
# The game has ten plies; xboard plays the first before it starts analysis.
if moves < 9:
    problems.append("only %d moves were analysed" % moves)
# Kova must not send the moves back (the console echoes lines, an
# interface must not get them).
echoed = [t for t in said if re.match(r'^([a-h][1-8]|[NBRQK][a-h1-8x]*[a-h][1-8]|O-O|exit$)', t)]
for e in echoed[:5]:
    problems.append("Kova echoed: " + e)
if any(n == 0 for n in lines_per_move[1:]):
    problems.append("a position got no thinking line")
if "." in sent and not stats:
    problems.append("no stat01 answer to '.'")
for b in bad:
    problems.append("Kova said: " + b)
if "exit" in sent:
    print("xboard left analysis with exit")
for p in problems:
    print("PROBLEM: " + p)
sys.exit(1 if problems else 0)
PYEOF
