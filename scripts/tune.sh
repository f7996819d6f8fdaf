#!/bin/sh
# Runs the results tuner on the training data of scripts/tune-data.sh and
# writes the tuned parameters, as evalparam lines under a comment header
# saying how they were made, to the parameter file.
#
#   scripts/tune.sh [program] [data_dir] [parameter_file] [result_weight]
#                   [start_file]
#
# Defaults: build/kova-single, tune-data, params/tuned.txt, 0.25 (the
# share of the game result in the target, the rest being the logistic of
# Stockfish's score of the position where the data has one). The fit
# starts from the built-in parameters, or from the evalparam lines of
# start_file when one is given (parameters it does not set keep their
# built-in values; the tuner's light pull toward the start holds elements
# the data hardly touches near it). The tuner's
# report (errors before and after, on the training and the held-out
# positions) is printed and kept in DATA_DIR/tune-report.txt.
set -eu

program=$(realpath "${1:-build/kova-single}")
data=${2:-tune-data}
out=${3:-params/tuned.txt}
weight=${4:-0.25}
start=${5:-}
[ -f "$data/train.txt" ] || { echo "$data/train.txt: no training data (run make tune-data)" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
out=$(realpath "$out")
if [ -n "$start" ]; then
  [ -f "$start" ] || { echo "$start: no such parameter file" >&2; exit 1; }
  start=$(realpath "$start")
fi
cd "$data"
rm -f tuned-raw.txt
{
  [ -z "$start" ] || grep '^evalparam' "$start"
  echo "tune results train.txt tuned-raw.txt check.txt $weight"
} | "$program" | tee tune-report.txt
[ -f tuned-raw.txt ] || { echo "the tuner wrote no parameters" >&2; exit 1; }
{
  echo "# Evaluation parameters fitted to game results by Kova's results tuner:"
  echo "#   scripts/tune.sh (tune results train.txt tuned.txt check.txt $weight)"
  [ -z "$start" ] || echo "#   starting from $(basename "$start")"
  echo "# on the data of scripts/tune-data.sh:"
  # Without the prompts, one for each parameter line read before the tuner.
  grep -E "^(\(kova\)[0-9.]+ )*(train|check)\.txt: " tune-report.txt | sed -E 's/^(\(kova\)[0-9.]+ *)*/# /'
  grep -E "reference score|elements|error .* over" tune-report.txt | sed -E 's/^(\(kova\)[0-9.]+ *)*/# /'
  echo "# Load with: source $(basename "$out")  (or put the lines in Kova.ini)."
  cat tuned-raw.txt
} > "$out"
echo "parameters written to $out"
