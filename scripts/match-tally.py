#!/usr/bin/env python3
"""Scores a match of two engines of the same name (two Kova programs) from
the PGN records of its xboard instances.

    scripts/match-tally.py NAME GAMES.pgn...

In each record the first engine has White in the odd games (xboard's
match mode alternates the colours), so the score is counted by game number,
not by the players' names. Prints the first engine's score with the Elo
difference and its 95% interval, and notes every game that ended without a
result or by a forfeit, a crash or a stall.
"""
import importlib.util
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("match_score", os.path.join(here, "match-score.py"))
match_score = importlib.util.module_from_spec(spec)
spec.loader.exec_module(match_score)

bad_ending = re.compile(r'illegal|forfeit|on time|crash|stall|disconnect|abort', re.I)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: match-tally.py NAME GAMES.pgn...")
    win = draw = loss = 0
    notes = []
    for path in sys.argv[2:]:
        try:
            text = open(path, encoding="utf-8", errors="replace").read()
        except OSError:
            notes.append("%s: no games" % path)
            continue
        for number, game in enumerate(match_score.games_of(text), 1):
            result = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M)).get("Result", "?")
            a_white = number % 2 == 1
            if result == "1/2-1/2":
                draw += 1
            elif result in ("1-0", "0-1"):
                if (result == "1-0") == a_white:
                    win += 1
                else:
                    loss += 1
            else:
                notes.append("%s game %d: %s" % (path, number, result))
            ending = re.search(r'\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$', game.strip())
            if ending and bad_ending.search(ending.group(1)):
                notes.append("%s game %d: %s" % (path, number, ending.group(1)))
    print(match_score.score_line(sys.argv[1], win, draw, loss))
    for note in notes:
        print("note: " + note)
    sys.exit(0 if win + draw + loss else 1)


if __name__ == "__main__":
    main()
