"""Positions of PGN games, for the evaluation audit and the tuning data.

pgn-extract replays the games and writes the FEN after every move as a
comment; this module reads that back as (result, [(san, fen), ...]) per
game and picks the quiet positions: after the opening, the move that led
to the position neither captured, promoted nor gave check, and the move
played from it captures nothing and promotes nothing. Those are positions
where a static evaluation can be held to the result or to a stronger
engine's score.
"""
import re
import shutil
import subprocess

RESULTS = {"1-0": 1.0, "1/2-1/2": 0.5, "0-1": 0.0}


def pgn_extract():
    for name in ("pgn-extract", "/usr/games/pgn-extract"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("pgn-extract not found: run scripts/install-match-tools.sh first")


def read_games(paths, finished_only=True):
    """Yields (result, moves) for every game with a result, where result
    is White's score (1, 0.5, 0) and moves the list of (san, fen_after).
    With finished_only false, games without a result come too (as None)."""
    for path in paths:
        text = subprocess.run(
            [pgn_extract(), "--fencomments", "-C", "-N", "-V", "--noresults", "-w", "100000",
             "-s", path],
            capture_output=True, text=True, errors="replace").stdout
        for game in re.split(r'(?=^\[Event )', text, flags=re.M):
            tag = re.search(r'^\[Result "([^"]*)"\]', game, re.M)
            if not tag or (finished_only and tag.group(1) not in RESULTS):
                continue
            body = re.sub(r'^\[.*\]\s*$', '', game, flags=re.M)
            moves = re.findall(r'(?:\d+\.+\s*)?(\S+)\s*\{\s*([^{}]+?)\s*\}', body)
            if moves:
                yield RESULTS.get(tag.group(1)), moves


def noisy(san):
    return 'x' in san or '=' in san


def quiet_positions(moves, skip_plies=16):
    """The FENs of a game's quiet positions (see the module's comment)."""
    for i in range(skip_plies, len(moves) - 1):
        san, fen = moves[i]
        if noisy(san) or '+' in san or '#' in san or noisy(moves[i + 1][0]):
            continue
        yield fen


def white_to_move(fen):
    return fen.split()[1] == 'w'
