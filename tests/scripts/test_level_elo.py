#!/usr/bin/env python3
"""scripts/level-elo.py: performance ratings worked by hand, and a table
made from match directories."""
import contextlib
import importlib.util
import io
import math
import os
import sys
import tempfile
import unittest

_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "level-elo.py")
_spec = importlib.util.spec_from_file_location("level_elo", _path)
level_elo = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(level_elo)


def game(white, black, result):
    return '[Event "x"]\n[White "%s"]\n[Black "%s"]\n[Result "%s"]\n\n1. e4 %s\n\n' % (
        white, black, result, result)


class Performance(unittest.TestCase):
    def test_by_hand(self):
        # 3 points of 4 against one rating is 400 log10(3) above it; half
        # the points against a pair placed symmetrically is their middle.
        self.assertAlmostEqual(level_elo.performance(3, [2000] * 4), 2000 + 400 * math.log10(3),
                               places=6)
        self.assertAlmostEqual(level_elo.performance(2, [1900, 1900, 2100, 2100]), 2000, places=6)
        # All or nothing has no point estimate.
        self.assertIsNone(level_elo.performance(0, [2000] * 4))
        self.assertIsNone(level_elo.performance(4, [2000] * 4))


class Table(unittest.TestCase):
    def test_games_pooled_and_the_ladder_checked(self):
        with tempfile.TemporaryDirectory() as d:
            def write(level, opponent, pgn, job=None):
                sub = os.path.join(d, "%s-%s" % (level, opponent))
                if job:
                    sub = os.path.join(sub, job)
                os.makedirs(sub, exist_ok=True)
                with open(os.path.join(sub, "games.pgn"), "w") as f:
                    f.write(pgn)
            # 1600 against Sjeng: a win as White, a draw, a loss as Black:
            # 1.5 of 3. The match still running counts by its job's games.
            write(1600, "sjeng", game("Kova", "Sjeng", "1-0") + game("Sjeng", "Kova", "1/2-1/2"))
            write(1600, "hoichess", game("HoiChess", "Kova", "1-0"), job="job1")
            # 1800 scores lower against Sjeng than 1600 did.
            write(1800, "sjeng", game("Kova", "Sjeng", "0-1") + game("Sjeng", "Kova", "1-0"))
            write(1800, "other", game("Kova", "Other", "1-0"))  # not anchored: ignored
            out = io.StringIO()
            sys.argv = ["level-elo.py", "--anchor", "sjeng=2000", d]
            with contextlib.redirect_stdout(out):
                level_elo.main()
            text = out.getvalue()
            expected = level_elo.performance(1.5, [2000, 2000, 1900])
            self.assertIn("| 1600 | 3 | - | 0/1 | 1.5/2 | - | 50.0%% | %d (" % round(expected), text)
            self.assertIn("| 1800 | 2 | - | - | 0/2 | - | 0.0% | below ", text)
            self.assertIn("Sjeng (2000)", text)
            self.assertIn("Sjeng: 1600 75.0%, 1800 0.0%: A HIGHER LEVEL SCORES LOWER", text)
            self.assertIn("HoiChess: 1600 0.0%: the ladder holds", text)


if __name__ == "__main__":
    unittest.main()
