#!/usr/bin/env python3
"""Stockfish against itself at a fixed node count, for training games.

    scripts/sf-selfplay.py [-g games] [-n nodes] [-s seed] [-o games.pgn]

Each game starts from one of the openings of scripts/openings.pgn (in turn)
and every move is a search of nodes to 2 x nodes nodes, the count drawn
at random per move so that the games of one opening part ways. Stockfish
also referees: no legal move is mate when it reports checkers, else
stalemate; the fifty-move rule, threefold repetition and bare kings draw.
A game is adjudicated as won once both sides' scores have agreed on at
least 1000 centipawns for one side for eight plies, and drawn after 300
plies. The games are written as PGN (moves in long algebraic notation,
which pgn-extract reads) with the opening's position as FEN tag.
"""
import argparse
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gamepositions  # noqa: E402
from uci_engine import UciEngine, stockfish_path  # noqa: E402

WIN = 1000


class Engine(UciEngine):
    def new_game(self):
        self.send("ucinewgame")
        self.send("isready")
        self.wait("readyok")

    def position(self, fen, moves):
        self.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))

    def best(self, nodes):
        """(move or None, score for the side to move in centipawns)."""
        self.send("go nodes %d" % nodes)
        score = 0
        lines = self.wait("bestmove")
        for line in lines:
            m = re.search(r' score (cp|mate) (-?\d+)', line)
            if m:
                v = int(m.group(2))
                score = v if m.group(1) == "cp" else (10 * WIN if v > 0 else -10 * WIN)
        move = lines[-1].split()[1]
        return (None if move == "(none)" else move), score

    def board(self):
        """(FEN, side to move is in check) of the current position."""
        self.send("d")
        lines = self.wait("Checkers:")
        fen = next(l[5:] for l in lines if l.startswith("Fen: "))
        return fen, lines[-1].split(":", 1)[1].strip() != ""

    def quit(self):
        self.send("quit")
        self.proc.wait()


def bare(fen):
    """Neither side has mating material: kings with at most one minor."""
    pieces = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not pieces or (len(pieces) == 1 and pieces[0] in "NBnb")


def play(engine, start, nodes, rng):
    """Plays one game; returns (moves, result, reason)."""
    engine.new_game()
    moves, seen = [], {}
    agreed, winner = 0, None  # plies in a row scored as won for winner
    while True:
        engine.position(start, moves)
        fen, in_check = engine.board()
        key = " ".join(fen.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        white_to_move = fen.split()[1] == "w"
        if seen[key] >= 3:
            return moves, "1/2-1/2", "repetition"
        if int(fen.split()[4]) >= 100:
            return moves, "1/2-1/2", "fifty moves"
        if bare(fen):
            return moves, "1/2-1/2", "insufficient material"
        if len(moves) >= 300:
            return moves, "1/2-1/2", "adjudicated: long game"
        move, score = engine.best(rng.randint(nodes, 2 * nodes))
        if move is None:
            if in_check:
                return moves, ("0-1" if white_to_move else "1-0"), "checkmate"
            return moves, "1/2-1/2", "stalemate"
        for_white = score if white_to_move else -score
        if abs(for_white) < WIN:
            agreed, winner = 0, None
        elif winner == (for_white > 0):
            agreed += 1
        else:
            agreed, winner = 1, for_white > 0
        if agreed >= 8:
            return moves, ("1-0" if winner else "0-1"), "adjudicated: %+d" % for_white
        moves.append(move)


def pgn(number, start, moves, result, reason):
    white_first = start.split()[1] == "w"
    number_now = int(start.split()[5])
    words = []
    for i, m in enumerate(moves):
        if white_first:
            if i % 2 == 0:
                words.append("%d." % (number_now + i // 2))
        else:
            if i == 0:
                words.append("%d..." % number_now)
            elif i % 2 == 1:
                words.append("%d." % (number_now + (i + 1) // 2))
        words.append(m)
    text = ('[Event "Stockfish self-play"]\n[Site "?"]\n[Date "????.??.??"]\n[Round "%d"]\n'
            '[White "Stockfish"]\n[Black "Stockfish"]\n[Result "%s"]\n[SetUp "1"]\n'
            '[FEN "%s"]\n[Termination "%s"]\n\n' % (number, result, start, reason))
    line = ""
    for w in words + ["{%s}" % reason, result]:
        if len(line) + len(w) > 78:
            text += line.rstrip() + "\n"
            line = ""
        line += w + " "
    return text + line.rstrip() + "\n\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-g", "--games", type=int, default=100)
    ap.add_argument("-n", "--nodes", type=int, default=5000)
    ap.add_argument("-s", "--seed", type=int, default=1)
    ap.add_argument("-o", "--output", default="stockfish-games.pgn")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    openings = [moves[-1][1] for _, moves in
                gamepositions.read_games([os.path.join(here, "openings.pgn")], False)]
    sf = stockfish_path()
    engine = Engine(sf)
    rng = random.Random(args.seed)
    score = {"1-0": 0, "1/2-1/2": 0, "0-1": 0}
    with open(args.output, "w") as out:
        for number in range(1, args.games + 1):
            start = openings[(number - 1) % len(openings)]
            moves, result, reason = play(engine, start, args.nodes, rng)
            out.write(pgn(number, start, moves, result, reason))
            out.flush()
            score[result] += 1
    engine.quit()
    print("%d games: %s" % (args.games, ", ".join("%s %d" % kv for kv in score.items())))


if __name__ == "__main__":
    main()
