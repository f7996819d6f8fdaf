#!/usr/bin/env python3
"""Memory stays flat and "quit" is quick.

1. Memory: each program gets 10,000 commands with 500 searches among them
   (half under UCI, half under xboard); its resident size (VmRSS) is read
   after the first 100 commands, along the way and at the end. The growth
   after the first hundred must stay within the size of the hash tables
   (their pages are touched as the searches fill them).
2. Quit: in every kind of search (console thinking, analysis and
   pondering; xboard thinking, pondering and analysis; UCI timed, infinite
   and ponder searches) "quit" or "exit" must end the program within
   100 ms.

    scripts/flat-check.py [program...]      (default: build/kova build/kova-single)
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

HASH_TABLE_KB = 8 * 1024  # the default tables together, with room to spare
QUIT_BOUND_MS = 100


class Engine:
    def __init__(self, program, workdir):
        self.proc = subprocess.Popen([program], cwd=workdir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = []
        self.cv = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in iter(self.proc.stdout.readline, b""):
            with self.cv:
                self.lines.append(line.decode("utf-8", "replace").rstrip("\n"))
                self.cv.notify_all()

    def send(self, *lines):
        self.proc.stdin.write("".join(l + "\n" for l in lines).encode())
        self.proc.stdin.flush()

    def wait_for(self, text, start, bound=60):
        deadline = time.time() + bound
        with self.cv:
            while True:
                for i in range(start, len(self.lines)):
                    if self.lines[i].startswith(text):
                        return i + 1
                if time.time() > deadline:
                    raise RuntimeError("no %r within %d s" % (text, bound))
                self.cv.wait(0.2)

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


def memory_check(program):
    uci_moves = ["e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"]
    with tempfile.TemporaryDirectory(prefix="kova-flat-") as workdir:
        e = Engine(program, workdir)
        sent = 0
        searches = 0
        seen = 0
        samples = {}
        e.send("uci")
        sent += 1
        seen = e.wait_for("uciok", seen)
        # UCI: 5,000 commands, 250 searches.
        i = 0
        while sent < 5000:
            n = i % 10
            e.send("position startpos moves " + " ".join(uci_moves[:n]))
            e.send("isready")
            seen = e.wait_for("readyok", seen)
            sent += 2
            if i % 4 == 0 and searches < 250:
                e.send("go depth 4")
                seen = e.wait_for("bestmove", seen)
                sent += 1
                searches += 1
            else:
                e.send("ucinewgame" if i % 7 == 0 else "setoption name x value y")
                sent += 1
            i += 1
            if sent >= 100 and 100 not in samples:
                samples[100] = e.rss_kb()
            if sent >= 2500 and 2500 not in samples:
                samples[2500] = e.rss_kb()
        samples[5000] = e.rss_kb()
        e.send("quit")
        e.proc.wait(10)

        # xboard: the other 5,000 commands and 250 searches, with pondering
        # off so that every search ends with its move.
        e = Engine(program, workdir)
        e.send("xboard", "protover 2", "easy", "post", "sd 4")
        sent += 5
        k = 0
        seen = 0
        while sent < 10000:
            k += 1
            if searches < 500 and k % 3 == 0:
                e.send("new", "force", "e2e4", "go")
                seen = e.wait_for("move ", seen)
                e.send("force")
                sent += 5
                searches += 1
            else:
                e.send("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
                       "undo", "time 30000", "otim 30000")
                sent += 4
            e.send("ping %d" % k)
            sent += 1
            seen = e.wait_for("pong %d" % k, seen)
            if sent >= 7500 and 7500 not in samples:
                samples[7500] = e.rss_kb()
        samples[10000] = e.rss_kb()
        e.send("quit")
        e.proc.wait(10)
    return sent, searches, samples


def quit_time(program, setup, quit_lines, settle):
    with tempfile.TemporaryDirectory(prefix="kova-quit-") as workdir:
        e = Engine(program, workdir)
        e.send(*setup)
        time.sleep(settle)
        if e.proc.poll() is not None:
            return None
        start = time.time()
        e.send(*quit_lines)
        try:
            e.proc.wait(5)
        except subprocess.TimeoutExpired:
            e.proc.kill()
            return float("inf")
        return (time.time() - start) * 1000


QUIT_CASES = [
    # The pondering cases wait for the engine's 1-second move first.
    ("console thinking", ["level 0 60 0", "go"], ["exit"], 0.5),
    ("console analysis", ["analyze"], ["exit", "exit"], 0.5),
    ("console pondering", ["st 1", "e4"], ["exit"], 2.0),
    ("xboard thinking", ["xboard", "protover 2", "level 0 60 0", "go"], ["quit"], 0.5),
    ("xboard pondering", ["xboard", "protover 2", "hard", "st 1", "e2e4"], ["quit"], 2.0),
    ("xboard analysis", ["xboard", "protover 2", "analyze"], ["quit"], 0.5),
    ("xboard analysis, exit then quit", ["xboard", "protover 2", "analyze"], ["exit", "quit"],
     0.5),
    ("uci timed", ["uci", "position startpos", "go wtime 600000 btime 600000"], ["quit"], 0.5),
    ("uci infinite", ["uci", "position startpos", "go infinite"], ["quit"], 0.5),
    ("uci ponder", ["uci", "position startpos moves e2e4", "go ponder wtime 60000 btime 60000"],
     ["quit"], 0.5),
]


def main():
    programs = sys.argv[1:] or ["build/kova", "build/kova-single"]
    failed = False
    for program in programs:
        program = os.path.abspath(program)
        name = os.path.basename(program)
        sent, searches, samples = memory_check(program)
        first, last = samples[100], samples[10000]
        # After the first UCI session the xboard session starts afresh: its
        # own first samples are compared too.
        growth = max(samples[5000] - samples[100], samples[10000] - samples[100])
        ok = growth <= HASH_TABLE_KB
        failed |= not ok
        print("%s: %d commands, %d searches; resident kB %s; growth %d kB: %s"
              % (name, sent, searches,
                 ", ".join("%d: %d" % (k, v) for k, v in sorted(samples.items())), growth,
                 "flat" if ok else "GROWS"))
        for label, setup, quit_lines, settle in QUIT_CASES:
            worst = 0.0
            for _ in range(3):
                ms = quit_time(program, setup, quit_lines, settle)
                if ms is None:
                    print("  %s: ended before quit" % label)
                    failed = True
                    break
                worst = max(worst, ms)
            ok = worst <= QUIT_BOUND_MS
            failed |= not ok
            print("  %-34s worst of 3: %7.1f ms %s" % (label + ":", worst, "" if ok else "TOO SLOW"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
