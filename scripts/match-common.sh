# Shared part of the match scripts: runs xboard in match mode under a
# virtual display and checks the games it saved. Sourced, not run.

# The Debian packages install xboard, fairymax and polyglot in /usr/games.
PATH="$PATH:/usr/games"
export PATH

# The opponent. run_match keeps xboard from sending it "computer".
opponent=fairymax

die() {
  echo "$0: $*" >&2
  exit 2
}

need_tools() {
  for tool in xboard fairymax xvfb-run python3 "$@"; do
    command -v "$tool" > /dev/null 2>&1 ||
      die "$tool not found: run scripts/install-match-tools.sh first"
  done
}

# match_options DEFAULT_OUTDIR ARGS...: reads the match scripts' options
# into engine, games, tc, inc, mps, st, ponder and outdir, then makes the
# engine path absolute, creates outdir and sets clock to xboard's
# time-control arguments (with -p, pondering on for both engines).
match_options() {
  engine=./build/kova
  games=10
  tc=0:30
  inc=0
  mps=""
  st=""
  ponder=-xponder
  # xboard tells an engine that offers it how many processes to use
  # ("cores"), and says 1 unless told otherwise: the multi-process program
  # would play with one.
  smp_cores=4
  outdir=$1
  shift
  OPTIND=1
  while getopts e:g:t:i:m:s:o:c:p option; do
    case $option in
      c) smp_cores=$OPTARG ;;
      e) engine=$OPTARG ;;
      g) games=$OPTARG ;;
      t) tc=$OPTARG ;;
      i) inc=$OPTARG ;;
      m) mps=$OPTARG ;;
      s) st=$OPTARG ;;
      o) outdir=$OPTARG ;;
      p) ponder=-ponder ;;
      *) die "usage: $0 [-e engine] [-g games] [-t tc] [-i inc] [-m mps] [-s st] [-o outdir] [-c cores] [-p]" ;;
    esac
  done
  [ -x "$engine" ] || die "$engine: no such program (build Kova first)"
  engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
  mkdir -p "$outdir"
  outdir=$(cd "$outdir" && pwd)
  if [ -n "$st" ]; then
    # xboard takes the time per move as minutes[:seconds].
    clock="-st $((st / 60)):$(printf %02d $((st % 60)))"
  elif [ -n "$mps" ]; then
    clock="-tc $tc -mps $mps"
  else
    clock="-tc $tc -inc $inc"
  fi
  clock="$clock $ponder -smpCores $smp_cores"
}

# xboard_run DIR ARGS...: one headless xboard match with the debug log,
# the games and xboard's own output in DIR, and the further xboard
# arguments ARGS. A private HOME keeps xboard's settings file out of the
# user's. xboard tells each engine "computer" when its opponent is a
# program; Debian's fairymax ends on that command, so neither engine is
# sent it. xboard_pin, when set, is a command xboard runs under (taskset).
xboard_pin=""
xboard_run() {
  xb_dir=$1
  shift
  # shellcheck disable=SC2086
  HOME="$xb_dir/home" $xboard_pin xvfb-run -a xboard \
    -noGUI -popupExitMessage false -saveSettingsOnExit false \
    -autoCallFlag true -testClaims true \
    -firstComputerString "" -secondComputerString "" \
    -debug -nameOfDebugFile "$xb_dir/xboard-debug.txt" \
    -sgf "$xb_dir/games.pgn" \
    "$@" > "$xb_dir/xboard-output.txt" 2>&1 ||
    echo "xboard ended with status $? (see $xb_dir/xboard-output.txt)"
}

# run_match OUTDIR ARGS...: plays the match described by the xboard
# arguments, with the debug log and the games saved in OUTDIR. The engines
# run in OUTDIR too, so Kova's logfile.txt lands there.
run_match() {
  outdir=$1
  shift
  mkdir -p "$outdir/home"
  rm -f "$outdir/games.pgn" "$outdir/xboard-debug.txt"
  xboard_run "$outdir" -fd "$outdir" -sd "$outdir" "$@"
}

# check_match OUTDIR GAMES ENGINE_NAME: every game must be in the record,
# end with a real result and not by a time forfeit, an illegal move, a
# false claim or a crash, and Kova must have said nothing that breaks the
# protocol. Prints Kova's score; exits non-zero when something is wrong.
check_match() {
  python3 - "$1" "$2" "$3" << 'PYEOF'
import re
import sys

outdir, expected, name = sys.argv[1], int(sys.argv[2]), sys.argv[3]
problems = []
notes = []
try:
    pgn = open(outdir + "/games.pgn", encoding="utf-8", errors="replace").read()
except OSError:
    pgn = ""
games = [g for g in re.split(r'(?=\[Event )', pgn) if g.strip()]
if len(games) != expected:
    problems.append("expected %d games in the record, found %d" % (expected, len(games)))

bad_ending = re.compile(r'illegal|forfeit|on time|false|disconnect|crash|exit|'
                        r'abort|stall|unexpected|error', re.I)
score = {"win": 0, "draw": 0, "loss": 0}
for number, game in enumerate(games, 1):
    tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
    result = tags.get("Result", "?")
    white, black = tags.get("White", ""), tags.get("Black", "")
    body = re.sub(r'^\[.*\]\s*$', '', game, flags=re.M).strip()
    # The comment just before the result says how the game ended.
    ending = re.search(r'\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$', body)
    reason = ending.group(1) if ending else ""
    print("game %2d: %-28s - %-28s %-8s %s" % (number, white, black, result, reason))
    if result not in ("1-0", "0-1", "1/2-1/2"):
        problems.append("game %d has no result (%s)" % (number, result))
        continue
    # An exact name wins over a prefix: in self-play the second Kova's name
    # ("Kova-2") starts with the first one's.
    if name in (white, black):
        kova_white = white == name
    else:
        kova_white = white.startswith(name)
    if result == "1/2-1/2":
        score["draw"] += 1
        kova_won = False
    elif (result == "1-0") == kova_white:
        score["win"] += 1
        kova_won = True
    else:
        score["loss"] += 1
        kova_won = False
    # A forfeit of the opponent (on time, or by an illegal move) is noted;
    # any bad ending of a game Kova did not win is a problem. The opponent's
    # flag falling against Kova's bare king is a draw ("White wins on time
    # but bare king" with Kova as White) and the opponent's fault.
    flag = re.match(r'(White|Black) wins on time but bare king', reason)
    opponent_flagged = flag and (flag.group(1) == "White") == kova_white
    if bad_ending.search(reason):
        if kova_won or opponent_flagged:
            notes.append("game %d: the opponent forfeited: %s" % (number, reason))
        else:
            problems.append("game %d ended badly: %s" % (number, reason))

# Kova is always the first engine. Its lines in the debug log must hold no
# error report and no illegal-move message; xboard's own lines must report
# no crash and no illegal move.
try:
    log = open(outdir + "/xboard-debug.txt", encoding="utf-8", errors="replace").read().splitlines()
except OSError:
    log = []
    problems.append("no xboard debug log")
kova_bad = re.compile(r'^\d* *<first : *(Illegal move|Error|tellusererror|No move)', re.I)
xboard_bad = re.compile(r'exited unexpectedly|illegal move|false claim|'
                        r'protocol error|not responding', re.I)
for line in log:
    if kova_bad.search(line):
        problems.append("Kova said: " + line.strip())
    elif not re.match(r'^\d* *[<>]', line) and xboard_bad.search(line):
        problems.append("xboard said: " + line.strip())
    if len(problems) > 20:
        break

total = len(games)
points = score["win"] + 0.5 * score["draw"]
print("%s: +%d =%d -%d, %.1f/%d" % (name, score["win"], score["draw"], score["loss"], points, total))
for n in notes:
    print("note: " + n)
for p in problems:
    print("PROBLEM: " + p)
sys.exit(1 if problems else 0)
PYEOF
}
