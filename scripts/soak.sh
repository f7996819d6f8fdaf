#!/bin/bash
# Long soak under real interfaces: both programs play fairymax under xboard
# (xboard protocol) and under polyglot (UCI), with pondering on in half of
# the matches, the matches running side by side; then each program runs the
# xboard analysis check. While the matches run, the resident memory of every
# engine process is sampled from /proc; the peak is reported at the end.
#
#   scripts/soak.sh [-g games_per_match] [-t minutes:seconds] [-i increment]
#                   [-o outdir]
#
# Defaults: 125 games per match (four matches, 500 games), 0:10 for the
# game without increment (fairymax 5.0b crashes on an increment or a move
# count in "level"), output in soak-out/. The programs are copied first,
# so that a rebuild during the soak does not change them.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
games=125
tc=0:10
inc=0
outdir=soak-out
while getopts g:t:i:o: option; do
  case $option in
    g) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    i) inc=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *)
      echo "usage: $0 [-g games] [-t tc] [-i inc] [-o outdir]" >&2
      exit 2
      ;;
  esac
done
mkdir -p "$outdir/bin"
outdir=$(cd "$outdir" && pwd)
for program in kova kova-single; do
  [ -x "$root/build/$program" ] || {
    echo "$0: build/$program missing (run make first)" >&2
    exit 2
  }
  cp "$root/build/$program" "$outdir/bin/$program"
done

# sample_memory: every half second, the peak resident size (VmHWM) of each
# engine process, master and workers alike; the peaks of each program go to
# memory.txt until the file stop-sampling appears.
sample_memory() {
  local peak_single=0 peak_multi=0 pid exe rss
  while [ ! -e "$outdir/stop-sampling" ]; do
    for pid in $(pgrep -u "$(id -u)" -f "^$outdir/bin/kova"); do
      exe=$(readlink "/proc/$pid/exe" 2> /dev/null) || continue
      rss=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2> /dev/null)
      [ -n "$rss" ] || continue
      case $exe in
        "$outdir/bin/kova-single")
          [ "$rss" -gt "$peak_single" ] && peak_single=$rss
          ;;
        "$outdir/bin/kova")
          [ "$rss" -gt "$peak_multi" ] && peak_multi=$rss
          ;;
      esac
    done
    printf 'kova-single peak resident kB: %d\nkova peak resident kB per process: %d\n' \
      "$peak_single" "$peak_multi" > "$outdir/memory.txt"
    sleep 0.5
  done
}

# Fairymax 5.0b sometimes crashes on xboard's "computer" command, which it
# does not know: the opponent in PATH is fairymax behind a filter that
# drops that line (and forwards xboard's interrupts).
mkdir -p "$outdir/opponent"
cat > "$outdir/opponent/fairymax" << 'PYEOF'
#!/usr/bin/env python3
import signal, subprocess, sys
engine = subprocess.Popen(["/usr/games/fairymax"] + sys.argv[1:], stdin=subprocess.PIPE, bufsize=0)
for sig in (signal.SIGINT, signal.SIGTERM):
    signal.signal(sig, lambda number, frame: engine.send_signal(number))
for line in iter(sys.stdin.buffer.readline, b""):
    if line.strip() != b"computer":
        try:
            engine.stdin.write(line)
        except BrokenPipeError:
            break
engine.stdin.close()
sys.exit(engine.wait())
PYEOF
chmod +x "$outdir/opponent/fairymax"
PATH="$outdir/opponent:$PATH"
export PATH

rm -f "$outdir/stop-sampling"
sample_memory &
sampler=$!

# match NAME SCRIPT PROGRAM [-p]: one match in its own directory.
match() {
  local name=$1 script=$2 program=$3
  shift 3
  mkdir -p "$outdir/$name"
  "$here/$script" -e "$outdir/bin/$program" -g "$games" -t "$tc" -i "$inc" \
    -o "$outdir/$name" "$@" > "$outdir/$name.txt" 2>&1
  echo "$name: status $?" >> "$outdir/status.txt"
}

rm -f "$outdir/status.txt"
match kova-xboard-ponder match-xboard.sh kova -p &
match kova-uci match-uci.sh kova &
match single-xboard match-xboard.sh kova-single &
match single-uci-ponder match-uci.sh kova-single -p &
wait $(jobs -p | grep -v "^$sampler\$")

for program in kova kova-single; do
  for run in 1 2 3; do
    "$here/analyze-xboard.sh" -e "$outdir/bin/$program" -o "$outdir/analyze-$program-$run" \
      > "$outdir/analyze-$program-$run.txt" 2>&1
    echo "analyze-$program-$run: status $?" >> "$outdir/status.txt"
  done
done
touch "$outdir/stop-sampling"
wait "$sampler"

for f in "$outdir"/*.txt; do
  case $f in */status.txt | */memory.txt) continue ;; esac
  echo "== $(basename "$f" .txt)"
  grep -E '^(Kova:|PROBLEM|note|moves sent|xboard ended)' "$f"
done
cat "$outdir/status.txt" "$outdir/memory.txt"
! grep -q 'status [^0]' "$outdir/status.txt"
