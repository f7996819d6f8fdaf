#!/bin/sh
# Runs Kova as a UCI engine behind polyglot in xboard's analysis mode with
# several lines: polyglot's ini file sets the engine's MultiPV option, xboard
# steps through a short game, and polyglot passes each of Kova's lines on.
# The check: polyglot set MultiPV, Kova printed info lines for every line
# number up to MultiPV in the positions it analysed, with different first
# moves for the lines of one depth, and xboard received thinking lines.
#
#   scripts/analyze-uci-multipv.sh [-e engine] [-n lines] [-o outdir]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

engine=./build/kova-single
lines=3
outdir=analyze-uci-multipv-out
while getopts e:n:o: option; do
  case $option in
    e) engine=$OPTARG ;;
    n) lines=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) die "usage: $0 [-e engine] [-n lines] [-o outdir]" ;;
  esac
done

need_tools polyglot
[ -x "$engine" ] || die "$engine: no such program (build Kova first)"
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
mkdir -p "$outdir/home"
outdir=$(cd "$outdir" && pwd)
cat > "$outdir/game.pgn" << 'PGN'
[Event "analysis"]
[White "w"]
[Black "b"]
[Result "*"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *
PGN
cat > "$outdir/kova.ini" << INI
[PolyGlot]
EngineName = Kova
EngineCommand = $engine
EngineDir = $outdir
Log = true
LogFile = $outdir/polyglot.log
[Engine]
MultiPV = $lines
INI
rm -f "$outdir/xboard-debug.txt" "$outdir/polyglot.log"
# Three seconds per move; xboard stays up after the game file ends, so it
# is stopped after the last move has been analysed.
HOME="$outdir/home" timeout 40 xvfb-run -a xboard \
  -popupExitMessage false -saveSettingsOnExit false -soundProgram "" \
  -debug -nameOfDebugFile "$outdir/xboard-debug.txt" \
  -fcp "polyglot $outdir/kova.ini" -fd "$outdir" \
  -mode AnalyzeFile -lgf "$outdir/game.pgn" -td 3 \
  > "$outdir/xboard-output.txt" 2>&1 || true

python3 - "$outdir" "$lines" << 'PYEOF'
import re
import sys

outdir, want = sys.argv[1], int(sys.argv[2])
log = open(outdir + "/polyglot.log", encoding="utf-8", errors="replace").read().splitlines()
problems = []
if not any(re.search(r'Adapter->Engine: setoption name MultiPV value %d$' % want, l) for l in log):
    problems.append("polyglot did not set MultiPV %d" % want)
# Kova's info lines, grouped by search (each ends with its bestmove line;
# polyglot may send the next "go" before the last search has answered) and
# by depth.
searches, current = [], {}
info = re.compile(r'Engine->Adapter: info depth (\d+) .*multipv (\d+) .* pv (\S+)')
for line in log:
    m = info.search(line)
    if m:
        depth, rank, move = int(m.group(1)), int(m.group(2)), m.group(3)
        current.setdefault(depth, {})[rank] = move
    elif re.search(r'Engine->Adapter: bestmove', line):
        searches.append(current)
        current = {}
full = 0
for s in searches:
    complete = [d for d, ranks in s.items() if len(ranks) == want]
    if not complete:
        continue
    d = max(complete)
    moves = [s[d][r] for r in range(1, want + 1)]
    print("depth %2d: %s" % (d, "  ".join("%d:%s" % (r + 1, m) for r, m in enumerate(moves))))
    if len(set(moves)) != want:
        problems.append("the lines of depth %d share a first move: %s" % (d, moves))
    full += 1
print("searches: %d, with all %d lines: %d" % (len(searches), want, full))
if full < 4:
    problems.append("only %d searches showed %d lines" % (full, want))
debug = open(outdir + "/xboard-debug.txt", encoding="utf-8", errors="replace").read()
thinking = re.findall(r'<first : *\d+ [-+]?\d+ \d+ \d+ \S', debug)
print("thinking lines received by xboard: %d" % len(thinking))
if not thinking:
    problems.append("xboard received no thinking line")
for bad in re.findall(r'<first : *(?:Illegal move|Error|tellusererror).*', debug):
    problems.append("said: " + bad)
for p in problems:
    print("PROBLEM: " + p)
sys.exit(1 if problems else 0)
PYEOF
