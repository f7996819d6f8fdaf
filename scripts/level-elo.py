#!/usr/bin/env python3
"""Places Kova's levels on a rating list's scale from their games against
opponents of known rating (the anchors).

    scripts/level-elo.py [--anchor NAME=ELO ...] LADDER_DIR...

Each LADDER_DIR is an output directory of scripts/level-ladder.sh: its
subdirectories LEVEL-OPPONENT hold the games (games.pgn) of the level
LEVEL ("full" for full strength) against OPPONENT. The games of a level
against all the anchored opponents, from all the directories named, are
pooled. A level's measured Elo is its performance rating: the rating R at
which the expected scores against the opponents' ratings add up to the
score it made (each game's expectation 1 / (1 + 10^((r - R) / 400))). The
95% interval maps the score's own interval (1.96 standard errors of the
mean game result, draws counted as they fell) through the same equation.

The default anchors are approximate ratings of the opponents on the
CCRL 40/4 list (see the README); --anchor replaces one, so the table can be
recomputed on another list's figures without playing the games again.
Prints one row a level (Markdown), lowest level first.
"""

import argparse
import glob
import math
import os
import re
import sys

ANCHORS = {"fairymax": 1950, "hoichess": 1900, "sjeng": 2200, "phalanx": 2400}
NAMES = {"fairymax": "Fairymax", "hoichess": "HoiChess", "sjeng": "Sjeng", "phalanx": "Phalanx"}


def kova_results(path):
    """Kova's result of each game in a PGN file: 1, 0.5 or 0."""
    text = open(path, encoding="utf-8", errors="replace").read()
    out = []
    for game in re.split(r"(?=\[Event )", text):
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
        result = tags.get("Result")
        if result not in ("1-0", "0-1", "1/2-1/2"):
            continue
        white = tags.get("White", "").startswith("Kova")
        if result == "1/2-1/2":
            out.append(0.5)
        else:
            out.append(1.0 if (result == "1-0") == white else 0.0)
    return out


def expected(rating, opponents):
    return sum(1 / (1 + 10 ** ((r - rating) / 400)) for r in opponents)


def performance(score, opponents):
    """The rating whose expected score against opponents is score (by
    bisection); None when the score is all or nothing."""
    if score <= 0 or score >= len(opponents):
        return None
    low, high = -2000.0, 6000.0
    for _ in range(100):
        mid = (low + high) / 2
        if expected(mid, opponents) < score:
            low = mid
        else:
            high = mid
    return (low + high) / 2


def level_key(level):
    return math.inf if level == "full" else int(level)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--anchor", action="append", default=[], metavar="NAME=ELO")
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args()
    anchors = dict(ANCHORS)
    for a in args.anchor:
        name, _, elo = a.partition("=")
        if name not in NAMES or not elo.lstrip("-").isdigit():
            sys.exit("--anchor %s: NAME=ELO with NAME one of %s" % (a, ", ".join(NAMES)))
        anchors[name] = int(elo)

    # level -> opponent -> results
    games = {}
    for d in args.dirs:
        for entry in sorted(os.listdir(d)):
            m = re.fullmatch(r"(\d+|full)-(\w+)", entry)
            if not m or m.group(2) not in anchors:
                continue
            # A finished match's games, else those of its matches so far.
            pgns = [os.path.join(d, entry, "games.pgn")]
            if not os.path.isfile(pgns[0]):
                pgns = sorted(glob.glob(os.path.join(d, entry, "job*", "games.pgn")))
            for pgn in pgns:
                games.setdefault(m.group(1), {}).setdefault(m.group(2), []).extend(
                    kova_results(pgn))

    print("| Level asked | Games | " + " | ".join(
        "%s (%d)" % (NAMES[o], anchors[o]) for o in NAMES) + " | Score | Measured Elo (95%) |")
    print("|---" * (len(NAMES) + 4) + "|")
    for level in sorted(games, key=level_key):
        results, opponents, cells = [], [], []
        for o in NAMES:
            r = games[level].get(o, [])
            results += r
            opponents += [anchors[o]] * len(r)
            if r:
                cells.append("%g/%d" % (sum(r), len(r)))
            else:
                cells.append("-")
        n = len(results)
        if not n:
            continue
        score = sum(results)
        mean = score / n
        spread = math.sqrt(max(sum((x - mean) ** 2 for x in results) / n, 0) / n) * 1.96 * n
        point = performance(score, opponents)
        low = performance(max(score - spread, 0), opponents)
        high = performance(min(score + spread, n), opponents)
        if point is None:
            # No point estimate; the rule of three bounds the score at 95%:
            # at most 3 points when none was made, at least n - 3 when all.
            if score <= 0:
                measured = "below %d" % round(performance(min(3, n / 2), opponents))
            else:
                measured = "above %d" % round(performance(max(n - 3, n / 2), opponents))
        else:
            measured = "%d (%s to %s)" % (
                round(point),
                "-" if low is None else "%d" % round(low),
                "-" if high is None else "%d" % round(high),
            )
        asked = "full strength" if level == "full" else level
        print("| %s | %d | %s | %.1f%% | %s |" % (asked, n, " | ".join(cells), 100 * mean,
                                                  measured))

    # The ladder: against each opponent, a higher level never scores lower.
    print()
    for o in NAMES:
        row = [(level, games[level][o]) for level in sorted(games, key=level_key)
               if games[level].get(o)]
        if not row:
            continue
        shares = [sum(r) / len(r) for _, r in row]
        holds = all(a <= b for a, b in zip(shares, shares[1:]))
        print("%s: %s: %s" % (NAMES[o], ", ".join(
            "%s %.1f%%" % (level, 100 * x) for (level, _), x in zip(row, shares)),
            "the ladder holds" if holds else "A HIGHER LEVEL SCORES LOWER"))


if __name__ == "__main__":
    main()
