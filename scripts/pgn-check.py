#!/usr/bin/env python3
"""Checks Kova's PGN database against pgn-extract on a real PGN file.

    scripts/pgn-check.py [-e engine] file.pgn

1. "open" must index as many games as pgn-extract finds.
2. "load N" of every game must reach the final position that pgn-extract
   gives (its -F comment), pieces and side to move.
3. "save" of every loaded game must give a file that pgn-extract reads
   without a message and with the same moves (compared in UCI notation).

Needs pgn-extract (scripts/install-match-tools.sh installs it). Exits
non-zero when a check fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

PGN_EXTRACT = shutil.which("pgn-extract") or "/usr/games/pgn-extract"


def extract(*args):
    r = subprocess.run([PGN_EXTRACT, *args], capture_output=True, text=True)
    return r.stdout, r.stderr


def board_placement(rows):
    """FEN piece placement of one board display (eight rank lines)."""
    ranks = []
    for row in rows:
        squares = row.split("|")[1][1:-1][::2][:8]
        text, empty = "", 0
        for ch in squares:
            if ch in " .":
                empty += 1
                continue
            if empty:
                text += str(empty)
            empty = 0
            text += ch
        if empty:
            text += str(empty)
        ranks.append(text)
    return "/".join(ranks)


def uci_games(path):
    """The move lists of the games, without their result tokens (a saved
    game carries the result of its final position, such as a mate)."""
    out, _ = extract("-Wuci", "--notags", "--nocomments", "-s", path)
    return [g.split()[:-1] for g in re.split(r"\n\s*\n", out) if g.strip()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-e", "--engine", default="./build/kova")
    parser.add_argument("pgn")
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    pgn = os.path.abspath(args.pgn)
    problems = 0

    reference, _ = extract("-F", "--quiet", pgn)
    fens = re.findall(r'\{ "([^"]+)" \}\s*(?:1-0|0-1|1/2-1/2|\*)', reference)
    work = tempfile.mkdtemp(prefix="pgn-check-")
    try:
        script = "open %s\n" % pgn
        script += "".join("load %d\ndisplay\nsave saved.pgn\n" % n for n in range(1, len(fens) + 1))
        script += "exit\n"
        out = subprocess.run([engine], input=script, capture_output=True, text=True, cwd=work).stdout
        indexed = re.search(r"(\d+) games loaded\.", out)
        count = int(indexed.group(1)) if indexed else -1
        print("open: %d games indexed, pgn-extract finds %d" % (count, len(fens)))
        problems += count != len(fens)

        boards = re.findall(r"\+-+\+(?: <-)?\n((?:\d \|.*\|(?: <-)?\n){8})  \+-+\+( <-)?", out)
        same = 0
        for n, (rows, white_to_move) in enumerate(boards, 1):
            mine = board_placement(rows.strip("\n").split("\n")) + (" w" if white_to_move else " b")
            theirs = " ".join(fens[n - 1].split()[:2])
            if mine == theirs:
                same += 1
            else:
                print("load %d: %s, pgn-extract: %s" % (n, mine, theirs))
        print("load: %d of %d final positions agree" % (same, len(fens)))
        problems += same != len(fens)

        saved = os.path.join(work, "saved.pgn")
        _, messages = extract("-s", saved)
        # Progress lines ("Games: 1000") are not messages about the file.
        messages = "\n".join(l for l in messages.splitlines() if not re.match(r"Games: \d+$", l))
        if messages.strip():
            print("pgn-extract on the saved file:\n" + messages)
            problems += 1
        original, written = uci_games(pgn), uci_games(saved)
        equal = sum(a == b for a, b in zip(original, written))
        print("save: %d games written, %d with the same moves, pgn-extract messages: %s"
              % (len(written), equal, "none" if not messages.strip() else "see above"))
        problems += equal != len(fens) or len(written) != len(fens)
    finally:
        shutil.rmtree(work)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
