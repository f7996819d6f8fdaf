// make_move and unmake_move: exact restoration, incremental keys, the
// castle, en-passant and counter updates, refusals and the history bound.
#include <cstddef>
#include <vector>

#include "helpers.h"

namespace {
// The record from its first field up to the history, plus the used part of
// the history: what a make/unmake pair must leave bit-identical.
struct Snapshot {
  std::vector<unsigned char> position, history;
};

Snapshot snapshot() {
  Snapshot s;
  const unsigned char *base = (const unsigned char *)&board;
  s.position.assign(base, base + offsetof(BOARD, game_history));
  const unsigned char *h = (const unsigned char *)board.game_history;
  s.history.assign(h, (const unsigned char *)board.game_entry);
  return s;
}

void expect_keys_fresh(const char *what) {
  HASHKEY key = board.hashkey, pawn_key = board.pawn_hashkey;
  initialize_hashkey();
  EXPECT_EQ(board.hashkey, key) << what;
  EXPECT_EQ(board.pawn_hashkey, pawn_key) << what;
}

}  // namespace

// Every pseudo-legal move, legal or refused, of positions rich in special
// moves: refused moves leave no trace, made moves have fresh keys, and the
// unmake restores every byte; the same again one ply deeper.
TEST(RulesMake, MakeUnmakeRestoresEverything) {
  const char *fens[] = {
      nullptr,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
  };
  for (const char *fen : fens) {
    initialize_board(fen);
    MOVE list[256];
    MOVE *end = generate_moves(list);
    for (MOVE *p = list; p < end; p++) {
      Snapshot before = snapshot();
      if (make_move(*p)) {
        expect_keys_fresh(fen ? fen : "start");
        MOVE replies[256];
        MOVE *rend = generate_moves(replies);
        for (MOVE *q = replies; q < rend; q++) {
          Snapshot mid = snapshot();
          if (make_move(*q)) {
            expect_keys_fresh("reply");
            unmake_move();
          }
          Snapshot after_reply = snapshot();
          ASSERT_EQ(mid.position, after_reply.position);
          ASSERT_EQ(mid.history, after_reply.history);
        }
        unmake_move();
      }
      Snapshot after = snapshot();
      ASSERT_EQ(before.position, after.position) << (fen ? fen : "start") << " move " << *p;
      ASSERT_EQ(before.history, after.history);
    }
  }
  initialize_board(nullptr);
}

TEST(RulesMake, EpSquareOnlyWhenCapturable) {
  initialize_board(nullptr);
  play("e2e4");
  EXPECT_EQ(board.ep_square, OFF_BOARD);
  play("a7a6 e4e5 d7d5");
  EXPECT_EQ(board.ep_square, 43);  // d6
  MOVE ep = MAKE_MOVE(36, 43, 0);
  ASSERT_TRUE(make_move(ep));
  EXPECT_EQ(board.piece[35], EMPTY);  // the d5 pawn is gone
  EXPECT_EQ(board.piece_bb[PAWN] & mask_bb[35], 0u);
  unmake_move();
  EXPECT_EQ(board.piece[35], PAWN);
  EXPECT_EQ(board.color[35], BLACK);
  initialize_board(nullptr);
}

TEST(RulesMake, CastleRights) {
  const char *fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  struct {
    MOVE move;
    int rights;
  } cases[] = {
      {MAKE_MOVE(7, 63, 0), 15 & ~1 & ~2},  // Rxh8: also black's kingside
      {MAKE_MOVE(0, 8, 0), 15 & ~4},        // Ra1-a2
      {MAKE_MOVE(4, 12, 0), 15 & ~1 & ~4},  // Ke1-e2
      {MAKE_MOVE(4, 6, 0), 15 & ~1 & ~4},   // O-O
  };
  for (auto &c : cases) {
    initialize_board(fen);
    ASSERT_TRUE(make_move(c.move));
    EXPECT_EQ(board.castle_rights, c.rights) << c.move;
  }
  initialize_board(fen);
  ASSERT_TRUE(make_move(MAKE_MOVE(4, 2, 0)));  // O-O-O moves the a1 rook to d1
  EXPECT_EQ(board.piece[3], ROOK);
  EXPECT_EQ(board.piece[0], EMPTY);
  EXPECT_EQ(board.king_square[WHITE], 2);
  initialize_board(nullptr);
}

TEST(RulesMake, RefusedMovesLeaveNoTrace) {
  struct {
    const char *fen;
    MOVE move;
  } cases[] = {
      {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 5 9", MAKE_MOVE(12, 29, 0)},  // pinned knight
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 5 9", MAKE_MOVE(4, 3, 0)},      // Kd1 onto the rook's file
      {"4k3/8/8/8/8/8/8/r3K3 w - - 5 9", MAKE_MOVE(4, 5, 0)},       // along the checking rank
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 9", MAKE_MOVE(36, 43, 0)},   // ep exposes the rank
      {"8/8/8/8/8/4k3/8/4K3 w - - 5 9", MAKE_MOVE(4, 12, 0)},       // next to the other king
  };
  for (auto &c : cases) {
    initialize_board(c.fen);
    Snapshot before = snapshot();
    EXPECT_EQ(make_move(c.move), 0) << c.fen;
    Snapshot after = snapshot();
    EXPECT_EQ(before.position, after.position) << c.fen;
    EXPECT_EQ(board.game_entry, board.game_history);
  }
  initialize_board(nullptr);
}

TEST(RulesMake, NullMove) {
  initialize_board("4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 20");
  Snapshot before = snapshot();
  ASSERT_EQ(make_move(0), 1);
  EXPECT_EQ(board.side_tm, BLACK);
  EXPECT_EQ(board.fifty_count, 0);
  EXPECT_EQ(board.ep_square, OFF_BOARD);
  EXPECT_EQ(board.move_number, 20);
  expect_keys_fresh("null");
  ASSERT_EQ(make_move(0), 1);  // Black's null move starts move 21
  EXPECT_EQ(board.move_number, 21);
  expect_keys_fresh("null 2");
  unmake_move();
  unmake_move();
  EXPECT_EQ(before.position, snapshot().position);
  EXPECT_EQ(unmake_move(), 0);  // nothing left to take back
  EXPECT_EQ(before.position, snapshot().position);
  initialize_board(nullptr);
}

// The history is a fixed array: once it is full every further move is
// refused without a trace, and typed moves say why.
TEST(RulesMake, FullHistoryRefusesMoves) {
  initialize_board(nullptr);
  const MOVE cycle[4] = {MAKE_MOVE(6, 21, 0), MAKE_MOVE(62, 45, 0), MAKE_MOVE(21, 6, 0),
                         MAKE_MOVE(45, 62, 0)};
  for (int i = 0; i < GAME_HISTORY_SIZE; i++) ASSERT_TRUE(make_move(cycle[i % 4])) << i;
  EXPECT_EQ(board.game_entry, board.game_history + GAME_HISTORY_SIZE);
  Snapshot before = snapshot();
  EXPECT_EQ(make_move(cycle[0]), 0);
  EXPECT_EQ(make_move(0), 0);
  EXPECT_EQ(before.position, snapshot().position);
  EXPECT_EQ(board.game_entry, board.game_history + GAME_HISTORY_SIZE);

  FILE *out = tmpfile();
  FILE *saved = output_stream;
  output_stream = out;
  int saved_notation = front_end.notation;
  front_end.notation = 1;
  char text[] = "Nf3";
  EXPECT_EQ(input_move(text, 1), 0u);
  char legal[] = "Nf3";
  EXPECT_NE(input_move(legal, 0), 0u);  // still a legal move, only not playable
  output_stream = saved;
  front_end.notation = saved_notation;
  rewind(out);
  char line[128] = "";
  fgets(line, sizeof line, out);
  fclose(out);
  EXPECT_STREQ(line, "Game history full.\n");
  EXPECT_EQ(before.position, snapshot().position);
  ASSERT_TRUE(unmake_move());
  EXPECT_TRUE(make_move(cycle[0]));  // room again
  initialize_board(nullptr);
}

TEST(RulesMake, IsLegalAgreesWithMakeMove) {
  const char *fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "8/8/8/K2pP2r/8/8/8/7k w - d6 0 9",
      "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
  };
  for (const char *fen : fens) {
    initialize_board(fen);
    MOVE list[256];
    BITBOARD checkers = check_squares();
    MOVE *end = checkers ? generate_evasions(list, checkers) : generate_moves(list);
    for (MOVE *p = list; p < end; p++) {
      Snapshot before = snapshot();
      int legal = is_legal(*p);
      EXPECT_EQ(before.position, snapshot().position);
      int made = make_move(*p);
      if (made) unmake_move();
      EXPECT_EQ(legal, made) << fen << " move " << *p;
    }
  }
  initialize_board(nullptr);
}

namespace {
// Whether the bitboards, counts and king squares agree with the square
// arrays, by rebuilding them and comparing.
bool arrays_match_bitboards() {
  BOARD saved;
  memcpy(&saved, &board, offsetof(BOARD, game_history));
  initialize_bitboards();
  bool same = memcmp(&saved, &board, offsetof(BOARD, game_history)) == 0;
  memcpy(&board, &saved, offsetof(BOARD, game_history));
  return same;
}
}  // namespace

// The ep and castle fields of a setup are taken as given. A square that is
// no real en-passant square and a right whose king or rook is not at home
// must not yield moves: making them would take a piece that is not there
// (or an own one) or move a missing rook.
TEST(RulesMake, SetupFieldsWithoutTheirPieces) {
  struct {
    const char *fen;
    int moves;  // legal moves of the position
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", 20},  // own pawns behind e3
      {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", 6},                            // no pawn on e5
      {"4k3/8/4n3/3P4/8/8/8/4K3 w - e6 0 1", 7},                          // e6 occupied: only dxe6
      {"4k3/8/8/8/3p4/8/4P3/4K3 b - e2 0 1", 6},  // own pawn on the ep square
      {"4k3/8/8/8/8/8/8/3K3R w K - 0 1", 15},     // king not on e1
      {"4k3/8/8/8/8/8/8/4K1N1 w K - 0 1", 8},     // no rook on h1
      {"r3k3/8/8/8/8/8/8/4K3 b kq - 0 1", 16},    // no h8 rook; O-O-O stays
  };
  for (auto &c : cases) {
    initialize_board(c.fen);
    MOVE list[256];
    EXPECT_EQ(check_legality(list, generate_moves(list)) - list, c.moves) << c.fen;
    Snapshot before = snapshot();
    for (MOVE *end = generate_moves(list), *p = list; p < end; p++) {
      if (make_move(*p)) {
        EXPECT_TRUE(arrays_match_bitboards()) << c.fen << " move " << *p;
        expect_keys_fresh(c.fen);
        EXPECT_GE(perft(2, board.move_stack), 0u);
        EXPECT_TRUE(arrays_match_bitboards()) << c.fen << " move " << *p;
        unmake_move();
      }
      ASSERT_EQ(before.position, snapshot().position) << c.fen << " move " << *p;
    }
    // A pawn push onto such a square is an ordinary push.
    if (c.fen[0] == 'r' && c.fen[1] == 'n') {
      ASSERT_TRUE(make_move(MAKE_MOVE(12, 20, 0)));  // e2e3
      EXPECT_TRUE(arrays_match_bitboards());
      EXPECT_EQ(board.piece[12], EMPTY);
      EXPECT_EQ(board.piece[20], PAWN);
      unmake_move();
      EXPECT_EQ(before.position, snapshot().position);
    }
  }
  initialize_board(nullptr);
}

// Castling follows one rule in the generator, move_is_valid and make_move:
// the right, king and rook at home, an empty path and no attacked king
// square. A table move or a stale threat move that castles without its rook
// must be refused everywhere, and a refused castling leaves no trace.
TEST(RulesMake, CastlingFollowsOneRule) {
  struct {
    const char *fen;
    int from, to, allowed;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 4, 6, 1},   {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", 60, 58, 1},
      {"4k3/8/8/8/8/8/7R/4K3 w K - 0 1", 4, 6, 0},    // the rook is not on h1
      {"4k3/8/8/8/8/8/8/4K2n w K - 0 1", 4, 6, 0},    // an enemy piece on h1
      {"4k3/8/8/8/8/8/8/R5K1 w Q - 0 1", 6, 4, 0},    // the king is not on e1
      {"4k3/8/8/8/8/8/8/4K3 b q - 0 1", 60, 58, 0},   // no rook and no king at home
      {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 4, 2, 1},  // b1 attacked only
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 4, 6, 0},   // no right
  };
  for (auto &c : cases) {
    initialize_board(c.fen);
    const MOVE castle = MAKE_MOVE(c.from, c.to, 0);
    MOVE list[256];
    MOVE *end = generate_moves(list);
    int generated = 0;
    for (MOVE *p = list; p < end; p++) generated += *p == castle;
    EXPECT_EQ(generated, c.allowed) << c.fen;
    EXPECT_EQ(move_is_valid(castle), c.allowed) << c.fen;
    Snapshot before = snapshot();
    EXPECT_EQ(make_move(castle), c.allowed) << c.fen;
    if (c.allowed) {
      EXPECT_TRUE(arrays_match_bitboards()) << c.fen;
      EXPECT_EQ(board.piece[(c.from + c.to) / 2], ROOK) << c.fen;
      unmake_move();
    }
    EXPECT_EQ(before.position, snapshot().position) << c.fen;
    EXPECT_EQ(before.history, snapshot().history) << c.fen;
  }
  initialize_board(nullptr);
}
