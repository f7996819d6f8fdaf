#!/usr/bin/env python3
"""The arithmetic of scripts/sprt.py against cases worked by hand."""
import importlib.util
import math
import os
import tempfile
import unittest

_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "sprt.py")
_spec = importlib.util.spec_from_file_location("sprt", _path)
sprt = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(sprt)


class Scales(unittest.TestCase):
    def test_elo_and_score(self):
        # A 3:1 score is 400 log10(3) Elo; equal scores are 0; the two
        # functions undo each other.
        self.assertAlmostEqual(sprt.elo_of(0.75), 400 * math.log10(3), places=9)
        self.assertAlmostEqual(sprt.elo_of(0.5), 0.0, places=12)
        self.assertAlmostEqual(sprt.expected_score(0), 0.5)
        for elo in (-300, -5, 0, 10, 191):
            self.assertAlmostEqual(sprt.elo_of(sprt.expected_score(elo)), elo, places=6)

    def test_bounds(self):
        lower, upper = sprt.llr_bounds(0.05, 0.05)
        self.assertAlmostEqual(lower, math.log(0.05 / 0.95))
        self.assertAlmostEqual(upper, -lower)
        self.assertAlmostEqual(upper, 2.944439, places=5)


class Likelihood(unittest.TestCase):
    def test_two_outcomes(self):
        # With only wins and losses the distribution of mean s is fixed
        # (a win with probability s), so the LLR is the binomial one:
        # W log(s1/s0) + L log((1-s1)/(1-s0)).
        w, l = 60, 40
        s0, s1 = sprt.expected_score(0), sprt.expected_score(10)
        by_hand = w * math.log(s1 / s0) + l * math.log((1 - s1) / (1 - s0))
        self.assertAlmostEqual(sprt.llr([l, w], [0.0, 1.0], 0, 10), by_hand, places=9)

    def test_fit_has_the_wanted_mean(self):
        freqs = [0.1, 0.2, 0.4, 0.2, 0.1]
        for s in (0.45, 0.5, 0.53):
            p = sprt.constrained_mle(freqs, sprt.PENTANOMIAL_SCORES, s)
            self.assertAlmostEqual(sum(p), 1.0, places=9)
            self.assertAlmostEqual(sum(a * x for a, x in zip(p, sprt.PENTANOMIAL_SCORES)), s,
                                   places=9)
        # The observed distribution itself when it already has that mean.
        p = sprt.constrained_mle(freqs, sprt.PENTANOMIAL_SCORES, 0.5)
        for a, b in zip(p, freqs):
            self.assertAlmostEqual(a, b, places=9)

    def test_sign_and_symmetry(self):
        # Equal results favour neither 0 nor +5 much but lean to 0; a
        # mirrored record gives the mirrored LLR of the mirrored test.
        even = [10, 30, 50, 30, 10]
        self.assertLess(sprt.llr(even, sprt.PENTANOMIAL_SCORES, 0, 5), 0)
        good = [5, 20, 50, 40, 15]
        v = sprt.llr(good, sprt.PENTANOMIAL_SCORES, 0, 5)
        self.assertGreater(v, 0)
        self.assertAlmostEqual(sprt.llr(good[::-1], sprt.PENTANOMIAL_SCORES, 0, -5), v,
                               places=9)

    def test_large_sample_matches_normal_approximation(self):
        counts = [400, 2600, 6000, 3000, 500]
        exact = sprt.llr(counts, sprt.PENTANOMIAL_SCORES, 0, 5)
        approx = sprt.llr_normal(counts, sprt.PENTANOMIAL_SCORES, 0, 5)
        self.assertAlmostEqual(exact, approx, delta=0.02 * abs(approx))

    def test_interval(self):
        # 3 wins, 1 loss as single games: mean 0.75, variance 3/16, so the
        # standard error of the mean is sqrt(3/64).
        elo, lo, hi = sprt.elo_interval([1, 0, 3], sprt.TRINOMIAL_SCORES)
        se = math.sqrt(3 / 64)
        self.assertAlmostEqual(elo, sprt.elo_of(0.75))
        self.assertAlmostEqual(lo, sprt.elo_of(0.75 - 1.96 * se))
        self.assertAlmostEqual(hi, sprt.elo_of(0.75 + 1.96 * se))


class Counting(unittest.TestCase):
    def test_pairs(self):
        pairs = [(1, 0), (1, 1), (0.5, 0), (0.5, 1), (0, 0), (0.5, 0.5)]
        self.assertEqual(sprt.pentanomial(pairs), [1, 1, 2, 1, 1])
        self.assertEqual(sprt.trinomial(pairs), [4, 4, 4])

    def test_decision_and_report(self):
        t = sprt.Sprt(0, 5, 0.05, 0.05)
        self.assertIsNone(t.decision())
        # Every pair won 1.5-0.5: the LLR grows by about 0.014 a pair.
        for _ in range(300):
            t.add(1, 0.5)
        self.assertEqual(t.decision(), "H1")
        self.assertEqual(t.wdl(), (300, 300, 0))
        self.assertIn("W-D-L 300-300-0", t.report())
        t = sprt.Sprt(0, 5, 0.05, 0.05)
        for _ in range(300):
            t.add(0, 0.5)
        self.assertEqual(t.decision(), "H0")

    def test_colours_and_records(self):
        # The candidate is White in odd games of a batch.
        self.assertEqual(sprt.candidate_score(1, "1-0"), 1.0)
        self.assertEqual(sprt.candidate_score(2, "1-0"), 0.0)
        self.assertEqual(sprt.candidate_score(2, "0-1"), 1.0)
        self.assertEqual(sprt.candidate_score(3, "1/2-1/2"), 0.5)
        record = ('[Event "a"]\n[Result "1-0"]\n\n1. e4 e5 {White mates} 1-0\n\n'
                  '[Event "b"]\n[Result "1/2-1/2"]\n\n1. d4 {Draw agreed} 1/2-1/2\n\n'
                  '[Event "c"]\n[Result "*"]\n\n1. c4 *\n')
        with tempfile.NamedTemporaryFile("w", suffix=".pgn", delete=False) as f:
            f.write(record)
        try:
            self.assertEqual(sprt.finished_games(f.name),
                             [("1-0", "White mates"), ("1/2-1/2", "Draw agreed")])
        finally:
            os.unlink(f.name)
        self.assertEqual(sprt.parse_cores("3-5,9"), [3, 4, 5, 9])

    def test_resume_counts_whole_pairs(self):
        game = '[Event "g"]\n[Result "%s"]\n\n1. e4 {end} %s\n\n'
        with tempfile.TemporaryDirectory() as d:
            # Batch 2 was cut short after three games; batch 7 after one.
            for number, results in ((2, ["1-0", "1-0", "0-1"]), (7, ["1/2-1/2"])):
                os.makedirs(os.path.join(d, "batch%04d" % number))
                with open(os.path.join(d, "batch%04d" % number, "games.pgn"), "w") as f:
                    f.write("".join(game % (r, r) for r in results))
            os.makedirs(os.path.join(d, "other"))
            self.assertEqual(sprt.earlier_pairs(d), (7, [(1.0, 0.0)]))


if __name__ == "__main__":
    unittest.main()
