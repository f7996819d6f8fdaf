#!/bin/bash
# Runs each fuzz target of the fuzz build for a given time, on a corpus kept
# in the build directory and seeded from tests/fuzz/seeds. Prints, for each
# target, its executions and coverage; fails when a target finds a crash, a
# leak, a sanitizer report or a timeout (the input that did it is saved as
# BUILD/artifacts/TARGET-*).
#
#   scripts/fuzz.sh [-t seconds_per_target] [-b fuzz_build_dir] [target...]
#
# Defaults: 60 seconds, build-fuzz, every target the build has.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
build=$root/build-fuzz
while getopts t:b: option; do
  case $option in
    t) seconds=$OPTARG ;;
    b) build=$OPTARG ;;
    *)
      echo "usage: $0 [-t seconds] [-b build] [target...]" >&2
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))
mkdir -p "$build"
build=$(cd "$build" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$program" ] && targets+=("$(basename "$program" | sed 's/^fuzz_//')")
  done
fi
[ ${#targets[@]} -gt 0 ] || {
  echo "$0: no fuzz targets in $build (run make fuzz)" >&2
  exit 2
}

failed=0
mkdir -p "$build/artifacts" "$build/logs"
for target in "${targets[@]}"; do
  program=$build/tests/fuzz/fuzz_$target
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  # The dispatcher targets share the dictionary of command words; the FEN
  # reader has its own.
  dict=()
  case $target in
    console | xboard | uci) dict=(-dict="$root/tests/fuzz/commands.dict") ;;
    fen) dict=(-dict="$root/tests/fuzz/fen.dict") ;;
  esac
  seeds=()
  [ -d "$root/tests/fuzz/seeds/$target" ] && seeds=("$root/tests/fuzz/seeds/$target")
  log=$build/logs/$target.txt
  # Paths are absolute: the targets work in a scratch directory of their own.
  "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "${dict[@]}" "$corpus" "${seeds[@]}" > "$log" 2>&1
  status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\).*/\1 edges, \2 features/p')
  if [ $status -eq 0 ]; then
    echo "$target: clean, ${executions:-?} executions, coverage ${coverage:-?}"
  else
    failed=1
    echo "$target: FAILED (status $status) after ${executions:-?} executions; see $log"
    grep -E 'ERROR|runtime error|SUMMARY|inconsistent|Test unit written' "$log" | head -5
  fi
done
exit $failed
