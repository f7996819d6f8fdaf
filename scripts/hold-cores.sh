#!/bin/sh
# Runs an opponent engine with xboard's "cores N" commands held back.
# xboard sends one number of processes to both engines (-smpCores), and
# polyglot turns it into the UCI engine's thread option ("Threads" or
# "Number of Threads") before every game: a match of the multi-process
# Kova would pit it against a multi-threaded opponent. The opponent keeps
# the one thread polyglot was started with.
#   scripts/hold-cores.sh engine_command [arguments]
grep --line-buffered -v '^cores ' | "$@"
