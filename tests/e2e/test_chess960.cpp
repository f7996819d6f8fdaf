// Chess960 sessions in each protocol: UCI with UCI_Chess960 (castles as
// the king taking its rook), xboard's variant fischerandom (castles as O-O
// both ways), and the console's variant command with perft and the move
// list. The mate positions make the castle the engine's only good answer.
#include <gtest/gtest.h>

#include <string>

#include "run.h"

namespace {

struct Chess960Sessions : ProgramTest {};

size_t npos = std::string::npos;

// White mates at once by castling: the rook lands on f1 and the f-file is
// open to the black king, which its own rooks and pawns wall in.
const char *mate_by_castling = "4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1";

TEST_P(Chess960Sessions, UciCastlesAsTheKingTakingItsRook) {
  RunResult r = run({{"uci", 0},
                     {"setoption name UCI_Chess960 value true", 0},
                     {std::string("position fen ") + mate_by_castling, 0},
                     {"go depth 3", 0},
                     // The standard position: the king's two-file castle is
                     // written as the king taking the rook in this mode.
                     {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", 0, "bestmove "},
                     {"go searchmoves e1h1 depth 2", 0},
                     {"setoption name UCI_Chess960 value false", 0, "bestmove e1h1"},
                     {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", 0},
                     {"go searchmoves e1g1 depth 2", 0},
                     {"quit", 0, "bestmove e1g1"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("option name UCI_Chess960 type check default false\n"), npos) << r.out;
  EXPECT_NE(r.out.find("bestmove f1h1"), npos) << r.out;
  EXPECT_NE(r.out.find("bestmove e1h1"), npos) << r.out;
  EXPECT_NE(r.out.find("bestmove e1g1"), npos) << r.out;
  EXPECT_EQ(r.out.find("info string"), npos) << r.out;
}

TEST_P(Chess960Sessions, XboardFischerandomCastlesAsOO) {
  RunResult r = run({{"xboard", 0},
                     {"protover 2", 0},
                     {"new", 0, "feature done=1"},
                     {"variant fischerandom", 0},
                     {std::string("setboard ") + mate_by_castling, 0},
                     {"go", 0},
                     // Castles read both ways, in a position whose king and
                     // rooks exchange squares and walk past each other.
                     {"new", 0, "move "},
                     {"variant fischerandom", 0},
                     {"setboard 2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1", 0},
                     {"force", 0},
                     {"O-O-O", 0},
                     {"O-O", 0},
                     {"ping 1", 0},
                     {"variant chess", 0, "pong 1"},
                     {"quit", 0}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("feature variants=\"normal,fischerandom\"\n"), npos) << r.out;
  EXPECT_NE(r.out.find("move O-O#\n"), npos) << r.out;
  EXPECT_EQ(r.out.find("Illegal"), npos) << r.out;
  EXPECT_NE(r.out.find("Error (unsupported variant): chess\n"), npos) << r.out;
}

TEST_P(Chess960Sessions, ConsoleVariantPerftAndMoves) {
  RunResult r = run(lines({
      "variant fischerandom",
      "setboard bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
      "perft 3",
      "setboard bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      "perft 3",
      "setboard 4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1",
      "moves",
      "O-O",
      "moves",
      "variant normal",
      "variant",
      "variant shatranj",
      "quit",
  }));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(occurrences(r.out, "moves=12189 "), 2) << r.out;
  EXPECT_NE(r.out.find(" O-O# "), npos) << r.out;
  EXPECT_NE(r.out.find("0 moves: \n"), npos) << r.out;  // mated
  EXPECT_NE(r.out.find("Usage: variant normal|fischerandom\n"), npos) << r.out;
  EXPECT_NE(r.out.find("Unknown variant: shatranj."), npos) << r.out;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(AllPrograms, Chess960Sessions, KOVA_PROGRAMS, program_label);
