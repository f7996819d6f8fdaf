#!/bin/sh
# Plays Kova against one opponent under xboard, several matches side by
# side, from the balanced openings of scripts/openings.pgn (each opening once
# with each colour), then scores the whole lot with the Elo difference and
# its error bar. Every match is checked like the other match scripts' (no
# forfeit, illegal move or crash by Kova).
#
#   scripts/match-gauntlet.sh [-e engine] [-1 first.ini] [-2 second.ini]
#       [-g games] [-t minutes:seconds] [-i increment] [-j jobs] [-o outdir]
#       [-c cores] [-f first] [-p processes] opponent
#
# opponent: phalanx, gnuchess, fairymax, hoichess, sjeng, glaurung, toga2,
# ethereal-chess, or kova (the same program a second time; with -2 it starts
# with its own Kova.ini, for example a parameter file, against the first
# engine's -1). The UCI engines (GNU Chess, Glaurung, Toga II, Ethereal)
# play through polyglot with one thread, a 64 MB table and no book of their
# own or polyglot's. Defaults: build/kova-single, 100
# games, 0:10 + 0.1 s, 3 matches at once, output in gauntlet-out/OPPONENT.
# The games are in OUTDIR/games.pgn; Kova is "Kova" (the second Kova
# "Kova-2"). With -c CORES (a comma-separated list of processor numbers)
# match k and both its engines run on the k-th of them (taskset), so that a
# match never shares a core with another (a list entry may name several,
# such as 0-4, for a multi-process Kova). -f N starts at the N-th opening
# (the default 1), the ones before it played last. -p N lets the
# multi-process kova search with N processes (xboard's -smpCores: without
# it xboard sends "cores 1", and Kova obeys); the opponent keeps its one
# thread (scripts/hold-cores.sh).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/match-common.sh"

engine=./build/kova-single
first_ini=""
second_ini=""
games=100
tc=0:10
inc=0.1
jobs=3
outdir=""
cores=""
first=1
processes=1
while getopts e:1:2:g:t:i:j:o:c:f:p: option; do
  case $option in
    e) engine=$OPTARG ;;
    1) first_ini=$OPTARG ;;
    2) second_ini=$OPTARG ;;
    g) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    c) cores=$OPTARG ;;
    f) first=$OPTARG ;;
    p) processes=$OPTARG ;;
    *) die "usage: $0 [-e engine] [-1 ini] [-2 ini] [-g games] [-t tc] [-i inc] [-j jobs] [-o outdir] [-c cores] [-f first] [-p processes] opponent" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] ||
  die "name one opponent: phalanx, gnuchess, fairymax, hoichess, sjeng, glaurung, toga2, ethereal-chess or kova"
opponent_name=$1
[ -x "$engine" ] || die "$engine: no such program (build Kova first)"
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
reuse=""
uci=""
# A UCI engine under polyglot, with one search thread, a 64 MB table and no
# book: its command, the name of its option that sets the threads (empty
# for one that always searches with one), and whether it has a book of its
# own to turn off. (xboard's "memory 68", its 64 MB table and caches, comes
# after the start and sets the table again through polyglot. Its "cores",
# the number of processes meant for Kova, is held back: polyglot would set
# the engine's threads to it.)
uci_engine() {
  second="$here/hold-cores.sh polyglot -noini -ec \"$1\" -uci Hash=64"
  [ -z "$2" ] || second="$second -uci \"$2=1\""
  [ -z "$3" ] || second="$second -uci OwnBook=false"
  uci=1
  need_tools polyglot "${1%% *}"
}
case $opponent_name in
  phalanx) second="phalanx -l-" sn=Phalanx ;;
  # GNU Chess 6 in its own xboard mode (gnuchess -x, or the gnuchessx
  # wrapper) never answers a move when its input is a pipe, as under
  # xboard; its UCI mode does, so it plays through polyglot, the
  # UCI-to-xboard adapter. It aborts now and then (signal 6 in polyglot's
  # log, a loss on time for it); started afresh for every game, such a
  # crash costs one game, not the rest of the match.
  gnuchess) uci_engine "gnuchess -u" "" book
    sn="GNU Chess" reuse=-xreuse2 ;;
  fairymax) second="fairymax" sn=Fairymax ;;
  hoichess) second="hoichess -x" sn=HoiChess ;;
  sjeng) second="sjeng" sn=Sjeng ;;
  # Glaurung starts as many threads as it finds cores unless told.
  glaurung) uci_engine glaurung Threads book
    sn=Glaurung ;;
  toga2) uci_engine toga2 "Number of Threads" book
    sn="Toga II" ;;
  # Ethereal has no book of its own.
  ethereal | ethereal-chess) uci_engine ethereal-chess Threads ""
    sn=Ethereal ;;
  kova) second="$engine" sn=Kova-2 ;;
  *) die "unknown opponent $opponent_name" ;;
esac
need_tools "${second%% *}"
[ -n "$outdir" ] || outdir=gauntlet-out/$opponent_name
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
for ini in "$first_ini" "$second_ini"; do
  [ -z "$ini" ] || [ -f "$ini" ] || die "$ini: no such file"
done

# Each match takes every jobs-th opening, so no two play the same one;
# each plays an even number of games, both colours of each opening.
per_job=$(((games + jobs - 1) / jobs))
per_job=$(((per_job + 1) / 2 * 2))
echo "gauntlet: $engine vs $opponent_name, $jobs x $per_job games, $tc + $inc s"
k=1
while [ "$k" -le "$jobs" ]; do
  job=$outdir/job$k
  rm -rf "$job"
  mkdir -p "$job/first" "$job/second" "$job/home"
  [ -z "$first_ini" ] || cp "$first_ini" "$job/first/Kova.ini"
  [ -z "$second_ini" ] || cp "$second_ini" "$job/second/Kova.ini"
  # From opening FIRST on (-f), the ones before it last, so that a further
  # match of the same pair can start on openings not yet played.
  awk -v k="$k" -v n="$jobs" -v f="$first" '
    /^\[Event /{g++}
    (g - 1) % n == k - 1 { if (g >= f) print; else rest = rest $0 "\n" }
    END { printf "%s", rest }' "$here/openings.pgn" > "$job/openings.pgn"
  count=$(grep -c '^\[Event ' "$job/openings.pgn")
  (
    if [ -n "$cores" ]; then
      core=$(echo "$cores" | awk -F, -v k="$k" '{print $k}')
      [ -n "$core" ] || die "-c $cores: no core for match $k"
      xboard_pin="taskset -c $core"
    fi
    # Debian's xboard.conf tells the engines of its Syzygy path, which polyglot
    # passes on and which ends Debian's Ethereal at its start (an unresolved
    # symbol of its tablebase library): the UCI engines are told of none.
    set --
    [ -z "$uci" ] || set -- -egtFormats ""
    # shellcheck disable=SC2086
    xboard_run "$job" \
      -fcp "$engine" -fd "$job/first" -fn Kova \
      -scp "$second" -sd "$job/second" -sn "$sn" \
      -lgf "$job/openings.pgn" -lgi -2 -rewindIndex "$count" \
      -mg "$per_job" -tc "$tc" -inc "$inc" -xponder -smpCores "$processes" $reuse "$@"
  ) &
  k=$((k + 1))
done
wait

status=0
cat "$outdir"/job*/games.pgn > "$outdir/games.pgn" 2> /dev/null || true
k=1
while [ "$k" -le "$jobs" ]; do
  if ! check_match "$outdir/job$k" "$per_job" Kova > "$outdir/job$k/check.txt"; then
    status=1
    grep PROBLEM "$outdir/job$k/check.txt" || true
  fi
  grep '^note:' "$outdir/job$k/check.txt" || true
  k=$((k + 1))
done
python3 "$here/match-score.py" Kova "$outdir/games.pgn"
exit $status
