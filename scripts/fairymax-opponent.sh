#!/bin/sh
# fairymax as the match opponent, without the "computer" command: fairymax
# 5.0b (Debian) crashes now and then on it (about one start in two here),
# and xboard sends it before every game between two engines, so that a
# match ends early with "Error writing to second chess program". The line
# tells fairymax only that its opponent is a program, which changes nothing
# in its play. Interrupts from xboard are ignored, as fairymax does itself.
trap '' INT
PATH="$PATH:/usr/games"
grep --line-buffered -v -x computer | fairymax "$@"
