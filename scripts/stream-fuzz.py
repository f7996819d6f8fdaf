#!/usr/bin/env python3
"""Stream fuzzer: random but well-formed sessions fed to the real programs.

Each session speaks one protocol (console, xboard or UCI) to a fresh
process: commands with random and extreme arguments, FEN fragments, moves
(legal-looking or not), searches started and interrupted, lines typed
during searches, lines that arrive in two parts, shell escapes under the
interface protocols and devices given as files. The session fails on a
sanitizer report, a crash, a non-zero exit status, a shell escape that ran
under xboard or UCI, or a hang: a checkpoint ("ping" under xboard,
"isready" under UCI, and the end of the program after "quit" or "exit")
that gets no answer within the bound.

    scripts/stream-fuzz.py [-n sessions] [-s seed] [-j jobs] [-t bound]
                           [-o outdir] program...

Defaults: 200 sessions per program, seed 1, 4 at a time, 20 s bound,
failing sessions saved in stream-fuzz-out/. Meant for the sanitizer
builds (build-asan/kova and build-asan/kova-single).
"""
import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time

FILES = "abcdefgh"
FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/P7/8/8/8/8/7p/4K3 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1",
    "4k3/8/8/8/8/8/8/3BKb2 w - - 99 80",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
]
NUMBERS = ["0", "1", "-1", "2", "7", "63", "64", "100", "999", "-2147483648",
           "2147483647", "2147483648", "99999999999999999999", "1e9", "0x10", "", "abc", "3.5"]
SANE_BOUND = {"console": ["sd 3", "st 1"], "xboard": ["sd 3", "st 1"]}
# Files that are no files: every reader of books, games and positions must
# refuse them rather than read for ever or write into them.
DEVICES = ["/dev/zero", "/dev/null", "/dev/full", "/dev/stdin", "/dev/urandom", "/tmp", "."]
# A shell escape under an interface protocol must never run: the file it
# would make shows it did.
SHELL_MARK = "shell-ran"
SHELL_ESCAPES = ["!touch " + SHELL_MARK, "!touch " + SHELL_MARK + "; echo bestmove a1a1",
                 "!head -n1 > " + SHELL_MARK]


def device_command(rng):
    d = rng.choice(DEVICES)
    return rng.choice(["bookl " + d, "open " + d, "test " + d + " 1", "setfen " + d + " 1",
                       "save " + d, "bookc " + d + " b.bin 1 4 0", "bookc g.pgn " + d + " 1 4 0",
                       "testeval " + d])


def rand_square(rng):
    return rng.choice(FILES) + str(rng.randint(1, 8))


def rand_move(rng):
    kind = rng.random()
    if kind < 0.4:
        return rand_square(rng) + rand_square(rng) + rng.choice(["", "", "", "q", "n", "Q", "x"])
    if kind < 0.8:
        return rng.choice(["e4", "e5", "d4", "d5", "Nf3", "Nc6", "Bb5", "a6", "O-O", "O-O-O", "exd5",
                           "Qxf7#", "Kd2", "c4", "g6", "Bg7", "h8=Q", "e8Q", "Nbd2", "R1e2", "0-0",
                           "e2-e4", "Ng1-f3", "Pe4"])
    return "".join(rng.choice("abcdefghKQRBNPx12345678=+#-O0 ") for _ in range(rng.randint(0, 8)))


def fen_fragment(rng):
    fen = rng.choice(FENS)
    r = rng.random()
    if r < 0.5:
        return fen
    words = fen.split()
    if r < 0.7:
        return " ".join(words[:rng.randint(0, len(words))])
    chars = list(fen)
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(chars))
        chars[i] = rng.choice("pnbrqkPNBRQK12345678/ -wbKQkqa3e6x9")
    return "".join(chars)


def number(rng):
    return rng.choice(NUMBERS) if rng.random() < 0.5 else str(rng.randint(-5, 5000))


def console_line(rng):
    c = rng.random()
    if c < 0.3:
        return rand_move(rng)
    return rng.choice([
        "new", "display", "moves", "sort", "eval", "hashprobe", "history", "undo", "force",
        "flip", "verify", "help", "post", "nopost", "hard", "easy", "xboard" if rng.random() < 0.1 else "moves",
        "notation " + rng.choice(["0", "1", "2", "3", "-1", "x"]),
        "sd " + number(rng), "st " + number(rng), "omin " + number(rng),
        "level " + " ".join(number(rng) for _ in range(rng.randint(0, 4))),
        "setboard " + fen_fragment(rng), "perft " + rng.choice(["1", "2", "3", "0", "-1", "x"]),
        "divide " + rng.choice(["1", "2", "0", "99"]),
        "hash " + rng.choice(["trans", "qsearch", "eval", "pawn", "x"]) + " " +
        rng.choice(["1M", "64K", "0", "1", "999999999999G", "x", "16M"]),
        "evalparam " + " ".join(number(rng) for _ in range(rng.randint(0, 3))),
        "# comment", "", "   ", "\t", "x" * rng.randint(1, 600),
        "\"quoted arg", "go", "analyze", "exit", device_command(rng),
    ])


def xboard_line(rng):
    c = rng.random()
    if c < 0.3:
        return rng.choice(["", "usermove "]) + rand_move(rng)
    return rng.choice([
        "new", "force", "go", "?", "post", "nopost", "hard", "easy", "random", "computer",
        "accepted setboard", "rejected x", "rating 2000 1500", "ics -", "ics freechess.org",
        "time " + number(rng), "otim " + number(rng),
        "level " + " ".join(number(rng) for _ in range(rng.randint(0, 4))),
        "level 0 0:" + rng.choice(["01", "59", "99", "x"]) + " 0",
        "st " + number(rng), "sd " + number(rng), "setboard " + fen_fragment(rng),
        "undo", "remove", "result " + rng.choice(["1-0 {x}", "0-1", "1/2-1/2 {draw}", "*", ""]),
        "analyze", ".", "exit", "bk", "hint", "protover " + rng.choice(["2", "3", "99999999999"]),
        "ping " + number(rng), "x" * rng.randint(1, 1100), rng.choice(SHELL_ESCAPES),
    ])


def uci_line(rng):
    c = rng.random()
    moves = " ".join(rand_move(rng) if rng.random() < 0.3 else rng.choice(
        ["e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "e1g1", "d7d5", "e4d5"])
        for _ in range(rng.randint(0, 12)))
    if c < 0.25:
        return rng.choice(["position startpos", "position startpos moves " + moves,
                           "position fen " + fen_fragment(rng) + " moves " + moves,
                           "position fen " + fen_fragment(rng), "position", "position moves e2e4"])
    go_words = []
    for _ in range(rng.randint(0, 4)):
        w = rng.choice(["wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes",
                        "movetime", "infinite", "ponder", "searchmoves", "mate"])
        go_words.append(w)
        if w == "searchmoves":
            go_words.append(moves)
        elif w not in ("infinite", "ponder"):
            go_words.append(number(rng))
    return rng.choice([
        "isready", "ucinewgame", "stop", "ponderhit", "debug on", "setoption name Hash value 1",
        "go " + " ".join(go_words), "go depth " + str(rng.randint(1, 5)),
        "go movetime " + str(rng.randint(1, 300)), "go infinite", "go ponder",
        "go wtime " + number(rng) + " btime " + number(rng), "uci",
        "x" * rng.randint(1, 1100), "", rand_move(rng), rng.choice(SHELL_ESCAPES),
        "setoption name OwnBook value true", "setoption name BookFile value " + rng.choice(DEVICES),
    ])


class Engine:
    """A running program with its output collected by a reader thread."""

    def __init__(self, program, workdir):
        env = dict(os.environ)
        # Table sizes beyond the memory are refused by the engine when the
        # allocator returns null, as the C library's does; the sanitizer's
        # allocator would stop the program instead.
        env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:exitcode=86:allocator_may_return_null=1"
        env["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1:exitcode=87"
        self.proc = subprocess.Popen([program], cwd=workdir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.out = []
        self.err = []
        self.lock = threading.Condition()
        self.threads = [threading.Thread(target=self._read, args=(self.proc.stdout, self.out)),
                        threading.Thread(target=self._read, args=(self.proc.stderr, self.err))]
        for t in self.threads:
            t.daemon = True
            t.start()

    def _read(self, stream, into):
        for line in iter(stream.readline, b""):
            with self.lock:
                into.append(line.decode("utf-8", "replace"))
                self.lock.notify_all()

    def send(self, line, split_at=None, pause=0.0):
        """Writes the line; with split_at, in two writes with a pause
        between them, as a slow interface or a network may deliver it."""
        data = (line + "\n").encode()
        parts = [data] if split_at is None else [data[:split_at], data[split_at:]]
        try:
            for i, part in enumerate(parts):
                if i:
                    time.sleep(pause)
                self.proc.stdin.write(part)
                self.proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def wait_for(self, pattern, bound):
        regex = re.compile(pattern)
        deadline = time.time() + bound
        seen = 0
        with self.lock:
            while True:
                for line in self.out[seen:]:
                    if regex.search(line):
                        return True
                seen = len(self.out)
                left = deadline - time.time()
                if left <= 0 or self.proc.poll() is not None and seen == len(self.out):
                    return False
                self.lock.wait(min(left, 0.2))


def session_lines(rng, protocol):
    count = rng.randint(5, 60)
    lines = []
    if protocol == "xboard":
        lines += ["xboard", "protover 2"]
    elif protocol == "uci":
        lines += ["uci"]
    make = {"console": console_line, "xboard": xboard_line, "uci": uci_line}[protocol]
    for _ in range(count):
        line = make(rng)
        # Searches on the console and under xboard get a bound first, so
        # that a session stays short; the extreme values are still sent to
        # the commands, only not left in force for a search.
        if protocol in SANE_BOUND and line in ("go", "analyze") and rng.random() < 0.9:
            lines.append(rng.choice(SANE_BOUND[protocol]))
        lines.append(line)
    return lines


def checkpoint(engine, protocol, k, bound):
    """Asks for an answer that is due at once; False when none comes."""
    if protocol == "xboard":
        # "force" ends a search or a ponder search at once; the pong is then
        # due at the next pass of the main loop.
        engine.send("force")
        engine.send("ping %d" % k)
        # The console prompt printed before "xboard" arrived may lead the line.
        return engine.wait_for(r"(^|\s)pong %d\b" % k, bound)
    if protocol == "uci":
        engine.send("isready")
        return engine.wait_for(r"^readyok", bound)
    return True


def run_session(program, protocol, seed, bound):
    rng = random.Random(seed)
    lines = session_lines(rng, protocol)
    problems = []
    sent = []
    with tempfile.TemporaryDirectory(prefix="kova-stream-") as workdir:
        engine = Engine(program, workdir)
        k = 1000
        analysing = False  # xboard's analysis set has no ping
        for line in lines:
            sent.append(line)
            split = None
            if line and rng.random() < 0.1:
                split = rng.randint(0, len(line))
                sent[-1] += "  <sent in two parts at %d>" % split
            if not engine.send(line, split, rng.choice([0.01, 0.05, 0.3])):
                break
            if line == "analyze":
                analysing = True
            elif line == "exit":
                analysing = False
            if rng.random() < 0.2:
                time.sleep(rng.choice([0.01, 0.05, 0.2]))
            if rng.random() < 0.15 and engine.proc.poll() is None and not analysing:
                k += 1
                if not checkpoint(engine, protocol, k, bound):
                    problems.append("no answer to the checkpoint after line %d" % len(sent))
                    break
                sent.append("<checkpoint %d>" % k)
        if engine.proc.poll() is None:
            if protocol == "console":
                # Leave analysis first: its "exit" only ends the analysis.
                engine.send("exit")
                engine.send("exit")
            else:
                engine.send("quit")
                engine.send("exit")
            try:
                engine.proc.stdin.close()
            except OSError:
                pass
        try:
            status = engine.proc.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            problems.append("did not end within %d s after quit and the end of input" % bound)
            engine.proc.kill()
            status = engine.proc.wait()
        for t in engine.threads:
            t.join(5)
        err = "".join(engine.err)
        if protocol != "console" and os.path.exists(os.path.join(workdir, SHELL_MARK)):
            problems.append("a shell escape ran under %s" % protocol)
        if re.search(r"AddressSanitizer|LeakSanitizer|runtime error|UndefinedBehaviorSanitizer", err):
            problems.append("sanitizer report")
        expected = {0}
        # A protover below 2 ends the program with status 1 by design.
        if any(re.match(r"^protover\s+(-?\d+)", l) and int(re.match(r"^protover\s+(-?\d+)", l).group(1)) < 2
               for l in sent):
            expected.add(1)
        if status not in expected and not any("did not end" in p for p in problems):
            problems.append("exit status %d" % status)
    return problems, sent, err, "".join(engine.out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-n", type=int, default=200, help="sessions per program")
    ap.add_argument("-s", type=int, default=1, help="first seed")
    ap.add_argument("-j", type=int, default=4, help="sessions at a time")
    ap.add_argument("-t", type=float, default=20, help="bound for an answer, in seconds")
    ap.add_argument("-o", default="stream-fuzz-out", help="where failing sessions go")
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    os.makedirs(args.o, exist_ok=True)
    jobs = []
    for program in args.programs:
        for i in range(args.n):
            seed = args.s + i
            protocol = ("console", "xboard", "uci")[seed % 3]
            jobs.append((os.path.abspath(program), protocol, seed))
    clean = 0
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        futures = {pool.submit(run_session, p, proto, seed, args.t): (p, proto, seed)
                   for p, proto, seed in jobs}
        for future in concurrent.futures.as_completed(futures):
            program, protocol, seed = futures[future]
            problems, sent, err, out = future.result()
            if not problems:
                clean += 1
                continue
            failures += 1
            name = "%s-%s-%d" % (os.path.basename(program), protocol, seed)
            with open(os.path.join(args.o, name + ".txt"), "w") as f:
                f.write("program: %s\nprotocol: %s\nseed: %d\nproblems: %s\n\n--- sent\n%s\n--- stderr\n%s\n--- stdout (last 4000)\n%s\n"
                        % (program, protocol, seed, "; ".join(problems), "\n".join(sent), err, out[-4000:]))
            print("FAIL %s: %s" % (name, "; ".join(problems)), flush=True)
    print("%d sessions, %d clean, %d failed" % (len(jobs), clean, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
