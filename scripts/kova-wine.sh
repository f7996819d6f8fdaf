#!/bin/sh
# Runs the Windows program, build-windows/kova-single.exe (make windows),
# under Wine as if it were a Linux engine, for example under xboard:
#
#   scripts/match-xboard.sh -e scripts/kova-wine.sh
#
# The program gets a real Windows pipe as standard input through the relay
# built beside it (Wine cannot peek at a Linux pipe). KOVA_WINDOWS_DIR sets
# the build directory; the Wine prefix is WINEPREFIX if set, otherwise one of
# its own in that directory, made on first use.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=${KOVA_WINDOWS_DIR:-$here/../build-windows}
[ -f "$dir/kova-single.exe" ] && [ -f "$dir/kova-relay.exe" ] ||
  { echo "$0: $dir/kova-single.exe not found: run make windows first" >&2; exit 2; }
dir=$(cd "$dir" && pwd)
WINEDEBUG=-all
WINEPREFIX=${WINEPREFIX:-$dir/wineprefix}
export WINEDEBUG WINEPREFIX
if [ ! -d "$WINEPREFIX" ]; then
  WINEARCH=win64 WINEDLLOVERRIDES='mscoree,mshtml=' wine wineboot -i < /dev/null > /dev/null 2>&1
fi
exec wine "$dir/kova-relay.exe" "$dir/kova-single.exe"
