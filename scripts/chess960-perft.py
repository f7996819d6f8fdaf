#!/usr/bin/env python3
"""Re-derives the Chess960 perft counts of tests/fixtures/chess960-perft.txt
from Stockfish (a different engine, used here as the outside reference).

Each record of the fixture is "FEN ; depth ; count". The script gives every
FEN to Stockfish with UCI_Chess960 set ("position fen ...", "go perft
depth"), reads its "Nodes searched" total, and writes the fixture again with
those counts (the header comment lines are kept). With --check it only
compares and exits 1 on a difference.

  scripts/chess960-perft.py [--stockfish PATH] [--fixture FILE] [--check]
"""
import argparse
import subprocess
import sys

DEFAULT_FIXTURE = "tests/fixtures/chess960-perft.txt"


def stockfish_counts(path, records):
    sf = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                          bufsize=1)

    def send(line):
        sf.stdin.write(line + "\n")
        sf.stdin.flush()

    def wait_for(prefix):
        while True:
            line = sf.stdout.readline()
            if not line:
                sys.exit("stockfish ended before answering")
            if line.startswith(prefix):
                return line

    send("uci")
    wait_for("uciok")
    send("setoption name UCI_Chess960 value true")
    send("setoption name Threads value 1")
    counts = []
    for fen, depth in records:
        send("isready")
        wait_for("readyok")
        send("position fen " + fen)
        send("go perft %d" % depth)
        counts.append(int(wait_for("Nodes searched").split(":")[1]))
    send("quit")
    sf.wait()
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    ap.add_argument("--fixture", default=DEFAULT_FIXTURE)
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    header, records, old = [], [], []
    with open(args.fixture) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                header.append(line.rstrip("\n"))
                continue
            parts = [p.strip() for p in line.split(";")]
            records.append((parts[0], int(parts[1])))
            old.append(int(parts[2]) if len(parts) > 2 and parts[2] else None)
    counts = stockfish_counts(args.stockfish, records)
    differ = [(r, o, c) for r, o, c in zip(records, old, counts) if o != c]
    for (fen, depth), o, c in differ:
        print("%s d%d: fixture %s, stockfish %d" % (fen, depth, o, c))
    if args.check:
        print("%d records, %d differ" % (len(records), len(differ)))
        sys.exit(1 if differ else 0)
    with open(args.fixture, "w") as f:
        for line in header:
            f.write(line + "\n")
        for (fen, depth), c in zip(records, counts):
            f.write("%s ; %d ; %d\n" % (fen, depth, c))
    print("%d records written to %s" % (len(records), args.fixture))


if __name__ == "__main__":
    main()
