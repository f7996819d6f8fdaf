#!/usr/bin/env python3
"""Parallel-search speedup of the multi-process kova.

Searches each position to a fixed depth with 1, 2, 3 and 4 processes ("mp")
and reports, per process count, the time to depth, the node count and the
node rate against one process: median and geometric mean over the
positions, plus the search overhead (extra nodes) and the idle share.

usage: smp-speedup.py [--engine build/kova] [--depth-offset N] [--processes 1,2,3,4]
                      [--positions N] [--bench] [--repeat N] [--command CMD] [--each]
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smp_positions import BENCH_POSITIONS, GAME_POSITIONS as POSITIONS  # noqa: E402


class Engine:
    """One engine with a given process count, kept open for every search."""

    def __init__(self, engine, processes, setup=()):
        self.processes = processes
        self.workdir = tempfile.mkdtemp(prefix="kova_speedup_")
        self.proc = subprocess.Popen(
            [os.path.abspath(engine)], cwd=self.workdir, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        for command in ["mp %d" % processes, "easy", "notation coord", "post"] + list(setup):
            self.send(command)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, pattern):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("engine ended early")
            m = re.search(pattern, line)
            if m:
                return m

    def search(self, fen, depth):
        """Searches one position from an empty table; (time ms, nodes, idle ms)."""
        self.send("new")
        self.send("easy")
        self.send("setboard " + fen)
        self.send("sd %d" % depth)
        self.send("go")
        m = self.read_until(r"^search: nodes=(\d+) .* time=(\S+) ")
        nodes = int(m.group(1))
        ms = int(round(seconds(m.group(2)) * 1000))
        idle = 0
        if self.processes > 1:
            m = self.read_until(r"^smp: .*idle=(\S+) ")
            idle = int(round(seconds(m.group(1)) * 1000))
        return (max(ms, 1), nodes, idle)

    def close(self):
        try:
            self.send("exit")
            self.proc.wait(timeout=30)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            subprocess.run(["rm", "-rf", self.workdir])


def seconds(text):
    """The engine's time text (s.fff, m:ss.fff, ...) in seconds."""
    total = 0.0
    for part in text.split(":"):
        total = total * 60 + float(part)
    return total


def run_all(engine, counts, positions, depth_offset, setup, repeat):
    """Every position with every process count in turn, so that a change in
    the machine's load falls on all counts alike; with repeat > 1 the median
    time of the repeats. Returns {count: [(time ms, nodes, idle ms)]}."""
    engines = {n: Engine(engine, n, setup) for n in counts}
    runs = {n: [] for n in counts}
    try:
        for fen, depth in positions:
            tries = {n: [] for n in counts}
            for _ in range(repeat):
                for n in counts:
                    tries[n].append(engines[n].search(fen, max(1, depth + depth_offset)))
            for n in counts:
                runs[n].append(sorted(tries[n])[len(tries[n]) // 2])
    finally:
        for e in engines.values():
            e.close()
    return runs


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="build/kova")
    parser.add_argument("--depth-offset", type=int, default=0)
    parser.add_argument("--processes", default="1,2,3,4")
    parser.add_argument("--positions", type=int, default=len(POSITIONS))
    parser.add_argument("--bench", action="store_true",
                        help="the search benchmark's positions instead")
    parser.add_argument("--command", action="append", default=[],
                        help="a command sent at start, e.g. 'hash trans 64M' (repeatable)")
    parser.add_argument("--repeat", type=int, default=1,
                        help="search each position this often, taking the median time")
    parser.add_argument("--each", action="store_true", help="print every position's figures")
    args = parser.parse_args()
    counts = [int(c) for c in args.processes.split(",")]
    positions = (BENCH_POSITIONS if args.bench else POSITIONS)[: args.positions]
    print("cores: %d, positions: %d" % (os.cpu_count(), len(positions)))
    start = time.time()
    runs = run_all(args.engine, counts, positions, args.depth_offset, args.command, args.repeat)
    for n in counts:
        total = sum(r[0] for r in runs[n]) / 1000.0
        print("mp %d: total search time %.1f s" % (n, total))
    print("(%.0f s wall)" % (time.time() - start))
    base = runs[counts[0]]
    if args.each:
        print()
        for i, (fen, depth) in enumerate(positions):
            print("%-70s %2d" % (fen, depth + args.depth_offset) + "".join(
                "  mp%d %7.2fs %9d" % (n, runs[n][i][0] / 1000.0, runs[n][i][1]) for n in counts))
    print()
    print("%-3s %10s %10s %10s %10s %10s %10s %8s" % (
        "mp", "speedup", "(geomean)", "nps", "(geomean)", "nodes", "(geomean)", "idle"))
    for n in counts:
        speed = [b[0] / r[0] for b, r in zip(base, runs[n])]
        rate = [(r[1] / r[0]) / (b[1] / b[0]) for b, r in zip(base, runs[n])]
        extra = [r[1] / b[1] for b, r in zip(base, runs[n])]
        idle = sum(r[2] for r in runs[n]) / max(1, sum(r[0] for r in runs[n]) * n)
        print("%-3d %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %7.1f%%" % (
            n, statistics.median(speed), geomean(speed), statistics.median(rate), geomean(rate),
            statistics.median(extra), geomean(extra), 100 * idle))
    print()
    print("speedup: time to depth with 1 process / with n; nps: node rate against 1 process;")
    print("nodes: nodes to depth against 1 process (search overhead); idle: idle share of the")
    print("processes' time.")


if __name__ == "__main__":
    main()
