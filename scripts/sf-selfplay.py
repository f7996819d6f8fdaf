#!/usr/bin/env python3
"""A UCI engine against itself at a fixed node count, for training games.

    scripts/sf-selfplay.py [-e engine] [-a ini_line]... [-r plies]
                           [-g games] [-n nodes] [-s seed] [-o games.pgn]

The engine is Stockfish unless -e names another UCI program, for example
build/kova-single; that one runs in a working directory of its own whose
Kova.ini holds the -a lines (such as "source /abs/params/tuned.txt", so
that Kova plays with a tuned set) and whose log goes to /dev/null. Each
game starts from one of the openings of scripts/openings.pgn (in turn),
followed by -r plies (default 0) picked at random among the legal moves
when the openings alone would give too few distinct games; every move of
the engine is a search of nodes to 2 x nodes nodes, the count drawn at
random per move so that the games of one opening part ways. Stockfish
referees: no legal move is mate when it reports checkers, else stalemate;
the fifty-move rule, threefold repetition and bare kings draw; a move it
does not take is an illegal move and ends the run. A game is adjudicated
as won once both sides' scores have agreed on at least 1000 centipawns
for one side for eight plies, and drawn after 300 plies. The games are
written as PGN (moves in long algebraic notation, which pgn-extract reads)
with the opening's position as FEN tag.
"""
import argparse
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gamepositions  # noqa: E402
from uci_engine import UciEngine, stockfish_path  # noqa: E402

WIN = 1000


class Engine(UciEngine):
    def __init__(self, path, cwd=None):
        super().__init__(path, cwd)
        self.name = next((l[8:] for l in self.greeting if l.startswith("id name ")), "engine")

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
        return (None if move in ("(none)", "0000") else move), score

    def board(self):
        """(FEN, side to move is in check) of the current position."""
        self.send("d")
        lines = self.wait("Checkers:")
        fen = next(l[5:] for l in lines if l.startswith("Fen: "))
        return fen, lines[-1].split(":", 1)[1].strip() != ""

    def legal_moves(self):
        """The legal moves of the current position."""
        self.send("go perft 1")
        return [l.split(":")[0] for l in self.wait("Nodes searched") if re.match(r"^[a-h][1-8]", l)]

    def quit(self):
        self.send("quit")
        self.proc.wait()


def bare(fen):
    """Neither side has mating material: kings with at most one minor."""
    pieces = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not pieces or (len(pieces) == 1 and pieces[0] in "NBnb")


def play(referee, engine, start, nodes, random_plies, rng):
    """Plays one game; returns (moves, result, reason). The referee and the
    engine may be the same process."""
    engine.new_game()
    if referee is not engine:
        referee.new_game()
    moves, seen = [], {}
    agreed, winner = 0, None  # plies in a row scored as won for winner
    side = None  # the side to move of the position before
    while True:
        referee.position(start, moves)
        fen, in_check = referee.board()
        if side is not None and fen.split()[1] == side:
            raise SystemExit("%s played the illegal move %s after %s" % (engine.name, moves[-1], start))
        side = fen.split()[1]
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
        if len(moves) < random_plies:
            legal = referee.legal_moves()
            move, score = (rng.choice(legal) if legal else None), 0
        else:
            if referee is not engine:
                engine.position(start, moves)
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


def pgn(number, name, start, moves, result, reason):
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
    text = ('[Event "%s self-play"]\n[Site "?"]\n[Date "????.??.??"]\n[Round "%d"]\n'
            '[White "%s"]\n[Black "%s"]\n[Result "%s"]\n[SetUp "1"]\n'
            '[FEN "%s"]\n[Termination "%s"]\n\n' % (name, number, name, name, result, start, reason))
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
    ap.add_argument("-e", "--engine", help="the UCI program that plays (default Stockfish)")
    ap.add_argument("-a", "--ini", action="append", default=[], help="a Kova.ini line of the engine")
    ap.add_argument("-r", "--random-plies", type=int, default=0)
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    openings = [moves[-1][1] for _, moves in
                gamepositions.read_games([os.path.join(here, "openings.pgn")], False)]
    referee = Engine(stockfish_path())
    engine, home = referee, None
    if args.engine:
        # Its own directory beside the games: the start-up file, and a log
        # nobody reads.
        home = tempfile.mkdtemp(prefix=os.path.basename(args.output) + ".",
                                dir=os.path.dirname(os.path.abspath(args.output)))
        with open(os.path.join(home, "Kova.ini"), "w") as f:
            f.write("".join(line + "\n" for line in args.ini))
        os.symlink(os.devnull, os.path.join(home, "logfile.txt"))
        engine = Engine(os.path.abspath(args.engine), home)
    rng = random.Random(args.seed)
    score = {"1-0": 0, "1/2-1/2": 0, "0-1": 0}
    with open(args.output, "w") as out:
        for number in range(1, args.games + 1):
            start = openings[(number - 1) % len(openings)]
            moves, result, reason = play(referee, engine, start, args.nodes, args.random_plies, rng)
            out.write(pgn(number, engine.name, start, moves, result, reason))
            out.flush()
            score[result] += 1
    engine.quit()
    if engine is not referee:
        referee.quit()
        shutil.rmtree(home)
    print("%d games: %s" % (args.games, ", ".join("%s %d" % kv for kv in score.items())))


if __name__ == "__main__":
    main()
