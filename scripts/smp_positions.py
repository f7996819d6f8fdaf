"""Positions of the parallel-search scripts: (FEN, depth in plies)."""

# The search benchmark's positions at the benchmark's depths.
BENCH_POSITIONS = [
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 13),
    ("2Q2bk1/5pp1/p3p2p/q1p1P2P/1pP5/1P2B1P1/P4PK1/8 w - -", 16),
    ("r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq -", 12),
    ("rnbqk2r/pp2ppbp/3p1np1/8/3NP3/2N5/PPP1BPPP/R1BQK2R w KQkq -", 11),
    ("4q1kr/p6p/1prQPppB/4n3/4P3/2P5/PP2B2P/R5K1 w - -", 13),
    ("k2N4/1qpK1p2/1p6/1P4p1/1P4P1/8/8/8 w - -", 26),
    ("5k2/1p4pP/p7/1p1p4/8/2r3K1/6PP/8 w - -", 14),
]

# (FEN, depth in plies): the benchmark's middlegame positions and positions
# from played games, each taking about a second with one process.
GAME_POSITIONS = [
    ("r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq -", 12),
    ("rnbqk2r/pp2ppbp/3p1np1/8/3NP3/2N5/PPP1BPPP/R1BQK2R w KQkq -", 11),
    ("4q1kr/p6p/1prQPppB/4n3/4P3/2P5/PP2B2P/R5K1 w - -", 12),
    ("2Q2bk1/5pp1/p3p2p/q1p1P2P/1pP5/1P2B1P1/P4PK1/8 w - -", 14),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 10),
    ("r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - -", 12),
    ("r1bq1rk1/pp1nbppp/2p1pn2/3p2B1/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ -", 11),
    ("r2q1rk1/pp2ppbp/2np1np1/8/3NP1b1/2N1BP2/PPPQ2PP/R3KB1R w KQ -", 11),
    ("r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/2KR3R w - -", 11),
    ("r2qr1k1/1p1nbppp/p1pp1n2/4p3/2P1P3/1PN2N1P/PB1PQPP1/R4RK1 w - -", 11),
    ("r1bqr1k1/pp1nbppp/2p2n2/3p2B1/3P4/2NBP3/PPQ1NPPP/R3K2R w KQ -", 11),
    ("2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - -", 11),
    ("r1b1k2r/ppq1bppp/2nppn2/8/3NP3/2N1B3/PPPQBPPP/R3K2R w KQkq -", 11),
    ("rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP2BPPP/R1BQK2R b KQ -", 12),
    ("r3r1k1/pp3pbp/1qp3p1/2B5/2BP2b1/Q1n2N2/P4PPP/3R1K1R w - -", 11),
    ("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - -", 12),
    ("r2q1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P1BPN2/PB1N1PPP/R2Q1RK1 w - -", 11),
    ("2kr3r/pppq1ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPPBBPPP/R2QK2R w KQ -", 11),
    ("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", 10),
    ("rn1qkb1r/pp2pppp/2p2n2/5b2/P1pP4/2N2N2/1P2PPPP/R1BQKB1R w KQkq -", 11),
    ("r2qkb1r/pp1n1ppp/2p1pn2/3p1b2/2PP4/1QN1PN2/PP3PPP/R1B1KB1R w KQkq -", 11),
    ("3r1rk1/p4ppp/1qp1bn2/2b1p3/4P3/1BN2Q1P/PPP2PP1/R1B2RK1 w - -", 11),
    ("r1r3k1/1p1qbppp/p1n1pn2/3p4/3P4/P1NBPN2/1PQ2PPP/2R2RK1 w - -", 11),
    ("5rk1/pp2qppp/2n1p3/2bp4/8/2P1PN2/PPQ2PPP/3R1RK1 w - -", 12),
]
