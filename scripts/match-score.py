#!/usr/bin/env python3
"""Scores the games of a match from their PGN records.

    scripts/match-score.py [--first] NAME GAMES.pgn...

Counts wins, draws and losses of the engine whose PGN name is NAME and
prints the score with the Elo difference and its 95% error bar (from the
spread of the per-game scores). Games without a result are counted apart.

With --first, NAME is only a label and the games are those of a match
between two engines of the same name (two Kova programs): xboard's match
mode gives the first engine White in the odd games of each record, so the
first engine's score is counted by game number. Games that ended by a
forfeit, a crash or a stall are named.
"""
import math
import re
import sys


def games_of(text):
    return [g for g in re.split(r'(?=\[Event )', text) if g.strip()]


def score_line(name, wins, draws, losses):
    n = wins + draws + losses
    if n == 0:
        return "%s: no finished games" % name
    mean = (wins + 0.5 * draws) / n
    # Variance of one game's score around the mean.
    var = (wins * (1 - mean) ** 2 + draws * (0.5 - mean) ** 2 + losses * mean ** 2) / n
    margin = 1.96 * math.sqrt(var / n)

    def elo(p):
        p = min(max(p, 1e-6), 1 - 1e-6)
        return -400 * math.log10(1 / p - 1)

    lo, hi = elo(mean - margin), elo(mean + margin)
    return ("%s: +%d =%d -%d of %d, %.1f%%, Elo %+.0f (95%%: %+.0f to %+.0f)"
            % (name, wins, draws, losses, n, 100 * mean, elo(mean), lo, hi))


bad_ending = re.compile(r'illegal|forfeit|on time|crash|stall|disconnect|abort', re.I)


def main():
    args = sys.argv[1:]
    by_number = bool(args) and args[0] == "--first"
    if by_number:
        args = args[1:]
    if len(args) < 2:
        sys.exit("usage: match-score.py [--first] NAME GAMES.pgn...")
    name = args[0]
    wins = draws = losses = unfinished = 0
    notes = []
    for path in args[1:]:
        try:
            text = open(path, encoding="utf-8", errors="replace").read()
        except OSError:
            notes.append("%s: no games" % path)
            continue
        for number, game in enumerate(games_of(text), 1):
            tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
            result = tags.get("Result", "*")
            if by_number:
                as_white = number % 2 == 1
                ending = re.search(r'\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$', game.strip())
                if ending and bad_ending.search(ending.group(1)):
                    notes.append("%s game %d: %s" % (path, number, ending.group(1)))
            else:
                as_white = tags.get("White", "") == name
                if not as_white and tags.get("Black", "") != name:
                    continue
            if result == "1/2-1/2":
                draws += 1
            elif result in ("1-0", "0-1"):
                if (result == "1-0") == as_white:
                    wins += 1
                else:
                    losses += 1
            else:
                unfinished += 1
    print(score_line(name, wins, draws, losses))
    if unfinished:
        print("unfinished games: %d" % unfinished)
    for note in notes:
        print("note: " + note)


if __name__ == "__main__":
    main()
