#!/usr/bin/env python3
"""Adds Stockfish's score to every line of tuning positions.

    scripts/sf-label.py [-n nodes] [-j jobs] FILE...

Each FILE holds lines of "FEN result" (scripts/tune-positions.py); every
line becomes "FEN result score", the score being Stockfish's search of the
position at a fixed node count, in centipawns from White's point of view
(a mate found is written as +-3000). The results tuner blends the game's
result with that score: one game result is shared by all the positions of
the game and says little about each, while the score judges every position
on its own. Lines that already carry a score are kept as they are, so an
interrupted run can be repeated. jobs Stockfish processes run side by side
(one thread each, 16 MB of hash, emptied before every position).
"""
import argparse
import multiprocessing
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_engine import UciEngine, stockfish_path  # noqa: E402

MATE = 3000
engine = None


class Stockfish(UciEngine):
    def __init__(self):
        super().__init__(stockfish_path())

    def score(self, fen, nodes):
        """The score for White of the search of fen."""
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("go nodes %d" % nodes)
        score = 0
        for line in self.wait("bestmove"):
            m = re.search(r' score (cp|mate) (-?\d+)', line)
            if m:
                v = int(m.group(2))
                score = max(-MATE, min(MATE, v)) if m.group(1) == "cp" else (MATE if v > 0 else -MATE)
        return score if fen.split()[1] == "w" else -score


def start(nodes):
    global engine
    engine = (Stockfish(), nodes)


def label(line):
    words = line.split()
    if len(words) != 7:  # FEN (6 fields) and result: labelled already, or not a position
        return line
    sf, nodes = engine
    return "%s %d" % (line, sf.score(" ".join(words[:6]), nodes))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-n", "--nodes", type=int, default=20000)
    ap.add_argument("-j", "--jobs", type=int, default=3)
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    with multiprocessing.Pool(args.jobs, start, (args.nodes,)) as pool:
        for path in args.files:
            with open(path) as f:
                lines = [l.rstrip("\n") for l in f]
            labelled = pool.map(label, lines, chunksize=64)
            with open(path + ".part", "w") as out:
                out.write("".join(l + "\n" for l in labelled))
            os.replace(path + ".part", path)
            print("%s: %d positions scored at %d nodes" % (path, len(lines), args.nodes))


if __name__ == "__main__":
    main()
