#!/bin/sh
# Makes a fresh Wine prefix for one run of the Windows end-to-end tests and
# leaves its server running, warmed up, so that each test's program starts
# at once instead of each waiting for Wine's start-up services.
#
#   wine-prefix.sh WINE WINESERVER PREFIX
set -eu
wine=$1
wineserver=$2
prefix=$3
WINEPREFIX=$prefix
WINEDEBUG=-all
WINEARCH=win64
# No dialogs offering to download Wine's .NET and HTML engines.
WINEDLLOVERRIDES='mscoree,mshtml='
export WINEPREFIX WINEDEBUG WINEARCH WINEDLLOVERRIDES
"$wineserver" -k 2> /dev/null || true
rm -rf "$prefix"
"$wine" wineboot -i > /dev/null 2>&1
"$wineserver" -w
# A persistent server (stopped by the last test), started once by a first
# Windows program.
"$wineserver" -p < /dev/null > /dev/null 2>&1
"$wine" cmd /c exit < /dev/null > /dev/null 2>&1
echo "Wine prefix ready: $prefix"
