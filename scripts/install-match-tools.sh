#!/bin/sh
# Installs the programs the match scripts use: xboard (the interface that
# referees the games), fairymax (the opponent), polyglot (the UCI-to-xboard
# adapter), Xvfb (a virtual display for xboard) and pgn-extract (an outside
# PGN reader that checks the game files Kova writes and replays games for
# the tuning scripts), phalanx, gnuchess, hoichess and sjeng (the other
# opponents, also of the level calibration) and
# stockfish (the analyser of the evaluation audit, the self-play and the
# reference scores of the tuning data, and an opponent and the perft
# reference in Chess960) and ethereal-chess (a Chess960 opponent).
# Debian or Ubuntu only.
# The package list is refreshed once, and only missing packages are installed.
set -eu

packages="xboard fairymax polyglot xvfb xauth pgn-extract phalanx gnuchess hoichess sjeng stockfish ethereal-chess"
missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "match tools already installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "installing:$missing"
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
