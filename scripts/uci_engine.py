"""A UCI engine driven over a pipe (Stockfish or Kova for the tuning
scripts): one thread, 16 MB of hash, lines sent and answers read up to a
given word."""
import shutil
import subprocess


def stockfish_path():
    return shutil.which("stockfish") or "/usr/games/stockfish"


class UciEngine:
    def __init__(self, path, cwd=None):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1, cwd=cwd)
        self.path = path
        self.send("uci")
        self.greeting = self.wait("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")

    def send(self, line):
        self.proc.stdin.write(line + "\n")

    def wait(self, word):
        """The lines up to and with the first that starts with word."""
        lines = []
        for line in self.proc.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith(word):
                return lines
        raise SystemExit("%s ended" % self.path)
