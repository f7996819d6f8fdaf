#!/bin/sh
# Plays Kova in Chess960 under xboard ("variant fischerandom") from Chess960
# start positions, each position once with each colour, and checks every
# game like the other match scripts (no illegal move, forfeit, false claim,
# protocol error or crash by Kova); it then counts each side's castles and
# has pgn-extract replay every game of the record.
#
#   scripts/match-960.sh [-e engine] [-g games] [-t minutes:seconds]
#       [-i increment] [-s skill] [-r seed] [-c cpus] [-o outdir] opponent
#
# opponent: stockfish (at Skill Level -s, default 3) or ethereal, both UCI
# engines through polyglot, which sets their UCI_Chess960; kova (a second
# Kova under xboard); kova-uci (a second Kova in UCI through polyglot).
# Defaults: build/kova-single, 20 games, 0:10 + 0.1 s, seed 1, output in
# match-960-out/OPPONENT; -c pins xboard and the engines to a CPU list.
# xboard is told of no tablebases: Debian's Ethereal ends (an unresolved
# symbol of its tablebase library) when polyglot passes a Syzygy path on.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

engine=./build/kova-single
games=20
tc=0:10
inc=0.1
skill=3
seed=1
outdir=""
while getopts e:g:t:i:s:r:c:o: option; do
  case $option in
    e) engine=$OPTARG ;;
    g) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    s) skill=$OPTARG ;;
    r) seed=$OPTARG ;;
    c) xboard_pin="taskset -c $OPTARG" ;;
    o) outdir=$OPTARG ;;
    *) die "usage: $0 [-e engine] [-g games] [-t tc] [-i inc] [-s skill] [-r seed] [-c cpus] [-o outdir] opponent" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || die "name one opponent: stockfish, ethereal, kova or kova-uci"
[ -x "$engine" ] || die "$engine: no such program (build Kova first)"
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
case $1 in
  stockfish) second="polyglot -noini -ec stockfish -uci \"Skill Level=$skill\"" sn=Stockfish
    need_tools polyglot stockfish ;;
  ethereal) second="polyglot -noini -ec ethereal-chess" sn=Ethereal
    need_tools polyglot ethereal-chess ;;
  kova) second="$engine" sn=Kova-2
    need_tools ;;
  kova-uci) second="polyglot -noini -ec $engine" sn=Kova-UCI
    need_tools polyglot ;;
  *) die "unknown opponent $1" ;;
esac
[ -n "$outdir" ] || outdir=match-960-out/$1
mkdir -p "$outdir/first" "$outdir/second"
outdir=$(cd "$outdir" && pwd)

# The start positions: games / 2 Chess960 positions drawn with the seed,
# each a game without moves for xboard to load and play twice.
python3 - "$seed" $(((games + 1) / 2)) > "$outdir/starts.pgn" << 'PYEOF'
import random
import sys

def start_position(n):
    row = [None] * 8
    n, b = divmod(n, 4)
    row[2 * b + 1] = "B"
    n, b = divmod(n, 4)
    row[2 * b] = "B"
    n, q = divmod(n, 6)
    [i for i in range(8) if row[i] is None][q]
    row[[i for i in range(8) if row[i] is None][q]] = "Q"
    knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    free = [i for i in range(8) if row[i] is None]
    for k in knights:
        row[free[k]] = "N"
    for i, p in zip([i for i in range(8) if row[i] is None], "RKR"):
        row[i] = p
    white = "".join(row)
    return white.lower() + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w KQkq - 0 1"

random.seed(int(sys.argv[1]))
for number in random.sample(range(960), int(sys.argv[2])):
    print('[Event "Chess960 start %d"]\n[Variant "fischerandom"]\n[SetUp "1"]' % number)
    print('[FEN "%s"]\n\n*\n' % start_position(number))
PYEOF
count=$(grep -c '^\[Event ' "$outdir/starts.pgn")
echo "Chess960 match: $engine vs $sn, $games games from $count start positions, $tc + $inc s"
# shellcheck disable=SC2086
run_match "$outdir" -variant fischerandom \
  -fcp "$engine" -fd "$outdir/first" -fn Kova \
  -scp "$second" -sd "$outdir/second" -sn "$sn" \
  -lgf "$outdir/starts.pgn" -lgi -2 -rewindIndex "$count" \
  -mg "$games" -tc "$tc" -inc "$inc" -xponder -egtFormats ""
status=0
check_match "$outdir" "$games" Kova || status=$?

# The castles of each side, and a second referee: pgn-extract replays every
# game of the record from its FEN and must reach the end of each one.
python3 - "$outdir/games.pgn" << 'PYEOF' || status=1
import re
import subprocess
import sys

path = sys.argv[1]
try:
    pgn = open(path, encoding="utf-8", errors="replace").read()
except OSError:
    pgn = ""
games = [g for g in re.split(r'(?=\[Event )', pgn) if g.strip()]
castles = {"Kova": [0, 0], "opponent": [0, 0]}
castled_games = 0
for game in games:
    tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
    body = re.sub(r'^\[.*\]\s*$', '', game, flags=re.M)
    body = re.sub(r'\{[^}]*\}', ' ', body)
    # Moves alternate from White's first move: the side of each castle is
    # told by its place in the move list.
    moves = [t for t in body.split() if not re.match(r'^(\d+\.+|1-0|0-1|1/2-1/2|\*)$', t)]
    if tags.get("FEN", " w ").split()[1] == "b":
        moves.insert(0, "..")
    found = False
    for ply, move in enumerate(moves):
        kind = move.rstrip("+#")
        if kind not in ("O-O", "O-O-O"):
            continue
        found = True
        white = ply % 2 == 0
        side = "Kova" if tags.get("White" if white else "Black") == "Kova" else "opponent"
        castles[side][kind == "O-O-O"] += 1
    castled_games += found
print("castles: Kova %d (O-O %d, O-O-O %d), opponent %d (O-O %d, O-O-O %d), in %d of %d games"
      % (sum(castles["Kova"]), castles["Kova"][0], castles["Kova"][1],
         sum(castles["opponent"]), castles["opponent"][0], castles["opponent"][1],
         castled_games, len(games)))

try:
    run = subprocess.run(["pgn-extract", "-Wuci", "-o", "/dev/null", path],
                         capture_output=True, text=True)
except OSError:
    print("pgn-extract not found: the record is not replayed")
    sys.exit(0)
replayed = re.search(r'(\d+) games? matched out of (\d+)', run.stderr + run.stdout)
failures = [line for line in run.stderr.splitlines() if line.startswith("Failed to make move")]
if failures or not replayed or int(replayed.group(1)) != len(games):
    print("PROBLEM: pgn-extract could not replay the record: %s" % (failures[:5] or run.stderr.strip()[-300:]))
    sys.exit(1)
print("pgn-extract replayed all %d games" % len(games))
PYEOF
exit $status
