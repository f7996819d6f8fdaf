#!/usr/bin/env python3
"""Many parallel searches in a row: does every one of them end?

Searches the benchmark's positions and positions from played games to a
fixed depth with 2, 3 and 4 processes, round after round, part of the rounds
beside a CPU hog (one `yes` per core), and counts the searches that ended
and those that did not end within the bound. A search that does not end is
a fault: the engine is killed, the search is reported with its position and
process count, and the run goes on with a fresh engine.

usage: smp-stress.py [--engine build/kova] [--rounds 3] [--depth-offset -2]
                     [--bound 120] [--processes 2,3,4] [--no-hog]
"""
import argparse
import os
import re
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smp_positions import BENCH_POSITIONS, GAME_POSITIONS  # noqa: E402


class Engine:
    def __init__(self, program, processes):
        self.workdir = tempfile.mkdtemp(prefix="kova_stress_")
        self.proc = subprocess.Popen(
            [os.path.abspath(program)], cwd=self.workdir, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buffer = b""
        for command in ("mp %d" % processes, "easy", "notation coord", "post"):
            self.send(command)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def wait_for(self, pattern, seconds):
        """The first output line matching pattern, or None after seconds."""
        deadline = time.time() + seconds
        regex = re.compile(pattern)
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace")
                if regex.search(text):
                    return text
            left = deadline - time.time()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    return None
                self.buffer += chunk

    def close(self):
        try:
            self.send("exit")
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        subprocess.run(["rm", "-rf", self.workdir])


def start_hog():
    return [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(os.cpu_count())]


def stop_hog(hog):
    for p in hog:
        p.kill()
        p.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="build/kova")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--depth-offset", type=int, default=-2)
    parser.add_argument("--bound", type=float, default=120.0,
                        help="seconds a search may take before it counts as not ended")
    parser.add_argument("--processes", default="2,3,4")
    parser.add_argument("--no-hog", action="store_true", help="never run beside a CPU hog")
    args = parser.parse_args()
    counts = [int(c) for c in args.processes.split(",")]
    positions = BENCH_POSITIONS + GAME_POSITIONS
    ran = ended = 0
    failures = []
    start = time.time()
    for round_number in range(args.rounds):
        # Every other round runs beside a hog on every core.
        hog = start_hog() if (round_number % 2 == 1 and not args.no_hog) else []
        try:
            for n in counts:
                engine = Engine(args.engine, n)
                for fen, depth in positions:
                    ran += 1
                    engine.send("new")
                    engine.send("easy")
                    engine.send("setboard " + fen)
                    engine.send("sd %d" % max(1, depth + args.depth_offset))
                    engine.send("go")
                    if engine.wait_for(r"^search: nodes=", args.bound):
                        ended += 1
                        continue
                    failures.append((n, fen, depth + args.depth_offset, bool(hog)))
                    print("did not end: mp %d, depth %d%s: %s" % (
                        n, depth + args.depth_offset, ", beside a hog" if hog else "", fen))
                    sys.stdout.flush()
                    engine.close()
                    engine = Engine(args.engine, n)
                engine.close()
        finally:
            stop_hog(hog)
        print("round %d: %d searches ran, %d ended (%.0f s)" % (
            round_number + 1, ran, ended, time.time() - start))
        sys.stdout.flush()
    print("smp-stress: %d searches ran, %d ended, %d did not end" % (ran, ended, ran - ended))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
