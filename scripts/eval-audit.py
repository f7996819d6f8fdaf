#!/usr/bin/env python3
"""Evaluation audit: which terms of Kova's evaluation explain its errors.

    scripts/eval-audit.py [-e kova-single] [-p params.txt] [-n positions]
                          [-d stockfish_depth] GAMES.pgn...

Takes the quiet positions of the games (see gamepositions.py), scores each
with Stockfish (as an analyser only: a short search per position) and with
Kova's static evaluation, and splits Kova's score into its terms: a term's
share in a position is what the score loses when that term's parameters
are set to zero ("evalparam"), each term in its own Kova process so no
cache carries an old value over. What no parameter holds (the endgame
material, the bishop-and-pawn colour term, the rook-confinement count)
is the "rest".

With r = Stockfish - Kova (White's view, centipawns, both clipped to
+-1000), a term x explains <r,x>^2/<x,x> of the squared error when it alone
is rescaled (by 1 + <r,x>/<x,x>); the terms are printed ranked by that
share, with their correlation with Stockfish's score and with the game
result, the scale fitted jointly with all other terms, and that scale fitted
apart in the middlegame and the endgame half of the positions (a phase
blend that is off shows as two different scales). The positions with the
largest errors follow, with the terms that weigh most in each.
"""
import argparse
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gamepositions  # noqa: E402

def read_parameters(header):
    """The evaluation parameters as the engine numbers them, from the list
    in its chief header: {name: (number, element count)}."""
    text = open(header).read()
    block = text[text.index("#define EVAL_PARAMETER_LIST"):]
    block = block[:block.index("\n\n")]
    shapes = re.findall(r'P\((\w+), [^,]+, (\d), (\d+), (\d+)\)', block)
    counts = {0: lambda a, b: 1, 1: lambda a, b: a, 2: lambda a, b: a * b}
    return {name: (number, counts[int(d)](int(a), int(b)))
            for number, (name, d, a, b) in enumerate(shapes)}


PARAMETERS = read_parameters(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                          "..", "src", "kova.h"))

# (term name, parameter, values that switch the term off; None for all
# zeros). The parameters no term reads and the king-attack weights, which
# scale the index of the attack table, are not terms.
TERMS = [(term, parameter) + PARAMETERS[parameter] + (values,) for term, parameter, values in [
    ("material", "PIECE_VALUE", "0 0 0 0 0 10000 0"),
    ("piece_square", "PIECE_SQUARE_VALUE", None),
    ("development", "DEVELOPMENT_VALUE", None),
    ("early_queen", "EARLY_QUEEN_VALUE", None),
    ("passed_pawn", "PASSED_PAWN_VALUE", None),
    ("connected_pp", "CONNECTED_PP_VALUE", None),
    ("weak_pawn", "WEAK_PAWN_VALUE", None),
    ("doubled_pawn", "DOUBLED_PAWN_VALUE", None),
    ("bishop_pair", "BISHOP_PAIR_VALUE", None),
    ("rook_on_seventh", "ROOK_ON_SEVENTH_VALUE", None),
    ("rook_open_file", "ROOK_OPEN_FILE_VALUE", None),
    ("mobility", "MOBILITY_VALUE", None),
    ("safe_mobility", "SAFE_MOBILITY_VALUE", None),
    ("king_shelter", "KING_SHELTER_VALUE", None),
    ("king_attack", "KING_SAFETY_ATT_VALUE", None),
    ("lost_castling", "LOST_CASTLING_VALUE", None),
    ("trapped_rook", "TRAPPED_ROOK_VALUE", None),
    ("king_bishop_square", "KING_BISHOP_SQUARE_VALUE", None),
    ("king_endgame_square", "KING_ENDGAME_SQUARE_VALUE", None),
    ("side_to_move", "SIDE_TM_VALUE", None),
    ("threats", "THREAT_VALUE", None),
    ("hanging_pieces", "HANGING_PIECE_VALUE", None),
    ("passed_free_path", "PASSED_FREE_PATH_VALUE", None),
    ("passed_king_distance", "PASSED_KING_DISTANCE_VALUE", None),
]]


def switch_off(number, count, values):
    """The evalparam lines that set the parameter to values, in slices of
    64 elements ("N@K"): an input line of kova-single holds 511 characters."""
    if values:
        return ["evalparam %d %s" % (number, values)]
    if count == 1:
        return ["evalparam %d 0" % number]
    return ["evalparam %d@%d %s" % (number, k, " ".join(["0"] * min(64, count - k)))
            for k in range(0, count, 64)]


CLIP = 1000


def kova_scores(engine, params, extra, fens, workdir):
    """Kova's static score of each position, White's view, centipawns."""
    lines = []
    if params:
        lines += [l.strip() for l in open(params) if l.startswith("evalparam")]
    if extra:
        lines += extra
    for fen in fens:
        lines += ["setboard " + fen, "eval"]
    lines.append("exit")
    out = subprocess.run([engine], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, cwd=workdir).stdout
    if "Invalid parameter" in out:
        sys.exit("kova refused a parameter line")
    values = []
    for line in out.splitlines():
        line = re.sub(r'^(\(kova\)\d+\.(\.\.)? )+', '', line)
        if re.fullmatch(r'[-+]?\d+\.\d\d', line.strip()):
            values.append(round(float(line) * 100))
    if len(values) != len(fens):
        sys.exit("kova printed %d scores for %d positions" % (len(values), len(fens)))
    return [v if gamepositions.white_to_move(f) else -v for v, f in zip(values, fens)]


def stockfish_scores(depth, fens):
    """Stockfish's score of each position after a search to depth, White's
    view, centipawns (mates as +-CLIP)."""
    sf = shutil.which("stockfish") or "/usr/games/stockfish"
    proc = subprocess.Popen([sf], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write("setoption name Threads value 1\nsetoption name Hash value 16\nisready\n")
    proc.stdin.flush()
    while proc.stdout.readline().strip() != "readyok":
        pass
    scores = []
    for fen in fens:
        proc.stdin.write("position fen %s\ngo depth %d\n" % (fen, depth))
        proc.stdin.flush()
        score = 0
        for line in proc.stdout:
            m = re.search(r' score (cp|mate) (-?\d+)', line)
            if m:
                score = int(m.group(2)) if m.group(1) == "cp" else (CLIP if int(m.group(2)) > 0 else -CLIP)
            if line.startswith("bestmove"):
                break
        scores.append(score if gamepositions.white_to_move(fen) else -score)
    proc.stdin.write("quit\n")
    proc.stdin.flush()
    proc.wait()
    return scores


def phase_of(fen):
    """The evaluation's game phase (0 opening .. about 124 bare kings)."""
    rows = fen.split()[0].split('/')
    pieces = sum(c.isalpha() for c in fen.split()[0])
    count = lambda s: sum(fen.split()[0].count(ch) for ch in s)
    total = 2 * min(pieces, 16)
    castle = fen.split()[2]
    total += 8 * any(c in castle for c in "KQ") + 8 * any(c in castle for c in "kq")
    total += count("Pp")
    minors = count("NBnb")
    total += 18 if minors > 5 else 3 * minors
    rooks = count("Rr")
    total += 20 if rooks > 3 else 5 * rooks
    queens = count("Qq")
    total += 18 if queens > 1 else 9 * queens
    back = sum(c.isalpha() for c in rows[0] + rows[7])
    total += back // 2
    return 128 - total


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def corr(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va == 0 or vb == 0:
        return 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / math.sqrt(va * vb)


def solve(matrix, rhs):
    """Gaussian elimination with partial pivoting; a tiny ridge keeps
    terms that never occur from making the system singular."""
    n = len(rhs)
    m = [row[:] + [r] for row, r in zip(matrix, rhs)]
    for i in range(n):
        m[i][i] += 1e-6 * (1 + abs(m[i][i]))
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        if abs(m[c][c]) < 1e-12:
            continue
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] if abs(m[i][i]) > 1e-12 else 0.0 for i in range(n)]


def fit_scales(columns, target, rows):
    """Least-squares scales of the columns (restricted to rows) for target."""
    cols = [[c[i] for i in rows] for c in columns]
    t = [target[i] for i in rows]
    normal = [[dot(a, b) for b in cols] for a in cols]
    return solve(normal, [dot(a, t) for a in cols])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-e", "--engine", default="build/kova-single")
    ap.add_argument("-p", "--params", help="evalparam lines to load first")
    ap.add_argument("-n", "--positions", type=int, default=3000)
    ap.add_argument("-d", "--depth", type=int, default=10, help="Stockfish search depth")
    ap.add_argument("-s", "--seed", type=int, default=1)
    ap.add_argument("games", nargs="+")
    args = ap.parse_args()
    engine = os.path.abspath(args.engine)

    pool = []
    for result, moves in gamepositions.read_games(args.games):
        pool += [(fen, result) for fen in gamepositions.quiet_positions(moves)]
    if not pool:
        sys.exit("no quiet positions in the games")
    random.Random(args.seed).shuffle(pool)
    pool = pool[:args.positions]
    fens = [f for f, _ in pool]
    results = [r for _, r in pool]
    print("positions: %d quiet positions from %s" % (len(fens), " ".join(args.games)))

    # Kova writes its log where it runs: a scratch directory.
    workdir = tempfile.mkdtemp(prefix="eval-audit-")
    total = kova_scores(engine, args.params, None, fens, workdir)
    terms = []
    for name, _, number, count, values in TERMS:
        without = kova_scores(engine, args.params, switch_off(number, count, values), fens,
                              workdir)
        terms.append((name, [t - w for t, w in zip(total, without)]))
    shutil.rmtree(workdir, ignore_errors=True)
    rest = [t - sum(x[i] for _, x in terms) for i, t in enumerate(total)]
    terms.append(("rest", rest))
    sf = stockfish_scores(args.depth, fens)

    clip = lambda v: max(-CLIP, min(CLIP, v))
    kova = [clip(v) for v in total]
    truth = [clip(v) for v in sf]
    r = [t - k for t, k in zip(truth, kova)]
    sse = dot(r, r)
    n = len(r)
    print("Kova vs Stockfish: rms error %.0f cp, correlation %.2f; Kova vs result %.2f, "
          "Stockfish vs result %.2f" % (math.sqrt(sse / n), corr(kova, truth),
                                       corr(kova, results), corr(truth, results)))

    columns = [x for _, x in terms]
    everything = list(range(n))
    joint = fit_scales(columns, truth, everything)
    phases = [phase_of(f) for f in fens]
    cut = sorted(phases)[n // 2]
    mg_rows = [i for i in everything if phases[i] < cut]
    eg_rows = [i for i in everything if phases[i] >= cut]
    mg = fit_scales(columns, truth, mg_rows) if mg_rows else [0] * len(columns)
    eg = fit_scales(columns, truth, eg_rows) if eg_rows else [0] * len(columns)
    fitted = [sum(s * c[i] for s, c in zip(joint, columns)) for i in everything]
    left = sum((t - f) ** 2 for t, f in zip(truth, fitted))
    print("all terms rescaled together: rms error %.0f cp (%.0f%% of the squared error "
          "explained)" % (math.sqrt(left / n), 100 * (1 - left / sse)))
    print("middlegame half: phase < %d, endgame half: phase >= %d" % (cut, cut))
    print()

    rows = []
    for k, (name, x) in enumerate(terms):
        xx = dot(x, x)
        rx = dot(r, x)
        share = rx * rx / xx if xx else 0.0
        alone = 1 + rx / xx if xx else 1.0
        rows.append((share, name, sum(abs(v) for v in x) / n, corr(x, truth), corr(x, results),
                     alone, joint[k], mg[k], eg[k]))
    rows.sort(reverse=True)
    print("%-20s %9s %7s %7s %7s %7s %7s %7s %7s" % (
        "term", "explained", "mean|x|", "corr SF", "corr R", "alone", "joint", "mg", "eg"))
    for share, name, mean, c_sf, c_r, alone, j, m, e in rows:
        print("%-20s %8.1f%% %7.1f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f" % (
            name, 100 * share / sse, mean, c_sf, c_r, alone, j, m, e))

    print("\nlargest errors (White's view, cp):")
    worst = sorted(everything, key=lambda i: -abs(r[i]))[:10]
    for i in worst:
        big = sorted(((abs(x[i]), name, x[i]) for name, x in terms), reverse=True)[:4]
        print("  %s  Kova %+d Stockfish %+d result %.1f | %s" % (
            fens[i], total[i], sf[i], results[i],
            " ".join("%s %+d" % (name, v) for _, name, v in big)))


if __name__ == "__main__":
    main()
