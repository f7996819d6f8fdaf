// The engine thinks: the node search's early returns, mate and stalemate,
// the null-move threat, forced mates found and played by the root search,
// a stop in the middle of an iteration, and pinned fixed-depth searches.
#include "helpers.h"

namespace {

// Searches run with input polling off (a command file is "being read"), so
// that the test runner's standard input can never reach the stop check.
struct Search : testing::Test {
  int saved_source = front_end.source;
  int saved_max_depth = search_settings.max_depth;
  int saved_max_nodes = search_settings.max_nodes;
  void SetUp() override {
    front_end.source = 1;
    front_end.engine_state = ENGINE_IDLE;
    front_end.input_buffer[0] = 0;
    search_settings.max_depth = search_settings.max_nodes = 0;
    hash_clear();
  }
  void TearDown() override {
    front_end.source = saved_source;
    search_settings.max_depth = saved_max_depth;
    search_settings.max_nodes = saved_max_nodes;
    front_end.engine_state = ENGINE_IDLE;
    initialize_board(nullptr);
  }
};

// Runs one full-width node on the current position as the root driver
// would push it, and returns its value; the node's frame stays readable.
VALUE run_node(int depth, int ply, VALUE alpha, VALUE beta, int node_type = NODE_PV) {
  init_stats();
  SEARCH_BLOCK *root = &board.search_stack[0];
  memset(root, 0, sizeof *root);
  search_call(root, 0, depth, ply, alpha, beta, board.move_stack, node_type, SEARCH_RETURN);
  return search(root + 1);
}

const SEARCH_BLOCK &node() { return board.search_stack[1]; }

// Searches the current position to a fixed depth as the engine's own move.
void think(int plies) {
  search_settings.max_depth = 4 * plies;
  front_end.engine_state = ENGINE_THINKING;
  search_root();
  front_end.engine_state = ENGINE_IDLE;
}

// An independent mate solver by brute force, to check the search's mates.
bool mates_in(int n);

// The side to move (the defender) is mated in at most n - 1 further moves
// of the attacker whatever it plays.
bool defender_lost(int n) {
  MOVE list[256];
  MOVE *end = generate_moves(list);
  int replies = 0;
  for (MOVE *p = list; p < end; p++) {
    if (!make_move(*p)) continue;
    replies++;
    bool lost = n > 1 && mates_in(n - 1);
    unmake_move();
    if (!lost) return false;
  }
  return replies > 0 || in_check();
}

// The side to move mates in at most n moves.
bool mates_in(int n) {
  MOVE list[256];
  MOVE *end = generate_moves(list);
  for (MOVE *p = list; p < end; p++) {
    if (!make_move(*p)) continue;
    bool won = defender_lost(n);
    unmake_move();
    if (won) return true;
  }
  return false;
}

TEST_F(Search, DrawsReturnAtOnceBeforeTheTableProbe) {
  // Fifty moves without capture or pawn move.
  initialize_board("4k3/8/8/8/8/8/4P3/R3K3 w - - 100 80");
  EXPECT_EQ(run_node(16, 1, -MATE, MATE), 0);
  EXPECT_EQ(search_stats.hash_probes, 0u);
  EXPECT_EQ(node().moves, 0);

  // The third occurrence of a position.
  initialize_board("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
  for (int i = 0; i < 2; i++)
    for (const char *m : {"a1a2", "e8d8", "a2a1", "d8e8"}) ASSERT_TRUE(make_move(coord_move(m)));
  EXPECT_EQ(run_node(16, 1, -MATE, MATE), 0);
  EXPECT_EQ(search_stats.hash_probes, 0u);
  // Only the second occurrence: the node is searched.
  unmake_move();
  ASSERT_TRUE(make_move(coord_move("d8d7")));
  run_node(8, 1, -MATE, MATE);
  EXPECT_GT(search_stats.hash_probes, 0u);
}

TEST_F(Search, MateAndStalemateAtTheNode) {
  // Black is mated (back rank): the score of being mated at this ply, with
  // the window narrowed by mate distance.
  initialize_board("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_EQ(run_node(8, 5, -MATE, MATE), 5 - MATE);
  EXPECT_EQ(node().alpha, 5 - MATE);
  EXPECT_EQ(node().beta, MATE - 1 - 5);
  EXPECT_EQ(run_node(8, 1, -MATE, MATE), 1 - MATE);

  // Black to move has no legal move and is not in check.
  initialize_board("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(run_node(8, 3, -MATE, MATE), 0);
}

TEST_F(Search, InsufficientMaterialBoundsTheWindow) {
  // Neither side can mate: the window closes at (0, 0).
  initialize_board("4k3/8/8/8/8/8/3N4/4K3 w - - 0 1");
  EXPECT_EQ(run_node(16, 1, -MATE, MATE), 0);
  EXPECT_EQ(node().alpha, 0);
  EXPECT_EQ(node().beta, 0);
  EXPECT_EQ(search_stats.hash_probes, 0u);

  // The side to move has a lone knight: it can at best draw.
  initialize_board("4k3/8/8/8/8/8/3N3q/4K3 w - - 0 1");
  run_node(8, 1, -MATE, MATE);
  EXPECT_EQ(node().beta, 0);

  // The opponent has only a knight, so the side to move, a pawn down in
  // material terms, still cannot lose: alpha starts at 0 and no move of a
  // worse score raises it.
  initialize_board("4k3/8/8/8/3n4/8/P7/4K3 w - - 0 1");
  VALUE v = run_node(8, 1, -MATE, MATE);
  EXPECT_EQ(node().alpha, 0);
  EXPECT_LT(v, 0);
  EXPECT_EQ(node().best_move_number, 0);
}

TEST_F(Search, NullMoveFindsTheMateThreat) {
  // Material is level but White's back rank is open: after a pass, Re1
  // mates. The node's beta is White's static score, so the reply to the
  // pass is searched in full (depth 20 leaves the null-move child a ply).
  struct Case {
    const char *fen;
    int threat;
  };
  const Case cases[] = {
      {"4r1k1/R4ppp/8/8/8/8/5PPP/6K1 w - - 0 1", 1},
      // With an escape square for the king there is no threat.
      {"4r1k1/R4ppp/8/8/8/7P/5PP1/6K1 w - - 0 1", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    initialize_board(c.fen);
    hash_clear();
    VALUE static_score = evaluate(&board.eval_stack[1]);
    run_node(20, 1, -MATE, static_score, NODE_CUT);
    EXPECT_EQ(node().threat, c.threat);
    if (c.threat) {
      EXPECT_EQ(board.threat_move[2], coord_move("e8e1"));
      EXPECT_GT(search_stats.threat_extensions_done, 0);
    }
  }
}

TEST_F(Search, NoNullMoveWithOnlyKingAndPawns) {
  // The trebuchet: whoever is to move must give up the pawn on d4 or d5
  // and loses it. A pass would hand the zugzwang to the other side, so a
  // null move here claims a good score for a lost position: the node must
  // fail low on a window at level material (depth 20 leaves the null-move
  // child a ply to see it).
  initialize_board("8/8/8/2Kp4/3Pk3/8/8/8 w - - 0 1");
  EXPECT_LT(run_node(20, 1, -1, 0, NODE_CUT), 0);
}

TEST_F(Search, FutilityKeepsAQuietMate) {
  // White is far behind in material, but Re8 mates. Near the leaves the
  // material count alone would skip the quiet rook move; the capture on a3,
  // ordered first, is searched and fails. An all-node has no internal
  // deepening to find the mate as its first move.
  initialize_board("6k1/5ppp/8/8/8/n7/qP6/4R1K1 w - - 0 1");
  EXPECT_EQ(run_node(4, 1, 0, 1, NODE_ALL), MATE - 2);
}

// Forced mates: the root search finds the shortest one with its exact score
// and plays a move that keeps it; the brute-force solver confirms both.
TEST_F(Search, FindsAndPlaysForcedMates) {
  struct Case {
    const char *fen;
    int moves;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 2},
      {"8/8/6k1/R7/8/8/8/1R4K1 w - - 0 1", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    initialize_board(c.fen);
    ASSERT_TRUE(mates_in(c.moves));
    ASSERT_FALSE(c.moves > 1 && mates_in(c.moves - 1));
    think(2 * c.moves + 2);
    EXPECT_EQ(root_state.last_root_score, MATE - (2 * c.moves - 1));
    MOVE best = board.pv[0][0];
    ASSERT_TRUE(make_move(best));
    EXPECT_TRUE(defender_lost(c.moves));
    unmake_move();
  }
}

TEST_F(Search, PlaysTheShortMateOfTheTaskPosition) {
  initialize_board("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10");
  think(8);
  EXPECT_EQ(board.pv[0][0], coord_move("d5f6"));
  char text[64];
  sprint(text, sizeof text, "%V", (int)root_state.last_root_score);
  EXPECT_STREQ(text, "+#2");
}

TEST_F(Search, StopInTheMiddleOfAnIterationKeepsTheBestMoveFound) {
  initialize_board("r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq - 0 1");
  HASHKEY key = board.hashkey;
  GAME_ENTRY *entry = board.game_entry;
  search_settings.max_nodes = 150000;
  front_end.engine_state = ENGINE_THINKING;
  search_root();
  front_end.engine_state = ENGINE_IDLE;
  // The board is back at the root.
  EXPECT_EQ(board.hashkey, key);
  EXPECT_EQ(board.game_entry, entry);
  // The search stopped inside an iteration (later than the first).
  int iteration = root_state.current_depth / 4;
  ASSERT_GT(iteration, 1);
  EXPECT_GT(search_stats.nodes + search_stats.q_nodes, 150000u);
  // The move played is the last best move found, with its own line and
  // score; the stopped move's result was discarded.
  const ROOT_MOVE *best = nullptr;
  for (int i = 0; i < root_state.root_move_count; i++)
    if (root_state.root_move_list[i].pv_stamp == search_stats.root_pv_counter)
      best = &root_state.root_move_list[i];
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(board.pv[0][0], best->move);
  EXPECT_EQ(best->line[0], best->move);
  VALUE expected = search_stats.best_score_by_depth[iteration] != NO_VALUE
                       ? search_stats.best_score_by_depth[iteration]
                       : search_stats.best_score_by_depth[iteration - 1];
  EXPECT_EQ(root_state.last_root_score, expected);
  // The predicted reply is the second move of the line.
  EXPECT_EQ(root_state.ponder_move, MOVE_BITS(board.pv[0][1]));
}

TEST_F(Search, RootSkipsMovesThatDoNotFitTheGameHistory) {
  // A full game history (null moves fill it and leave the start position):
  // no root move can be made, so none is searched, and the board and its
  // history stay as they were.
  initialize_board(nullptr);
  while (board.game_entry < board.game_history + GAME_HISTORY_SIZE) ASSERT_TRUE(make_move(0));
  HASHKEY key = board.hashkey;
  GAME_ENTRY *entry = board.game_entry;
  think(2);
  EXPECT_EQ(board.hashkey, key);
  EXPECT_EQ(board.game_entry, entry);
  EXPECT_EQ(board.pv[0][0], 0u);
  EXPECT_EQ(search_stats.best_score_by_depth[1], NO_VALUE);
}

TEST_F(Search, FixedDepthSearchesArePinned) {
  // Node counts and moves of the finished implementation, fixed so that
  // any change to what the search does shows up here. Re-pinned when the
  // rook file table was turned the right way round (open files best), when
  // a side with only king and pawns stopped trying the null move, when
  // futility stopped skipping checks, when captures that hold their
  // material stopped being reduced, and when reductions grew with depth and
  // move number, the null move and futility came to read the static score
  // (the opening position then preferred e2e4 to g1f3), and when moves that
  // lose material in the exchange stopped being searched near the leaves
  // (back to g1f3), and when checks that lose the checking piece stopped
  // being extended.
  struct Case {
    const char *fen;
    int plies;
    const char *best;
    uint64_t nodes;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7, "g1f3", 20039},
      {"r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq - 0 1", 6, "d7b6", 10382},
      {"5k2/1p4pP/p7/1p1p4/8/2r3K1/6PP/8 w - - 0 1", 10, "g3f2", 56377},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    initialize_board(c.fen);
    // Everything the ordering remembers from earlier searches is cleared:
    // the tables, the history, the killers and the null-move threats.
    hash_clear();
    memset(board.threat_move, 0, sizeof board.threat_move);
    think(c.plies);
    char text[16];
    int saved = front_end.notation;
    front_end.notation = 0;
    sprint(text, sizeof text, "%M", board.pv[0][0]);
    front_end.notation = saved;
    EXPECT_STREQ(text, c.best);
    EXPECT_EQ(search_stats.nodes + search_stats.q_nodes, c.nodes);
  }
}

}  // namespace
