#!/usr/bin/env python3
"""Sequential probability ratio test of a candidate program against a base.

    scripts/sprt.py -c CANDIDATE (-b BASE | -r REVISION) [-A ini] [-B ini]
                    [--elo0 0] [--elo1 5] [--alpha 0.05] [--beta 0.05]
                    [-t 0:02] [-i 0.02] [--cores 3-10] [--cores-per-game 1]
                    [--pairs-per-batch 4] [--max-games N] [--trinomial]
                    [-o outdir]

Plays the candidate against the base under xboard (the match scripts'
headless runner, scripts/match-common.sh), each opening of
scripts/openings.pgn twice with the colours reversed, several games at
once: every game runs on its own set of cores (taskset), so parallel games
do not share processors. A game that both engines agree is lost by 10
pawns or more for 6 plies ends there (--resign). Games come in batches of
a few pairs per xboard instance; a finished batch is followed by the next
openings at once.

After every finished pair of games the log-likelihood ratio of the
generalized SPRT is updated: H0 is Elo = elo0, H1 is Elo = elo1 on the
plain (logistic) scale, and the likelihood of each hypothesis is that of
the outcome distribution closest to the observed one with the hypothesis'
expected score (a maximum-likelihood fit, free of any draw model). The
outcomes are those of game pairs (pentanomial: 0, 1/2, 1, 3/2 or 2 points
for the candidate in the two games of an opening), which takes the
correlation of a pair's games out of the variance; --trinomial counts
single games instead. The test stops when the LLR leaves
(log(beta/(1-alpha)), log((1-beta)/alpha)): below, H0 is accepted (the
candidate is not better by elo1), above, H1 (it gains). Each update
prints W-D-L, the Elo estimate with its 95% interval and the LLR.

-A and -B give a start-up line for either side, written to the Kova.ini of
its working directory, for example "source /abs/params/tuned.txt"; they may
be repeated. -r builds the base from a git revision of this repository
into /tmp/kova-sprt-base-COMMIT (or --base-root; kept for later runs) with
CMake.
"""
import argparse
import math
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Statistics
# ---------------------------------------------------------------------------


def expected_score(elo):
    """The expected score of a side that is elo stronger (logistic scale)."""
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def elo_of(score):
    """The Elo difference that gives the expected score (logistic scale)."""
    score = min(max(score, 1e-9), 1 - 1e-9)
    return -400.0 * math.log10(1.0 / score - 1.0)


def llr_bounds(alpha, beta):
    """The LLR below which H0 is accepted and above which H1 is."""
    return math.log(beta / (1 - alpha)), math.log((1 - beta) / alpha)


def constrained_mle(freqs, scores, s):
    """The distribution over the outcomes' scores closest (in likelihood) to
    the observed frequencies whose mean score is s: p_i = f_i / (1 + l (x_i - s))
    with the multiplier l found by bisection so that the p_i sum to 1."""
    lo_x, hi_x = min(scores), max(scores)
    if not lo_x < s < hi_x:
        raise ValueError("score %g outside the outcomes' range" % s)
    # 1 + l (x - s) must stay positive for every outcome.
    lo, hi = -1.0 / (hi_x - s), 1.0 / (s - lo_x)

    def gradient(l):
        return sum(f * (x - s) / (1 + l * (x - s)) for f, x in zip(freqs, scores))

    # The gradient falls with l from +inf at lo to -inf at hi.
    lo_b, hi_b = lo + 1e-12 * (hi - lo), hi - 1e-12 * (hi - lo)
    for _ in range(200):
        mid = 0.5 * (lo_b + hi_b)
        if gradient(mid) > 0:
            lo_b = mid
        else:
            hi_b = mid
    l = 0.5 * (lo_b + hi_b)
    p = [f / (1 + l * (x - s)) for f, x in zip(freqs, scores)]
    total = sum(p)
    return [q / total for q in p]


def regularized(counts):
    """Counts with every empty outcome given a tiny weight, so that the fit
    has every outcome to move weight to (early in a test most are empty)."""
    return [c if c > 0 else 1e-3 for c in counts]


def llr(counts, scores, elo0, elo1):
    """The generalized log-likelihood ratio of Elo = elo1 against elo0 for
    outcomes with these scores (in [0, 1]) seen counts times."""
    n = sum(counts)
    if n == 0:
        return 0.0
    freqs = [c / n for c in counts]
    p0 = constrained_mle(freqs, scores, expected_score(elo0))
    p1 = constrained_mle(freqs, scores, expected_score(elo1))
    return sum(c * math.log(a / b) for c, a, b in zip(counts, p1, p0) if c > 0)


def llr_normal(counts, scores, elo0, elo1):
    """The same LLR in its normal approximation (for large samples)."""
    n = sum(counts)
    mean = sum(c * x for c, x in zip(counts, scores)) / n
    var = sum(c * (x - mean) ** 2 for c, x in zip(counts, scores)) / n
    s0, s1 = expected_score(elo0), expected_score(elo1)
    return n * (s1 - s0) * (2 * mean - s0 - s1) / (2 * var)


def elo_interval(counts, scores):
    """The Elo estimate and its 95% interval from the outcomes' mean score
    and the standard error of that mean."""
    n = sum(counts)
    mean = sum(c * x for c, x in zip(counts, scores)) / n
    var = sum(c * (x - mean) ** 2 for c, x in zip(counts, scores)) / n
    margin = 1.96 * math.sqrt(var / n)
    return elo_of(mean), elo_of(mean - margin), elo_of(mean + margin)


PENTANOMIAL_SCORES = [0.0, 0.25, 0.5, 0.75, 1.0]
TRINOMIAL_SCORES = [0.0, 0.5, 1.0]


def pentanomial(pairs):
    """Counts of pairs by the candidate's points in them (0, 1/2, ..., 2);
    each pair is the two game scores (0, 0.5 or 1)."""
    counts = [0] * 5
    for a, b in pairs:
        counts[int(round(2 * (a + b)))] += 1
    return counts


def trinomial(pairs):
    """Counts of single games lost, drawn and won by the candidate."""
    counts = [0] * 3
    for pair in pairs:
        for g in pair:
            counts[int(round(2 * g))] += 1
    return counts


class Sprt:
    """The test's state: the finished pairs and the decision they give."""

    def __init__(self, elo0, elo1, alpha, beta, use_pairs=True):
        self.elo0, self.elo1 = elo0, elo1
        self.lower, self.upper = llr_bounds(alpha, beta)
        self.use_pairs = use_pairs
        self.pairs = []

    def add(self, a, b):
        self.pairs.append((a, b))

    def counts(self):
        if self.use_pairs:
            return pentanomial(self.pairs), PENTANOMIAL_SCORES
        return trinomial(self.pairs), TRINOMIAL_SCORES

    def llr(self):
        counts, scores = self.counts()
        if not self.pairs:
            return 0.0
        return llr(regularized(counts), scores, self.elo0, self.elo1)

    def decision(self):
        """'H1' (gain), 'H0' (no gain of elo1) or None (go on)."""
        v = self.llr()
        if v >= self.upper:
            return "H1"
        if v <= self.lower:
            return "H0"
        return None

    def wdl(self):
        w, d, l = trinomial(self.pairs)[::-1]
        return w, d, l

    def report(self):
        w, d, l = self.wdl()
        if not self.pairs:
            return "no finished pairs"
        counts, scores = self.counts()
        elo, lo, hi = elo_interval(counts, scores)
        return ("games %d: W-D-L %d-%d-%d, Elo %+.1f (95%%: %+.1f to %+.1f), "
                "LLR %.2f (%.2f, %.2f) [%g, %g], pairs %s"
                % (w + d + l, w, d, l, elo, lo, hi, self.llr(), self.lower,
                   self.upper, self.elo0, self.elo1,
                   "-".join(str(c) for c in pentanomial(self.pairs))))


# ---------------------------------------------------------------------------
# Games
# ---------------------------------------------------------------------------

BAD_ENDING = re.compile(r'illegal|forfeit|on time|crash|stall|disconnect|abort|'
                        r'exit|unexpected|false', re.I)


def finished_games(path):
    """The results of the games saved so far in an xboard record, in
    order, with the comment that ends each: ('1-0' | '0-1' | '1/2-1/2', why).
    A game still being written (no result tag with a result yet) ends the
    list."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return []
    out = []
    for game in [g for g in re.split(r'(?=\[Event )', text) if g.strip()]:
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
        body = game.strip()
        ending = re.search(r'\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$', body)
        result = tags.get("Result", "*")
        if result not in ("1-0", "0-1", "1/2-1/2") or not body.endswith(result):
            break
        out.append((result, ending.group(1) if ending else ""))
    return out


def candidate_score(number, result):
    """The candidate's score in game number (1-based) of a batch: xboard's
    match mode gives the first engine (the candidate) White in odd games."""
    if result == "1/2-1/2":
        return 0.5
    white_won = result == "1-0"
    return 1.0 if white_won == (number % 2 == 1) else 0.0


def earlier_pairs(outdir):
    """The finished pairs of the batches an earlier run left in outdir (a
    pair cut short by its end is left out) and the highest batch number."""
    last, pairs = 0, []
    for name in sorted(os.listdir(outdir)):
        m = re.fullmatch(r'batch(\d+)', name)
        if not m:
            continue
        last = max(last, int(m.group(1)))
        games = finished_games(os.path.join(outdir, name, "games.pgn"))
        for k in range(0, len(games) - 1, 2):
            pairs.append((candidate_score(k + 1, games[k][0]),
                          candidate_score(k + 2, games[k + 1][0])))
    return last, pairs


def parse_cores(text):
    cores = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            cores.extend(range(int(a), int(b) + 1))
        else:
            cores.append(int(part))
    return cores


def read_openings(path):
    with open(path) as f:
        text = f.read()
    return [g.strip() for g in re.split(r'(?=\[Event )', text) if g.strip()]


class Batch:
    """One xboard instance playing a few openings, both colours each."""

    def __init__(self, number, directory, cores, pairs):
        self.number, self.dir, self.cores, self.pairs = number, directory, cores, pairs
        self.proc = None
        self.pairs_taken = 0
        self.last_progress = time.time()
        self.games_seen = 0


def build_base(revision, root=None):
    """Builds kova-single of a git revision in root (by default
    /tmp/kova-sprt-base-COMMIT) and returns its path; an earlier build of
    the same commit there is reused."""
    commit = subprocess.check_output(["git", "-C", HERE, "rev-parse", "--short", revision],
                                     text=True).strip()
    root = os.path.abspath(root or "/tmp/kova-sprt-base-%s" % commit)
    stamp = os.path.join(root, "commit")
    if os.path.exists(stamp) and open(stamp).read().strip() != commit:
        sys.exit("%s holds a build of another commit" % root)
    program = os.path.join(root, "build", "kova-single")
    if os.access(program, os.X_OK):
        return program
    src = os.path.join(root, "src")
    os.makedirs(src, exist_ok=True)
    # From the top of the work tree: in a subdirectory git archives only it.
    top = subprocess.check_output(["git", "-C", HERE, "rev-parse", "--show-toplevel"],
                                  text=True).strip()
    archive = subprocess.Popen(["git", "-C", top, "archive", commit], stdout=subprocess.PIPE)
    subprocess.check_call(["tar", "-x", "-C", src], stdin=archive.stdout)
    if archive.wait() != 0:
        sys.exit("git archive %s failed" % commit)
    with open(stamp, "w") as f:
        f.write(commit + "\n")
    jobs = str(len(os.sched_getaffinity(0)))
    subprocess.check_call(["cmake", "-S", src, "-B", os.path.join(root, "build"),
                           "-DCMAKE_BUILD_TYPE=Release", "-DKOVA_TESTS=OFF"],
                          stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--build", os.path.join(root, "build"), "-j", jobs,
                           "--target", "kova-single"], stdout=subprocess.DEVNULL)
    return program


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-c", "--candidate", required=True)
    ap.add_argument("-b", "--base")
    ap.add_argument("-r", "--base-revision")
    ap.add_argument("--base-root", help="where -r builds the base")
    ap.add_argument("-A", action="append", default=[], help="Kova.ini line of the candidate")
    ap.add_argument("-B", action="append", default=[], help="Kova.ini line of the base")
    ap.add_argument("--elo0", type=float, default=0.0)
    ap.add_argument("--elo1", type=float, default=5.0)
    ap.add_argument("--alpha", type=float, default=0.05)
    ap.add_argument("--beta", type=float, default=0.05)
    ap.add_argument("-t", "--tc", default="0:02", help="xboard time control, minutes:seconds")
    ap.add_argument("-i", "--inc", default="0.02", help="increment in seconds")
    ap.add_argument("--cores", default=None, help="cores to use, e.g. 3-10 (default: all "
                    "this process may run on)")
    ap.add_argument("--cores-per-game", type=int, default=1)
    ap.add_argument("--pairs-per-batch", type=int, default=4)
    ap.add_argument("--max-games", type=int, default=0, help="stop undecided after this many")
    ap.add_argument("--first-opening", type=int, default=0)
    ap.add_argument("--resume", action="store_true",
                    help="count the finished pairs of the batches already in outdir (an "
                    "interrupted test of the same programs and options) and go on from them")
    ap.add_argument("--trinomial", action="store_true", help="count games, not pairs")
    ap.add_argument("--resign", type=int, default=1000,
                    help="xboard ends a game as lost when both engines give the "
                    "loser at least this many centipawns less for 6 plies (0: never)")
    ap.add_argument("-x", "--xboard-args", default="", help="further xboard arguments")
    ap.add_argument("-o", "--outdir", default="sprt-out")
    args = ap.parse_args()

    if not args.base and not args.base_revision:
        ap.error("give the base program (-b) or a revision to build it from (-r)")
    if args.elo1 <= args.elo0:
        ap.error("elo1 must be above elo0")
    common = os.path.join(HERE, "match-common.sh")
    if subprocess.call(["sh", "-c", '. "$0"; need_tools', common]) != 0:
        sys.exit(2)
    base = build_base(args.base_revision, args.base_root) if args.base_revision else args.base
    programs = [os.path.abspath(args.candidate), os.path.abspath(base)]
    for p in programs:
        if not os.access(p, os.X_OK):
            sys.exit("%s: no such program" % p)
    cores = parse_cores(args.cores) if args.cores else sorted(os.sched_getaffinity(0))
    slots = [cores[k:k + args.cores_per_game]
             for k in range(0, len(cores) - args.cores_per_game + 1, args.cores_per_game)]
    if not slots:
        sys.exit("not enough cores for one game")
    openings = read_openings(os.path.join(HERE, "openings.pgn"))
    os.makedirs(args.outdir, exist_ok=True)
    outdir = os.path.abspath(args.outdir)

    test = Sprt(args.elo0, args.elo1, args.alpha, args.beta, use_pairs=not args.trinomial)
    print("sprt: %s (candidate) vs %s (base), %s + %s s, %d games at once on cores %s, "
          "elo0 %g elo1 %g alpha %g beta %g, %s"
          % (programs[0], programs[1], args.tc, args.inc, len(slots),
             ",".join(map(str, cores)), args.elo0, args.elo1, args.alpha, args.beta,
             "trinomial" if args.trinomial else "pentanomial"), flush=True)

    next_opening = args.first_opening
    batch_count = 0
    running = {}  # slot index -> Batch
    notes = []
    if args.resume:
        batch_count, pairs = earlier_pairs(outdir)
        for a, b in pairs:
            test.add(a, b)
        next_opening += batch_count * args.pairs_per_batch
        print("resumed: " + test.report(), flush=True)

    def start(slot):
        nonlocal next_opening, batch_count
        batch_count += 1
        d = os.path.join(outdir, "batch%04d" % batch_count)
        subprocess.call(["rm", "-rf", d])
        for sub in ("a", "b", "home"):
            os.makedirs(os.path.join(d, sub))
        for sub, lines in (("a", args.A), ("b", args.B)):
            with open(os.path.join(d, sub, "Kova.ini"), "w") as f:
                f.write("".join(line + "\n" for line in lines))
        with open(os.path.join(d, "openings.pgn"), "w") as f:
            for k in range(args.pairs_per_batch):
                f.write(openings[(next_opening + k) % len(openings)] + "\n\n")
        next_opening += args.pairs_per_batch
        b = Batch(batch_count, d, slots[slot], args.pairs_per_batch)
        pin = "taskset -c %s" % ",".join(map(str, b.cores))
        xboard = ["-lgf", os.path.join(d, "openings.pgn"), "-lgi", "-2",
                  "-fcp", programs[0], "-fd", os.path.join(d, "a"),
                  "-scp", programs[1], "-sd", os.path.join(d, "b"),
                  "-mg", str(2 * b.pairs), "-tc", args.tc, "-inc", args.inc, "-xponder"]
        if args.resign:
            xboard += ["-adjudicateLossThreshold", str(-args.resign)]
        xboard += args.xboard_args.split()
        b.proc = subprocess.Popen(
            ["sh", "-c", '. "$0"; xboard_pin=$1; shift; xboard_run "$@"', common, pin, d]
            + xboard, start_new_session=True, stdout=subprocess.DEVNULL)
        running[slot] = b

    def stop(b):
        if b.proc.poll() is None:
            try:
                os.killpg(b.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                b.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(b.proc.pid, signal.SIGKILL)
                b.proc.wait()

    def collect(b):
        """Takes the batch's newly finished pairs into the test; returns
        whether any came."""
        games = finished_games(os.path.join(b.dir, "games.pgn"))
        if len(games) > b.games_seen:
            b.games_seen = len(games)
            b.last_progress = time.time()
        new = False
        while 2 * b.pairs_taken + 2 <= len(games):
            k = 2 * b.pairs_taken
            pair = []
            for number in (k + 1, k + 2):
                result, why = games[number - 1]
                pair.append(candidate_score(number, result))
                if BAD_ENDING.search(why):
                    notes.append("batch %d game %d: %s" % (b.number, number, why))
                    print("note: " + notes[-1], flush=True)
            test.add(pair[0], pair[1])
            b.pairs_taken += 1
            new = True
        return new

    def finish(b):
        collect(b)
        if b.pairs_taken < b.pairs:
            notes.append("batch %d ended with %d of %d pairs (see %s/xboard-output.txt)"
                         % (b.number, b.pairs_taken, b.pairs, b.dir))
            print("note: " + notes[-1], flush=True)

    def on_signal(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, on_signal)
    verdict = None
    stalled = 300  # seconds without a finished game before a batch is given up
    # Batches in a row that ended without a single game: xboard or an engine
    # does not start, and going on would only spin.
    empty_in_a_row = 0
    try:
        for slot in range(len(slots)):
            start(slot)
        while True:
            time.sleep(1)
            changed = False
            for slot, b in list(running.items()):
                if collect(b):
                    changed = True
                if b.proc.poll() is not None or time.time() - b.last_progress > stalled:
                    if b.proc.poll() is None:
                        notes.append("batch %d stalled; stopped" % b.number)
                    stop(b)
                    finish(b)
                    del running[slot]
                    empty_in_a_row = 0 if b.games_seen else empty_in_a_row + 1
            if empty_in_a_row >= 2 * len(slots):
                verdict = "no games played: see %s" % os.path.join(outdir, "batch*",
                                                                  "xboard-output.txt")
                break
            if changed:
                print(test.report(), flush=True)
            verdict = test.decision()
            done = args.max_games and 2 * len(test.pairs) >= args.max_games
            if verdict or done:
                break
            for slot in range(len(slots)):
                if slot not in running:
                    start(slot)
    except KeyboardInterrupt:
        verdict = "interrupted"
    finally:
        for b in running.values():
            stop(b)

    print("final: " + test.report())
    if verdict == "H1":
        print("result: H1 accepted: the candidate gains (elo1 %g)" % args.elo1)
    elif verdict == "H0":
        print("result: H0 accepted: no gain of elo1 %g" % args.elo1)
    else:
        print("result: no decision (%s)" % (verdict or "game limit reached"))
    for n in notes:
        print("note: " + n)
    return 0 if verdict in ("H0", "H1") else 1


if __name__ == "__main__":
    sys.exit(main())
