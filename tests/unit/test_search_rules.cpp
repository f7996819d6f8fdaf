// The per-move decisions of the search (extensions, reductions, futility,
// moves that lose material, connected moves), the time limits and the stop
// rule, and the search settings commands.
#include <string>

#include "helpers.h"

namespace {

struct Rules : testing::Test {
  MOVE list[4] = {1, 2, 3, 4};
  SEARCH_BLOCK frame{};
  void SetUp() override {
    memset(&frame, 0, sizeof frame);
    frame.first = frame.next = frame.last = list;
    search_stats.check_extensions_done = search_stats.one_rep_extensions_done = 0;
    search_stats.threat_extensions_done = search_stats.passed_pawn_extensions_done = 0;
  }
  void TearDown() override { initialize_board(nullptr); }
  // Makes the move as the frame's move, as the move loop does before extend.
  int extend_after(const char *fen, const char *move) {
    initialize_board(fen);
    frame.move = coord_move(move);
    EXPECT_TRUE(make_move(frame.move));
    return extend(&frame);
  }
};

TEST_F(Rules, ExtensionsAddUpToOnePlyAtMost) {
  // A check that is also the only reply to a check: 3 + 4, capped.
  frame.checkers = 1;
  frame.last = list + 1;
  EXPECT_EQ(extend_after("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8"), 4);
  EXPECT_EQ(search_stats.check_extensions_done, 1);
  EXPECT_EQ(search_stats.one_rep_extensions_done, 1);

  // A pawn reaching the seventh with check (guarded by the rook behind it)
  // in a threat node: 3 + 4 + 3.
  SetUp();
  frame.threat = 1;
  EXPECT_EQ(extend_after("5k2/8/4P3/8/8/8/8/4RK2 w - - 0 1", "e6e7"), 4);
  EXPECT_EQ(search_stats.check_extensions_done, 1);
  EXPECT_EQ(search_stats.threat_extensions_done, 1);
  EXPECT_EQ(search_stats.passed_pawn_extensions_done, 1);
  EXPECT_EQ(search_stats.one_rep_extensions_done, 0);

  // Black's seventh rank is rank 2; a quiet pawn step there gets 3.
  SetUp();
  EXPECT_EQ(extend_after("4k3/8/8/8/8/p7/8/4K3 b - - 0 1", "a3a2"), 3);
  EXPECT_EQ(search_stats.passed_pawn_extensions_done, 1);
  EXPECT_EQ(search_stats.check_extensions_done, 0);

  // In check with several evasions generated: no forced-reply extension.
  SetUp();
  frame.checkers = 1;
  frame.last = list + 2;
  EXPECT_EQ(extend_after("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3"), 0);
}

TEST_F(Rules, OnlyChecksThatHoldTheirMaterialAreExtended) {
  struct Case {
    const char *fen, *move;
    int extension;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 3},      // nothing can take the rook
      {"4k3/4p3/8/8/4N3/8/8/4K3 w - - 0 1", "e4f6", 0},   // the pawn takes the knight
      {"4k3/5p2/8/8/8/8/8/4KQ2 w - - 0 1", "f1f7", 0},    // a pawn for the queen
      {"4k3/5p2/8/8/8/8/5Q2/4KR2 w - - 0 1", "f2f7", 3},  // the rook guards f7 from the king
      {"4k3/4r3/8/8/8/8/8/4RK2 w - - 0 1", "e1e7", 3},    // Rxe7+ Kxe7: an even trade
  };
  for (const Case &c : cases) {
    SetUp();
    EXPECT_EQ(extend_after(c.fen, c.move), c.extension) << c.fen << " " << c.move;
    EXPECT_EQ(search_stats.check_extensions_done, c.extension ? 1 : 0) << c.fen;
  }
}

TEST_F(Rules, LateMovesAreReducedFromTwoPlies) {
  // The move is made when the search asks; here a quiet one.
  initialize_board("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  ASSERT_TRUE(make_move(coord_move("e1d2")));
  struct Case {
    int moves, extension, depth, reduce;
  };
  const Case cases[] = {
      {3, 0, 8, 1}, {5, 0, 40, 1}, {3, 0, 7, 0}, {2, 0, 8, 0}, {3, 3, 8, 0}, {3, 4, 40, 0},
  };
  for (const Case &c : cases) {
    frame.moves = c.moves;
    frame.extension = c.extension;
    frame.depth = c.depth;
    EXPECT_EQ(should_reduce(&frame), c.reduce) << c.moves << " " << c.extension << " " << c.depth;
  }
  // A capture that holds its material is searched at full depth however
  // late it comes; one that loses it in the exchange is reduced.
  struct Capture {
    const char *fen, *move;
    int reduce;
  };
  const Capture captures[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},    // a free pawn
      {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},  // pawn for pawn
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 1},   // queen for pawn
  };
  frame.moves = 5;
  frame.extension = 0;
  frame.depth = 40;
  for (const Capture &c : captures) {
    initialize_board(c.fen);
    ASSERT_TRUE(make_move(coord_move(c.move)));
    EXPECT_EQ(should_reduce(&frame), c.reduce) << c.fen << " " << c.move;
  }
}

TEST_F(Rules, LateMoveReductionGrowsWithDepthAndMoveNumber) {
  // One ply at least; more for later moves and deeper nodes; a PV node's
  // moves a ply less, but never below one ply.
  auto r = [this](int depth, int moves, int type) {
    frame.depth = depth;
    frame.moves = moves;
    frame.node_type = type;
    return late_move_reduction(&frame);
  };
  EXPECT_EQ(r(8, 3, NODE_CUT), 4);
  EXPECT_EQ(r(8, 3, NODE_PV), 4);
  EXPECT_GT(r(40, 20, NODE_ALL), r(40, 4, NODE_ALL));
  EXPECT_GT(r(40, 20, NODE_ALL), r(12, 20, NODE_ALL));
  EXPECT_EQ(r(40, 20, NODE_PV), r(40, 20, NODE_ALL) - 4);
  // Depth and move number beyond the table use its last entry.
  EXPECT_EQ(r(4000, 200, NODE_CUT), r(252, 63, NODE_CUT));
}

TEST_F(Rules, NullMoveConditions) {
  // A quiet middlegame position, level material: the pass is tried in a
  // cut or all node whose static score reaches beta, not in a PV node, not
  // below beta, not after a pass, not with only king and pawns.
  initialize_board("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4");
  ASSERT_TRUE(make_move(coord_move("f1b5")));
  frame.static_eval = 30;
  frame.beta = 20;
  frame.node_type = NODE_CUT;
  EXPECT_EQ(null_move_allowed(&frame), 1);
  frame.node_type = NODE_ALL;
  EXPECT_EQ(null_move_allowed(&frame), 1);
  frame.node_type = NODE_PV;
  EXPECT_EQ(null_move_allowed(&frame), 0);
  frame.node_type = NODE_CUT;
  frame.beta = 31;
  EXPECT_EQ(null_move_allowed(&frame), 0);
  frame.beta = 20;
  ASSERT_TRUE(make_move(0));
  EXPECT_EQ(null_move_allowed(&frame), 0);
  initialize_board("8/8/8/2Kp4/3Pk3/8/8/8 w - - 0 1");
  EXPECT_EQ(null_move_allowed(&frame), 0);
  // Three plies, and a quarter ply more for every six quarter plies.
  frame.depth = 8;
  EXPECT_EQ(null_reduction(&frame), 13);
  frame.depth = 48;
  EXPECT_EQ(null_reduction(&frame), 20);
}

TEST_F(Rules, StaticScoreCutsNearTheLeaves) {
  // A pawn per ply of depth above beta cuts a cut or all node up to three
  // plies from the leaves; not a PV node, not in check, not deeper, not
  // when beta is a known win.
  struct Case {
    int depth, eval, beta, type, checkers, cuts;
  };
  const Case cases[] = {
      {4, 100, 0, NODE_CUT, 0, 1},
      {4, 99, 0, NODE_CUT, 0, 0},
      {12, 300, 0, NODE_ALL, 0, 1},
      {12, 299, 0, NODE_ALL, 0, 0},
      {16, 2000, 0, NODE_CUT, 0, 0},
      {4, 2000, 0, NODE_PV, 0, 0},
      {4, 2000, 0, NODE_CUT, 1, 0},
      {4, 9000, KNOWN_WIN, NODE_CUT, 0, 0},
      {4, -5100, -KNOWN_WIN, NODE_CUT, 0, 0},
  };
  for (const Case &c : cases) {
    frame.depth = c.depth;
    frame.static_eval = (VALUE)c.eval;
    frame.beta = (VALUE)c.beta;
    frame.node_type = c.type;
    frame.checkers = c.checkers;
    EXPECT_EQ(static_eval_cuts(&frame), c.cuts) << c.depth << " " << c.eval << " " << c.type;
  }
}

TEST_F(Rules, FutilityNearTheLeaves) {
  // White is a rook and a queen down; with alpha at -500 a quiet move
  // cannot bring the static score back, taking the queen can.
  auto position = [this](const char *fen) {
    initialize_board(fen);
    EVAL_INFO info;
    frame.static_eval = evaluate(&info);
  };
  position("r3k3/8/8/8/8/3q4/4P3/4K3 w - - 0 1");
  ASSERT_LT(frame.static_eval, -1000);
  frame.alpha = -500;
  frame.depth = 4;
  frame.move = coord_move("e2e3");
  frame.moves = 0;
  EXPECT_EQ(move_is_futile(&frame), 0);  // the first move is always searched
  frame.moves = 1;
  EXPECT_EQ(move_is_futile(&frame), 1);
  frame.move = coord_move("e2d3");
  EXPECT_EQ(move_is_futile(&frame), 0);
  // Up to two plies from the leaves, counted with the extension left in the
  // frame by the previous move; three plies are not tested.
  frame.move = coord_move("e2e3");
  frame.depth = 12;
  frame.extension = -4;
  EXPECT_EQ(move_is_futile(&frame), 1);
  frame.extension = 0;
  EXPECT_EQ(move_is_futile(&frame), 0);
  // Two plies from the leaves the margin is two pawns: 150 short of alpha
  // is futile one ply from the leaves but not two.
  frame.alpha = (VALUE)(frame.static_eval + 150);
  frame.depth = 4;
  EXPECT_EQ(move_is_futile(&frame), 1);
  frame.depth = 8;
  EXPECT_EQ(move_is_futile(&frame), 0);
  // With alpha far below the score the move is kept; in check every
  // evasion is searched.
  frame.depth = 4;
  frame.alpha = -2000;
  EXPECT_EQ(move_is_futile(&frame), 0);
  frame.alpha = -500;
  frame.checkers = 1;
  EXPECT_EQ(move_is_futile(&frame), 0);
  frame.checkers = 0;

  // A check is never futile, however far behind: with a rook on h1 White
  // is 800 down, the quiet e3 is still skipped but Rh8+ is searched.
  position("r3k3/8/8/8/8/3q4/4P3/4K2R w - - 0 1");
  frame.move = coord_move("e2e3");
  EXPECT_EQ(move_is_futile(&frame), 1);
  frame.move = coord_move("h1h8");
  EXPECT_EQ(move_is_futile(&frame), 0);
}

TEST_F(Rules, MovesThatLoseMaterialNearTheLeaves) {
  // The knight can go to d5 (taken by the pawn on e6: a knight lost) or
  // e4 (safe); the queen can take the pawn on b5 (defended by the a6 pawn:
  // a queen for a pawn), go to e4 (safe) or give a check on h7 that loses
  // her to the king.
  initialize_board("7k/8/p3p3/1p6/8/2N5/8/1Q4K1 w - - 0 1");
  struct Case {
    int depth;
    const char *move;
    int score, checkers, loses;
  };
  const Case cases[] = {
      {4, "c3d5", 0, 0, 1},                  // a knight down one ply from the leaves
      {12, "c3d5", 0, 0, 1},                 // and three plies
      {16, "c3d5", 0, 0, 0},                 // four plies leave a knight's worth of margin
      {4, "c3e4", 0, 0, 0},                  // a safe square
      {16, "b1b5", 0, 0, 1},                 // a queen for a pawn, four plies
      {20, "b1b5", 0, 0, 0},                 // five plies: searched however it loses
      {4, "b1e4", 0, 0, 0},                  // a quiet queen move to a safe square
      {4, "b1b5", 0, 1, 0},                  // in check every evasion is searched
      {4, "b1b5", SCORE_HASH_MOVE, 0, 0},    // the table's move
      {4, "b1b5", SCORE_THREAT_MOVE, 0, 0},  // the answer to the pass
      {4, "b1h7", 0, 0, 0},                  // a check, even one that loses the queen
  };
  for (const Case &c : cases) {
    frame.depth = c.depth;
    frame.move = coord_move(c.move) | ((MOVE)c.score << 15);
    frame.checkers = c.checkers;
    EXPECT_EQ(move_loses_material(&frame), c.loses) << c.depth << " " << c.move;
  }
}

TEST_F(Rules, ConnectedMoves) {
  // Squares only matter, so the moves need not be legal anywhere.
  auto m = [](int from, int to) { return MAKE_MOVE(from, to, 0); };
  EXPECT_EQ(moves_are_connected(m(12, 28), m(28, 36)), 1);  // e2e4 then e4e5
  EXPECT_EQ(moves_are_connected(m(6, 21), m(23, 6)), 1);    // Ng1f3 then h3g1
  EXPECT_EQ(moves_are_connected(m(1, 33), m(0, 7)), 1);     // Rb1b5 opens a1-h1
  EXPECT_EQ(moves_are_connected(m(1, 33), m(0, 56)), 0);    // ...not a1-a8
  EXPECT_EQ(moves_are_connected(m(12, 28), m(6, 21)), 0);
  EXPECT_EQ(moves_are_connected(0, m(6, 21)), 0);
  EXPECT_EQ(moves_are_connected(m(12, 28), 0), 0);
}

struct Clock : testing::Test {
  int saved_protocol = front_end.protocol;
  void SetUp() override {
    search_settings.max_depth = search_settings.max_nodes = 0;
    front_end.protocol = PROTOCOL_CONSOLE;
  }
  void TearDown() override {
    search_settings.max_depth = search_settings.max_nodes = 0;
    front_end.protocol = saved_protocol;
    front_end.engine_state = ENGINE_IDLE;
    set_time_control(0, 300000, 0);
    game_clock.time_limit_soft = game_clock.time_limit_hard = 0;
  }
  // A search that started `elapsed` milliseconds ago.
  void elapsed(int ms) { game_clock.search_start_time = get_time() - ms; }
  // time_is_up() exactly ms into the search: a call during which the clock
  // moved on (a busy machine may hold the test up anywhere) is made again,
  // so the answer never depends on the machine's speed.
  int time_is_up_at(int ms) {
    for (;;) {
      elapsed(ms);
      int up = time_is_up();
      if (get_time() - game_clock.search_start_time == ms) return up;
    }
  }
};

TEST_F(Clock, TimeLimitsFromTheClock) {
  struct Case {
    int moves, base, increment, remaining, soft, hard;
  };
  const Case cases[] = {
      {0, 300000, 0, 300000, 4687, 18748},   // sudden death: clock / 64
      {40, 300000, 0, 300000, 1851, 7404},   // 80 plies left: clock / 162
      {0, 60000, 2000, 60000, 2875, 11500},  // clock / 32 + increment / 2
      {40, 300000, 0, 50000, 205, 820},      // under a minute: two thirds
      {0, 300000, 0, 2000, 31, 124},         // soft never above clock / 8
      {0, 300000, 60000, 3000, 375, 1500},   // clock / 8 and clock / 2 cap it
  };
  for (const Case &c : cases) {
    set_time_control(c.moves, c.base, c.increment);
    game_clock.player_clock[0].remaining = c.remaining;
    set_time_limit();
    EXPECT_EQ(game_clock.time_limit_soft, c.soft) << c.moves << " " << c.base << " " << c.increment;
    EXPECT_EQ(game_clock.time_limit_hard, c.hard) << c.moves << " " << c.base << " " << c.increment;
  }
}

TEST_F(Clock, TimeLineOnTheConsoleOnly) {
  set_time_control(0, 300000, 0);
  {
    PrintCapture out;
    set_time_limit();
    EXPECT_EQ(out.text(), "Time: (us=5:00 them=5:00) soft=4.687 hard=18.748\n");
  }
  front_end.protocol = PROTOCOL_UCI;
  PrintCapture out;
  set_time_limit();
  EXPECT_EQ(out.text(), "");
}

TEST_F(Clock, FixedModesLeaveNoClockLimits) {
  set_time_control(0, 300000, 0);
  set_time_limit();
  ASSERT_GT(game_clock.time_limit_soft, 0);
  search_settings.max_depth = 20;
  PrintCapture out;
  set_time_limit();
  EXPECT_EQ(game_clock.time_limit_soft, 0);
  EXPECT_EQ(game_clock.time_limit_hard, 0);
  EXPECT_EQ(out.text(), "");
}

TEST_F(Clock, StopRules) {
  front_end.engine_state = ENGINE_THINKING;
  // A fixed depth of 5 plies stops when iteration 6 begins.
  search_settings.max_depth = 20;
  game_clock.time_limit_soft = game_clock.time_limit_hard = 0;
  elapsed(0);
  root_state.current_depth = 20;
  EXPECT_EQ(time_is_up(), 0);
  root_state.current_depth = 24;
  EXPECT_EQ(time_is_up(), 1);
  search_settings.max_depth = 0;

  // A fixed time per move.
  set_time_control(0, 0, 1000);
  root_state.current_depth = 8;
  EXPECT_EQ(time_is_up_at(900), 0);
  EXPECT_EQ(time_is_up_at(1100), 1);
  set_time_control(0, 300000, 0);

  // The clock: the first iteration always completes, the first three stop
  // only at the hard limit.
  game_clock.time_limit_soft = 1000;
  game_clock.time_limit_hard = 5000;
  root_state.current_depth = 4;
  EXPECT_EQ(time_is_up_at(60000), 0);
  root_state.current_depth = 12;
  EXPECT_EQ(time_is_up_at(4000), 0);
  EXPECT_EQ(time_is_up_at(5001), 1);

  // Pondering, analysis and infinite searches never stop for time.
  for (int state : {ENGINE_PONDERING, ENGINE_ANALYZING, ENGINE_INFINITE}) {
    front_end.engine_state = state;
    EXPECT_EQ(time_is_up(), 0) << state;
  }
}

TEST_F(Clock, SoftLimitStretchesWithAFallingScore) {
  front_end.engine_state = ENGINE_THINKING;
  game_clock.time_limit_soft = 1000;
  game_clock.time_limit_hard = 100000;
  root_state.current_depth = 16;
  root_state.last_root_score = 0;
  for (int i = 0; i <= MAX_PLY; i++) {
    search_stats.best_score_by_depth[i] = NO_VALUE;
    search_stats.pv_changes_by_depth[i] = 0;
  }
  struct Case {
    int score, changes, stop_before, stop_at;  // stop at stop_at, not before
  };
  const Case cases[] = {
      {-200, 0, 3400, 3500},  // factor 10: 3.5 times the soft limit
      {-10, 0, 900, 1000},    // steady score: the soft limit itself
      {100, 0, 1700, 1750},   // rising 71..160: factor 3
      {-400, 6, 4900, 5000},  // factor 16 + 2, capped at 16
      {0, 6, 1400, 1500},     // only best-move changes: factor 2
  };
  for (const Case &c : cases) {
    search_stats.best_score_by_depth[4] = (VALUE)c.score;
    search_stats.pv_changes_by_depth[4] = c.changes;
    EXPECT_EQ(time_is_up_at(c.stop_before), 0) << c.score << " " << c.changes;
    EXPECT_EQ(time_is_up_at(c.stop_at), 1) << c.score << " " << c.changes;
  }
  // Before iteration 4 has a score, iteration 3's is taken.
  search_stats.best_score_by_depth[4] = NO_VALUE;
  search_stats.best_score_by_depth[3] = -200;
  search_stats.pv_changes_by_depth[3] = 0;
  EXPECT_EQ(time_is_up_at(3400), 0);
  EXPECT_EQ(time_is_up_at(3500), 1);
}

struct Settings : testing::Test {
  void SetUp() override {
    front_end.protocol = PROTOCOL_CONSOLE;
    initialize_cmds();
  }
  void TearDown() override {
    search_settings.max_depth = 0;
    front_end.output_limit = 10000;
    front_end.post = front_end.hard = 1;
    set_time_control(0, 300000, 0);
    initialize_board(nullptr);
  }
  std::string run(const char *line) {
    char buffer[256];
    strcpy(buffer, line);
    PrintCapture out;
    EXPECT_EQ(command(buffer), 1) << line;
    return out.text();
  }
};

TEST_F(Settings, LevelStAndSd) {
  run("level 40 5 0");
  EXPECT_EQ(game_clock.time_control.moves_per_period, 40);
  EXPECT_EQ(game_clock.time_control.base_time, 300000);
  EXPECT_EQ(game_clock.time_control.increment, 0);
  EXPECT_EQ(game_clock.time_control.moves_left, 80);
  run("level 40 4:30 0");
  EXPECT_EQ(game_clock.time_control.base_time, 270000);
  run("level 0 2 12");
  EXPECT_EQ(game_clock.time_control.base_time, 120000);
  EXPECT_EQ(game_clock.time_control.increment, 12000);
  // Interfaces send fractional increments.
  run("level 0 1 0.5");
  EXPECT_EQ(game_clock.time_control.increment, 500);
  EXPECT_EQ(run("level 40 5"), "Usage: level moves base increment\n");

  // The engine aims a little short of a fixed time per move (a twentieth,
  // at most 50 ms) so that its move reaches the interface in time.
  run("st 3");
  EXPECT_EQ(game_clock.time_control.time_per_move, 2950);
  run("st 1");
  EXPECT_EQ(game_clock.time_control.time_per_move, 950);
  run("st 3");
  EXPECT_EQ(game_clock.time_control.base_time, 0);
  EXPECT_EQ(run("st"), "Usage: st time\n");

  run("sd 63");
  EXPECT_EQ(search_settings.max_depth, 252);
  EXPECT_EQ(run("sd 0"), "tellusererror Depth must be between 1 and 63.\n");
  EXPECT_EQ(run("sd 64"), "tellusererror Depth must be between 1 and 63.\n");
  EXPECT_EQ(search_settings.max_depth, 252);
  EXPECT_EQ(run("sd"), "Usage: sd depth\n");
}

TEST_F(Settings, SwitchesAndOutputMinimum) {
  run("easy");
  EXPECT_EQ(front_end.hard, 0);
  run("hard");
  EXPECT_EQ(front_end.hard, 1);
  run("nopost");
  EXPECT_EQ(front_end.post, 0);
  run("post");
  EXPECT_EQ(front_end.post, 1);
  initialize_board("4k3/8/8/8/8/8/8/4K2R b - - 0 1");
  run("go");
  EXPECT_EQ(front_end.kova_side, BLACK);

  EXPECT_EQ(run("omin 500"), "Output minimum set at 500 nodes.\n");
  EXPECT_EQ(front_end.output_limit, 500);
  EXPECT_EQ(run("omin -1"), "Node count must be >= 0.\n");
  EXPECT_EQ(front_end.output_limit, 500);
  EXPECT_EQ(run("omin"), "Usage: omin node_count\n");
}

}  // namespace
