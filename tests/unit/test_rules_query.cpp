// Attack, check, pin and repetition queries, and the generators' orders.
#include <string>
#include <vector>

#include "helpers.h"

namespace {
int sq(const char *s) { return (s[1] - '1') * 8 + (s[0] - 'a'); }

// A move list in coordinate form with the promotion letter, space-separated.
std::string list_text(const MOVE *first, const MOVE *last) {
  std::string s;
  for (const MOVE *p = first; p < last; p++) {
    if (!s.empty()) s += ' ';
    int from = MOVE_FROM(*p), to = MOVE_TO(*p);
    s += (char)('a' + FILE_OF(from));
    s += (char)('1' + RANK_OF(from));
    s += (char)('a' + FILE_OF(to));
    s += (char)('1' + RANK_OF(to));
    if (MOVE_PROMOTE(*p)) s += "PNBRQK"[MOVE_PROMOTE(*p)];
  }
  return s;
}
}  // namespace

TEST(RulesQuery, AttacksAndCheck) {
  initialize_board(nullptr);
  EXPECT_EQ(check_squares(), 0u);
  EXPECT_EQ(in_check(), 0);
  EXPECT_EQ(attack_squares(sq("f3"), WHITE),
            mask_bb[sq("e2")] | mask_bb[sq("g2")] | mask_bb[sq("g1")]);
  EXPECT_EQ(is_attacked(sq("e4"), WHITE), 0);
  play("f2f3 e7e5 g2g4 d8h4");
  EXPECT_EQ(check_squares(), mask_bb[sq("h4")]);
  EXPECT_EQ(in_check(), 1);
  EXPECT_EQ(is_attacked(sq("e1"), BLACK), 1);
  // Kings next to each other attack each other.
  initialize_board("8/8/8/8/3k4/8/3K4/8 w - - 0 1");
  EXPECT_EQ(attack_squares(sq("d3"), BLACK), mask_bb[sq("d4")]);
  EXPECT_EQ(is_attacked(sq("d3"), BLACK), 1);
  EXPECT_EQ(is_attacked(sq("d3"), WHITE), 1);
  initialize_board(nullptr);
}

namespace {
// Walks every line of `depth` plies and checks, for every pseudo-legal move
// of every position on the way, that gives_check before the move agrees
// with in_check after it; returns how many legal moves gave check.
int count_checks_agreeing(int depth) {
  MOVE list[256];
  MOVE *end = generate_moves(list);
  int checks = 0;
  for (MOVE *p = list; p < end; p++) {
    const int predicted = gives_check(*p);
    if (!make_move(*p)) continue;
    const int actual = in_check();
    EXPECT_EQ(predicted, actual) << list_text(p, p + 1) << " after "
                                 << (board.game_entry - board.game_history) - 1 << " plies";
    checks += actual;
    if (depth > 1) checks += count_checks_agreeing(depth - 1);
    unmake_move();
  }
  return checks;
}
}  // namespace

TEST(RulesQuery, GivesCheckAgreesWithMakingTheMove) {
  struct Case {
    const char *fen;
    int plies;
  };
  const Case cases[] = {
      // Castling, promotions and discovered checks in a crowded middlegame.
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      // Rook and pawns on one rank: en passant, checks along the rank.
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      // Castling that checks with the rook, a capture en passant that
      // uncovers the rook, a promotion that checks.
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 1},
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", 1},
      {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    initialize_board(c.fen);
    EXPECT_GT(count_checks_agreeing(c.plies), 0);
  }
  initialize_board(nullptr);
}

TEST(RulesQuery, Pins) {
  initialize_board("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_EQ(is_pinned(sq("e2"), WHITE), 1);
  initialize_board("4b1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_EQ(is_pinned(sq("e2"), WHITE), 0);
  initialize_board("6k1/8/8/b7/8/8/3N4/4K3 w - - 0 1");
  EXPECT_EQ(is_pinned(sq("d2"), WHITE), 1);
  initialize_board("6k1/8/8/r7/8/8/3N4/4K3 w - - 0 1");
  EXPECT_EQ(is_pinned(sq("d2"), WHITE), 0);  // a rook does not pin on a diagonal
  initialize_board("4r1k1/8/8/8/4B3/8/4N3/4K3 w - - 0 1");
  EXPECT_EQ(is_pinned(sq("e2"), WHITE), 0);  // shielded by a second piece
  initialize_board(nullptr);
}

TEST(RulesQuery, Repetition) {
  initialize_board(nullptr);
  play("g1f3 g8f6 f3g1");
  EXPECT_EQ(is_repetition(2), 0);  // fewer than four plies
  play("f6g8");
  EXPECT_EQ(is_repetition(2), 1);
  EXPECT_EQ(is_repetition(3), 0);
  play("g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(is_repetition(3), 1);
  // A pawn move closes the window even though older keys would match.
  initialize_board(nullptr);
  play("g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(is_repetition(2), 1);
  EXPECT_EQ(is_repetition(3), 0);
  initialize_board(nullptr);
  play("g1f3 g8f6 f3g1 f6g8");
  // Two null moves bring back the start key, but a null move closes the
  // window: the matching entry six plies back is not looked at.
  ASSERT_TRUE(make_move(0));
  ASSERT_TRUE(make_move(0));
  EXPECT_EQ(board.hashkey, board.game_history[0].hashkey);
  EXPECT_EQ(is_repetition(2), 0);
  initialize_board(nullptr);
}

TEST(RulesQuery, CheckLegalityKeepsTheLegalSet) {
  initialize_board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  play("e5d7");  // now Black: Qxd7 and Kxd7 and the rest
  MOVE list[256];
  MOVE *end = generate_moves(list);
  int legal = 0;
  for (MOVE *p = list; p < end; p++) legal += is_legal(*p);
  MOVE *kept = check_legality(list, end);
  EXPECT_EQ(kept - list, legal);
  for (MOVE *p = list; p < kept; p++) EXPECT_TRUE(is_legal(*p));
  initialize_board(nullptr);
}

TEST(RulesGen, StartPositionOrder) {
  initialize_board(nullptr);
  MOVE list[256];
  MOVE *end = generate_moves(list);
  EXPECT_EQ(list_text(list, end),
            "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 "
            "b1a3 b1c3 g1f3 g1h3");
  EXPECT_EQ(generate_checks(list), list);
  EXPECT_EQ(generate_captures(list), list);
}

TEST(RulesGen, PromotionOrders) {
  initialize_board("5r1r/6P1/8/8/8/8/8/K1k5 w - - 0 1");
  MOVE list[256];
  MOVE *end = generate_moves(list);
  EXPECT_EQ(list_text(list, list + 12),
            "g7f8N g7f8B g7f8R g7f8Q g7h8Q g7h8N g7h8R g7h8B g7g8Q g7g8N g7g8R g7g8B");
  EXPECT_GT(end - list, 12);
  end = generate_captures(list);
  EXPECT_EQ(list_text(list, end), "g7f8Q g7h8Q g7g8Q");
  // Black promotes downwards with the same orders.
  initialize_board("k1K5/8/8/8/8/8/6p1/5R1R b - - 0 1");
  end = generate_moves(list);
  EXPECT_EQ(list_text(list, list + 12),
            "g2f1N g2f1B g2f1R g2f1Q g2h1Q g2h1N g2h1R g2h1B g2g1Q g2g1N g2g1R g2g1B");
  initialize_board(nullptr);
}

TEST(RulesGen, Castling) {
  struct {
    const char *fen;
    const char *castles;  // the castling moves expected, in order
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8 e8c8"},
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1 e1c1"},  // only b1 attacked
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1"},       // c1 attacked
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1"},        // f1 attacked
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1c1"},        // g1 occupied
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1g1"},        // b1 occupied
      {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1c1"},
  };
  for (auto &c : cases) {
    initialize_board(c.fen);
    MOVE list[256];
    MOVE *end = generate_moves(list);
    std::string castles;
    for (MOVE *p = list; p < end; p++) {
      int from = MOVE_FROM(*p), to = MOVE_TO(*p);
      if (board.piece[from] == KING && (to - from == 2 || from - to == 2)) {
        if (!castles.empty()) castles += ' ';
        castles += list_text(p, p + 1);
      }
    }
    EXPECT_EQ(castles, c.castles) << c.fen;
  }
  // In check there is no castling at all.
  initialize_board("4k3/8/8/8/8/8/8/R3K2r w Q - 0 1");
  MOVE list[256];
  MOVE *end = generate_moves(list);
  for (MOVE *p = list; p < end; p++) EXPECT_NE(list_text(p, p + 1), "e1c1");
  initialize_board(nullptr);
}

TEST(RulesGen, Evasions) {
  MOVE list[256];
  // Double check by knight and rook: only king moves, and not the step along
  // the rook's line away from it (d1).
  initialize_board("4k3/8/8/8/8/3n4/8/4K2r w - - 0 1");
  BITBOARD checkers = check_squares();
  ASSERT_EQ(pop_count(checkers), 2);
  MOVE *end = generate_evasions(list, checkers);
  EXPECT_EQ(list_text(list, end), "e1d2 e1e2");
  // The pinned d2 pawn could take the checking rook but may not.
  initialize_board("4k3/8/8/b7/8/4r3/3P4/4K3 w - - 0 1");
  checkers = check_squares();
  ASSERT_EQ(checkers, mask_bb[sq("e3")]);
  end = generate_evasions(list, checkers);
  EXPECT_EQ(list_text(list, end), "e1d1 e1f1 e1f2");
  // Pawn block, knight block, rook capture of the checker, then king steps.
  initialize_board("4k3/8/8/8/7b/8/6P1/3NK1NR w - - 0 1");
  checkers = check_squares();
  end = generate_evasions(list, checkers);
  EXPECT_EQ(list_text(list, end), "g2g3 d1f2 h1h4 e1f1 e1d2 e1e2");
  // En passant takes the checking pawn; it comes first.
  initialize_board("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1");
  checkers = check_squares();
  ASSERT_EQ(checkers, mask_bb[sq("d4")]);
  end = generate_evasions(list, checkers);
  std::string text = list_text(list, end);
  EXPECT_EQ(text.substr(0, 5), "e4d3 ");
  EXPECT_NE(text.find("c5d4"), std::string::npos);
  initialize_board(nullptr);
}

TEST(RulesGen, Checks) {
  MOVE list[256];
  // Knight, bishop, rook and queen checks, pawn pushes, castling with check.
  initialize_board("5k2/8/8/8/7N/8/3P4/1NBQK2R w K - 0 1");
  MOVE *end = generate_checks(list);
  EXPECT_EQ(list_text(list, end), "h4g6 c1a3 h1f1 d1f3 e1g1");
  initialize_board("8/8/8/8/3k4/8/2P5/4K3 w - - 0 1");
  end = generate_checks(list);
  EXPECT_EQ(list_text(list, end), "c2c3");  // c2c4 lands beside, not diagonal
  initialize_board("8/8/8/3k4/8/8/2P5/4K3 w - - 0 1");
  end = generate_checks(list);
  EXPECT_EQ(list_text(list, end), "c2c4");
  initialize_board(nullptr);
}

// A position no setup accepts (the FEN reader refuses it) but put together
// square by square: a white queen on every edge square but h1. It has more
// pseudo-legal moves than a list holds; the generator fills the list and
// stops there, writing nothing past it.
TEST(RulesGen, CrowdedPositionStaysInsideTheList) {
  initialize_board(nullptr);
  for (int s = 0; s < 64; s++) {
    const bool edge = FILE_OF(s) == 0 || FILE_OF(s) == 7 || RANK_OF(s) == 0 || RANK_OF(s) == 7;
    board.piece[s] = (uint8_t)(edge ? (int)QUEEN : (int)EMPTY);
    board.color[s] = (uint8_t)(edge ? (int)WHITE : (int)EMPTY);
  }
  board.piece[sq("h1")] = KING;
  board.piece[sq("d5")] = KING;
  board.color[sq("d5")] = BLACK;
  board.side_tm = WHITE;
  board.side_ntm = BLACK;
  board.castle_rights = 0;
  board.ep_square = OFF_BOARD;
  initialize_bitboards();
  initialize_hashkey();
  // The moves the position has, counted from the attack sets.
  int moves = 0;
  for (int s = 0; s < 64; s++)
    if (board.color[s] == WHITE)
      moves += pop_count(attacks_bb(board.piece[s], s) & ~board.color_bb[WHITE]);
  ASSERT_GT(moves, MOVE_LIST_SIZE);

  const MOVE canary = 0xDEADBEEF;
  std::vector<MOVE> list(MOVE_LIST_SIZE + 16, canary);
  MOVE *end = generate_moves(list.data());
  EXPECT_EQ(end - list.data(), MOVE_LIST_SIZE);
  for (size_t i = MOVE_LIST_SIZE; i < list.size(); i++) EXPECT_EQ(list[i], canary) << i;
  // What was written are moves of the position, in the usual order.
  EXPECT_EQ(list_text(list.data(), list.data() + 2), "a1b2 a1c3");
  initialize_board(nullptr);
}
