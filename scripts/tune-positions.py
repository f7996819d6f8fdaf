#!/usr/bin/env python3
"""Training positions for the results tuner from PGN games.

    scripts/tune-positions.py [-k every] [-o outdir] GAMES.pgn...

Writes the quiet positions (see gamepositions.py) of the games as lines of
"FEN result" into OUTDIR/train.txt, except those of every k-th game
(default 10), which go to OUTDIR/check.txt: whole games are held out, so
the check measures the fit on games the tuner never saw.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gamepositions  # noqa: E402

RESULT = {1.0: "1-0", 0.5: "1/2-1/2", 0.0: "0-1"}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-k", "--every", type=int, default=10)
    ap.add_argument("-o", "--outdir", default="tune-data")
    ap.add_argument("games", nargs="+")
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    counts = {"train": [0, 0], "check": [0, 0]}
    with open(os.path.join(args.outdir, "train.txt"), "w") as train, \
            open(os.path.join(args.outdir, "check.txt"), "w") as check:
        for number, (result, moves) in enumerate(gamepositions.read_games(args.games), 1):
            name, out = ("check", check) if number % args.every == 0 else ("train", train)
            counts[name][0] += 1
            for fen in gamepositions.quiet_positions(moves):
                out.write("%s %s\n" % (fen, RESULT[result]))
                counts[name][1] += 1
    for name, (games, positions) in counts.items():
        print("%s: %d games, %d positions" % (name, games, positions))


if __name__ == "__main__":
    main()
