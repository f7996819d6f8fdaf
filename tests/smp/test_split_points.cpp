// Split points, step by step: the shared region is built in this process
// and each simulated process has its own position record, swapped into the
// global board in turn, so that every message and shared-list step can be
// watched in order.
#include <algorithm>
#include <memory>
#include <vector>

#include "test_main_env.h"

namespace {

SMP_BLOCK blocks[MAX_PROCESSES];
SPLIT_POINT records[MAX_SPLIT_POINTS];
TREE_BLOCK trees[MAX_PROCESSES * MAX_PROCESSES];
SMP_DATA data;

const char *middlegame = "r1bqkb1r/pp1n1ppp/2p1pn2/8/2BP4/2N1PN2/PP3PPP/R1BQK2R b KQkq -";

struct SplitPoints : testing::Test {
  std::unique_ptr<BOARD[]> boards{new BOARD[MAX_PROCESSES]};
  int current = 0;
  SMP_BLOCK *saved_self = smp_state.smp_self;
  SMP_DATA *saved_data = smp_state.smp_data;
  SEARCH_BLOCK *s = board.search_stack;

  void SetUp() override {
    memset((void *)blocks, 0, sizeof blocks);
    memset((void *)records, 0, sizeof records);
    memset((void *)trees, 0, sizeof trees);
    memset((void *)&data, 0, sizeof data);
    smp_state.smp_block = blocks;
    smp_state.split_point = records;
    smp_state.tree_block = trees;
    smp_state.smp_data = &data;
    smp_state.process_count = MAX_PROCESSES;
    hash_clear();
    initialize_board(middlegame);
    root_state.root_entry = board.game_entry;
    for (SPLIT_POINT &r : records) smp_copy_root(&r.image, &board);
    for (int p = 0; p < MAX_PROCESSES; p++) {
      blocks[p].process_number = p;
      board.process_id = p;
      smp_clear_split_stack();
      boards[p] = board;
    }
    board = boards[0];
    smp_state.smp_self = &blocks[0];
    current = 0;
  }

  void TearDown() override {
    smp_state.smp_block = nullptr;
    smp_state.split_point = nullptr;
    smp_state.tree_block = nullptr;
    smp_state.smp_data = saved_data;
    smp_state.smp_self = saved_self;
    smp_state.process_count = 1;
    board.process_id = 0;
    smp_clear_split_stack();
    initialize_board(nullptr);
  }

  // Continues as process p.
  void as(int p) {
    boards[current] = board;
    board = boards[p];
    smp_state.smp_self = &blocks[p];
    current = p;
  }

  // The master's stack: the root move made, the node at ply 1 in its move
  // loop with two moves searched, its third move made and that child just
  // pushed (the top frame).
  SEARCH_BLOCK *master_in_node() {
    as(0);
    memset((void *)s, 0, sizeof s[0]);
    s[0].state = SEARCH_RETURN;
    MOVE list[256];
    MOVE *end = generate_moves(list);
    for (MOVE *p = list; p < end && !make_move(*p); p++) {
    }
    search_call(&s[0], 0, 24, 1, -100, 100, board.move_stack, NODE_PV, SEARCH_RETURN);
    s[1].checkers = check_squares();
    MOVE m;
    for (;;) {
      m = select_move(&s[1]);
      if (make_move(m)) break;
    }
    first_move = MOVE_BITS(m);
    node_key = board.game_entry[-1].hashkey;
    s[1].move = m;
    s[1].moves = 2;
    s[1].move_made = 1;
    search_call(&s[1], 0, 20, 2, -100, 100, s[1].last, NODE_PV, SEARCH_3);
    return &s[2];
  }

  // The master takes back the move at ply 1 as its return point would,
  // so that the node is its top frame.
  void master_back_at_node() {
    as(0);
    unmake_move();
    s[1].move_made = 0;
  }

  // Hands out the node's next move to the current process, as its move loop
  // does at a split-point frame; 0 when the list is used up.
  MOVE next_shared_move() {
    SEARCH_BLOCK *f = &board.search_stack[1];
    move_list_get(f);
    MOVE m = select_move(f);
    move_list_put(f);
    return MOVE_BITS(m);
  }

  // Process p joins the split point and takes the next shared move, whose
  // search returned `score` with the move as its line: the member's frame,
  // ready for merge (null if it could not join).
  SEARCH_BLOCK *member_with_score(int p, int index, VALUE score, MOVE *move) {
    as(p);
    SEARCH_BLOCK *f = attach(index);
    if (!f) return nullptr;
    *move = next_shared_move();
    f->best_score = f->alpha = score;
    f->best_move_number = f->moves;
    board.pv[1][0] = *move;
    board.pv[1][1] = 0;
    return f;
  }

  std::vector<std::pair<int, int>> queue_of(int p) {
    std::vector<std::pair<int, int>> q;
    for (int i = 0; i < blocks[p].message_count; i++)
      q.push_back({blocks[p].message[i][0], blocks[p].message[i][1]});
    return q;
  }

  MOVE first_move = 0;
  HASHKEY node_key = 0;
};

TEST_F(SplitPoints, RequestsAreRefusedOrAnsweredByTheNodeTheyName) {
  SEARCH_BLOCK *top = master_in_node();
  const int id = s[1].id;
  // Deeper than the owner's top frame, or a frame that is not there.
  EXPECT_EQ(split(top, 3, s[2].id), -1);
  EXPECT_EQ(split(top, 1, id + 1), -1);
  // A node without a move searched is not shared.
  EXPECT_EQ(split(top, 2, s[2].id), -1);
  EXPECT_EQ(data.split_count, 0);

  int index = split(top, 1, id);
  ASSERT_GE(index, 0);
  const SPLIT_POINT &sp = records[index];
  EXPECT_TRUE(sp.active);
  EXPECT_FALSE(sp.closed);
  EXPECT_EQ(sp.member_count, 1);
  EXPECT_TRUE(sp.member[0]);
  EXPECT_EQ(sp.split_frame->state, SEARCH_JOIN);
  EXPECT_EQ(sp.split_frame->move_made, 0);
  int shared = 0;
  while (sp.shared_moves[shared]) shared++;
  EXPECT_EQ(shared, s[1].last - s[1].next);
  EXPECT_EQ(data.split_count, 1);
  EXPECT_EQ(data.active_splits, 1);
  EXPECT_EQ(*board.split_ply_top, 1);

  // The same node again: the split point that exists.
  EXPECT_EQ(split(top, 1, id), index);
  EXPECT_EQ(data.split_count, 1);
  // A shallower node than the innermost split point is refused.
  EXPECT_EQ(split(top, 0, s[0].id), -1);
}

// Which node of a busy process's snapshot an idle process asks to split:
// a node whose first move is still being searched only if it is an
// all-node (it needs every move anyway); the request names the node by ply
// and id. The stop flag makes the request return at once, leaving the
// value it sent in the owner's block.
TEST_F(SplitPoints, AnIdleProcessAsksForAnAllNodeAtOnceAndOthersAfterTheirFirstMove) {
  struct Case {
    int node_type, moves;
    bool asked;
  } cases[] = {
      {NODE_ALL, 1, true}, {NODE_CUT, 1, false}, {NODE_PV, 1, false},
      {NODE_CUT, 2, true}, {NODE_PV, 2, true},   {NODE_ALL, 0, false},
  };
  data.stop_flag = 1;
  for (const Case &c : cases) {
    TREE_BLOCK &t = trees[0 * MAX_PROCESSES + 1];
    memset((void *)&t, 0, sizeof t);
    SEARCH_BLOCK &f = t.frames[1];
    f.state = SEARCH_3;
    f.ply = 1;
    f.id = 77;
    f.depth = 20;
    f.phase = PHASE_HASH_MOVE;
    f.node_type = c.node_type;
    f.moves = c.moves;
    t.frames_end = t.frames + 2;
    t.valid = 1;
    blocks[1].request_value = 0;
    EXPECT_EQ(find_split_point(), -1);
    EXPECT_EQ(blocks[1].request_value, c.asked ? 1 + 128 * 77 : 0)
        << "type " << c.node_type << ", moves " << c.moves;
    EXPECT_FALSE(t.valid);
  }
}

TEST_F(SplitPoints, NoSplitBeyondSixteen) {
  SEARCH_BLOCK *top = master_in_node();
  for (SPLIT_POINT &r : records) r.active = 1;
  data.active_splits = MAX_SPLIT_POINTS;
  EXPECT_EQ(split(top, 1, s[1].id), -1);
  EXPECT_EQ(data.split_count, 0);
  EXPECT_EQ(*board.split_ply_top, -1);
}

// A busy process shares the node it is at only when someone waits for work;
// the waiting process may then join a node below a split point whose moves
// are all handed out, but not below one whose node is done with.
TEST_F(SplitPoints, ANodeIsOfferedToAWaitingProcessAndJoinedBelowAnExhaustedOne) {
  master_in_node();
  master_back_at_node();
  offer_split(&s[1]);
  EXPECT_EQ(data.split_count, 0) << "nobody waits";
  data.waiting[2] = 1;
  offer_split(&s[1]);
  ASSERT_EQ(data.split_count, 1);
  ASSERT_EQ(*board.split_ply_top, 1);
  SPLIT_POINT *outer = *board.split_top;

  // The master goes on at ply 2: one move searched there.
  MOVE m = next_shared_move();
  ASSERT_TRUE(m);
  ASSERT_TRUE(make_move(m));
  s[1].move = m;
  s[1].move_made = 1;
  search_call(&s[1], 0, 20, 2, -100, 100, s[1].last, NODE_PV, SEARCH_3);
  s[2].checkers = check_squares();
  ASSERT_TRUE(select_move(&s[2]));
  s[2].moves = 1;
  s[2].state = SEARCH_3;
  offer_split(&s[2]);
  ASSERT_EQ(data.split_count, 2);
  int inner = (int)(*board.split_top - records);

  as(2);
  outer->closed = SPLIT_DONE;
  EXPECT_EQ(attach(inner), nullptr);
  outer->closed = SPLIT_EXHAUSTED;
  SEARCH_BLOCK *f = attach(inner);
  ASSERT_EQ(f, &board.search_stack[2]);
  EXPECT_EQ(outer->member_count, 2);
  EXPECT_EQ(records[inner].member_count, 2);
  EXPECT_EQ(data.waiting[2], 0);
}

TEST_F(SplitPoints, MembersShareTheListAndTheLastOneFinishesTheNode) {
  SEARCH_BLOCK *top = master_in_node();
  int index = split(top, 1, s[1].id);
  ASSERT_GE(index, 0);
  SPLIT_POINT &sp = records[index];

  // Process 1 joins: it replays the path to the node and resumes there.
  as(1);
  SEARCH_BLOCK *f = attach(index);
  ASSERT_EQ(f, &board.search_stack[1]);
  EXPECT_EQ(f->state, SEARCH_JOIN);
  EXPECT_EQ(board.hashkey, node_key);
  EXPECT_EQ(board.game_entry, root_state.root_entry + 1);
  EXPECT_EQ(*board.split_ply_top, 1);
  EXPECT_EQ(sp.member_count, 2);
  EXPECT_TRUE(sp.member[1]);
  EXPECT_EQ(blocks[1].is_idle, 0);
  // Joining twice is refused.
  EXPECT_EQ(attach(index), nullptr);

  // Both members take moves in turn: every move of the node is handed out
  // exactly once (the master searched the first one before the split).
  master_back_at_node();
  std::vector<MOVE> handed = {first_move};
  for (int turn = 0, done = 0; done < 2; turn ^= 1) {
    as(turn);
    MOVE m = next_shared_move();
    if (m)
      handed.push_back(m);
    else
      done++;
  }
  MOVE list[256];
  MOVE *end = generate_moves(list);
  std::vector<MOVE> generated;
  for (MOVE *p = list; p < end; p++) generated.push_back(MOVE_BITS(*p));
  std::sort(handed.begin(), handed.end());
  std::sort(generated.begin(), generated.end());
  EXPECT_EQ(handed, generated);

  // Process 1 runs out of moves and leaves; the master, alone now, is told.
  as(1);
  SEARCH_BLOCK *left = detach(&board.search_stack[1]);
  EXPECT_EQ(left->state, SEARCH_WAIT);
  EXPECT_EQ(board.game_entry, root_state.root_entry);
  EXPECT_EQ(*board.split_ply_top, -1);
  EXPECT_TRUE(sp.closed);
  EXPECT_EQ(sp.member_count, 1);
  EXPECT_NE(blocks[1].idle_since, 0);
  auto q = queue_of(0);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0], std::make_pair((int)MESSAGE_UNSPLIT, (int)sp.serial));

  // The master takes the node back and finishes it as its own.
  as(0);
  SEARCH_BLOCK *mtop = &s[1];
  handle_messages(&mtop);
  EXPECT_EQ(mtop, &s[1]);
  EXPECT_FALSE(sp.active);
  EXPECT_EQ(data.active_splits, 0);
  EXPECT_EQ(*board.split_ply_top, -1);
  EXPECT_EQ(select_move(&s[1]), 0u);
}

TEST_F(SplitPoints, AFailHighClosesTheNodeAndTheOthersAbandonTheirSubtrees) {
  SEARCH_BLOCK *top = master_in_node();
  int index = split(top, 1, s[1].id);
  ASSERT_GE(index, 0);
  SPLIT_POINT &sp = records[index];
  // Process 1's search of its move returned 150, above beta (100).
  MOVE m;
  SEARCH_BLOCK *f = member_with_score(1, index, 150, &m);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(m, 0u);
  SEARCH_BLOCK *after = merge(f);
  EXPECT_EQ(after->state, SEARCH_WAIT);
  EXPECT_TRUE(sp.closed);
  EXPECT_EQ(data.stop_count, 1);
  EXPECT_EQ(sp.member_count, 1);
  auto q = queue_of(0);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], std::make_pair((int)MESSAGE_UPDATE, (int)sp.serial));
  EXPECT_EQ(q[1], std::make_pair((int)MESSAGE_UNSPLIT, (int)sp.serial));

  // The master, deep in its own move of the node, drops that subtree: the
  // node returns the fail-high value to the root driver's frame.
  as(0);
  SEARCH_BLOCK *mtop = top;
  handle_messages(&mtop);
  EXPECT_EQ(mtop, &s[0]);
  EXPECT_EQ(s[1].return_value, 150);
  EXPECT_EQ(board.game_entry, root_state.root_entry + 1);
  EXPECT_EQ(board.pv[1][0], m);
  EXPECT_FALSE(sp.active);
  EXPECT_EQ(data.active_splits, 0);
  EXPECT_EQ(*board.split_ply_top, -1);
}

TEST_F(SplitPoints, ABetterBoundNarrowsTheWindowsAboveTheNode) {
  SEARCH_BLOCK *top = master_in_node();
  int index = split(top, 1, s[1].id);
  ASSERT_GE(index, 0);
  MOVE m;
  SEARCH_BLOCK *f = member_with_score(1, index, 40, &m);  // above alpha (-100), below beta
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(merge(f), f);
  EXPECT_FALSE(records[index].closed);

  as(0);
  SEARCH_BLOCK *mtop = top;
  handle_messages(&mtop);
  EXPECT_EQ(mtop, top);
  EXPECT_EQ(s[1].alpha, 40);
  EXPECT_EQ(s[1].best_score, 40);
  EXPECT_EQ(s[2].beta, -40);  // the child's window is (-100, -40) now
  EXPECT_EQ(board.pv[1][0], m);
}

// The master's move of the node is a zero-window test against the old
// bound (-100) when another member raises the bound to 40. The test cannot
// tell whether the move beats 40: the node searches it again with the new
// window instead of taking it as no better.
TEST_F(SplitPoints, AZeroWindowTestOverTakenByABetterBoundIsSearchedAgain) {
  SEARCH_BLOCK *top = master_in_node();
  s[1].state = SEARCH_1;
  s[2].alpha = 99;
  s[2].beta = 100;
  int index = split(top, 1, s[1].id);
  ASSERT_GE(index, 0);
  MOVE m;
  SEARCH_BLOCK *f = member_with_score(1, index, 40, &m);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(merge(f), f);

  as(0);
  SEARCH_BLOCK *mtop = top;
  handle_messages(&mtop);
  ASSERT_EQ(mtop, &s[1]);
  EXPECT_EQ(s[1].alpha, 40);
  EXPECT_GT(-s[2].return_value, s[1].alpha);               // search_1 searches it again
  EXPECT_EQ(board.game_entry, root_state.root_entry + 2);  // with the node's move still made
}

TEST_F(SplitPoints, ALaterJoinerTakesTheSharedLineWithTheSharedBound) {
  SEARCH_BLOCK *top = master_in_node();
  // The master's line at the split: its first move, since beaten.
  board.pv[1][0] = first_move;
  board.pv[1][1] = 0;
  int index = split(top, 1, s[1].id);
  ASSERT_GE(index, 0);
  MOVE m;
  SEARCH_BLOCK *f = member_with_score(1, index, 40, &m);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(merge(f), f);

  // Process 2 joins after the better bound: it must hold the line that
  // goes with it, as it may be the one to finish the node.
  as(2);
  SEARCH_BLOCK *g = attach(index);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->alpha, 40);
  EXPECT_EQ(g->best_move_number, f->best_move_number);
  EXPECT_EQ(board.pv[1][0], m);
  EXPECT_EQ(board.pv[1][1], 0u);
}

// A joiner orders the node's subtrees with the killer moves the owner had
// found when it split, not with those of whatever it searched before.
TEST_F(SplitPoints, AJoinerTakesTheOwnersKillerMoves) {
  SEARCH_BLOCK *top = master_in_node();
  memset(move_order.killer_move, 0, sizeof move_order.killer_move);
  move_order.killer_move[2][0] = first_move;
  move_order.killer_move[3][1] = first_move;
  int index = split(top, 1, s[1].id);
  ASSERT_GE(index, 0);
  // The owner goes on and finds other killers; the joiner had its own.
  move_order.killer_move[2][0] = 0;
  as(1);
  for (auto &row : move_order.killer_move) row[0] = row[1] = 0x1234;
  ASSERT_NE(attach(index), nullptr);
  EXPECT_EQ(move_order.killer_move[2][0], first_move);
  EXPECT_EQ(move_order.killer_move[3][1], first_move);
  EXPECT_EQ(move_order.killer_move[2][1], 0u);
  EXPECT_EQ(move_order.killer_move[5][0], 0u);
}

// The root moves after the first, shared: each process takes the next one
// and searches it with a zero window at the best score; a test that fails
// high is searched again with the window open above the best score as it
// stands then, and a move that beats it becomes the best, with its line.
// Nodes are charged to the move of the process that searched them, and the
// master's wait ends once the last move is done.
TEST_F(SplitPoints, SharedRootMovesAreEachSearchedOnceAndTheBestOneWins) {
  MOVE list[256];
  MOVE *end = check_legality(list, generate_moves(list));
  ASSERT_GE(end - list, 3);
  const MOVE moves[3] = {MOVE_BITS(list[0]), MOVE_BITS(list[1]), MOVE_BITS(list[2])};
  const VALUE best = 20;
  root_state.current_depth = 24;
  open_root_split(best, moves, 3);
  ROOT_SPLIT &rs = data.root_split;

  // Processes 1 and 2 take the first two moves, in order.
  for (int p = 1; p <= 2; p++) {
    as(p);
    SEARCH_BLOCK *f = root_split_take();
    ASSERT_EQ(f, &board.search_stack[1]);
    EXPECT_EQ(board.game_entry, root_state.root_entry + 1);
    EXPECT_EQ(root_state.root_entry->move, moves[p - 1]);
    EXPECT_EQ(f->ply, 1);
    EXPECT_EQ(f->depth, 20);
    EXPECT_EQ(f->alpha, -best - 1);
    EXPECT_EQ(f->beta, -best);
    EXPECT_EQ(board.search_stack[0].state, SEARCH_ROOT_RETURN);
    EXPECT_EQ(rs.slot[p - 1].state, ROOT_SLOT_TAKEN);
  }

  // Process 2's move beats the best score with a score of 35 at once...
  as(2);
  blocks[2].node_count += 700;
  board.search_stack[1].return_value = -36;
  SEARCH_BLOCK *f = search_root_return(&board.search_stack[0]);
  ASSERT_EQ(f, &board.search_stack[1]);
  EXPECT_EQ(f->alpha, -MATE);
  EXPECT_EQ(f->beta, -best);
  f->return_value = -35;
  board.pv[2][0] = 0;
  board.pv[1][0] = moves[0];  // any reply will do for the line
  board.pv[1][1] = 0;
  f = search_root_return(&board.search_stack[0]);
  EXPECT_EQ(rs.alpha, 35);
  EXPECT_EQ(rs.best_slot, 1);
  EXPECT_EQ(rs.changes, 1);
  EXPECT_EQ(rs.slot[1].line[0], moves[1]);
  EXPECT_EQ(rs.slot[1].line[1], moves[0]);
  EXPECT_EQ(rs.slot[1].score, 35);
  EXPECT_EQ(rs.slot[1].nodes, 700u);
  // ...and it takes the last move at once, against the new best score.
  ASSERT_EQ(f, &board.search_stack[1]);
  EXPECT_EQ(root_state.root_entry->move, moves[2]);
  EXPECT_EQ(f->alpha, -36);
  EXPECT_EQ(f->beta, -35);

  // Process 1's test at 20 failed high with 25: the best score is 35 by
  // now, so the move is tested against 35, and fails low there.
  as(1);
  board.search_stack[1].return_value = -25;
  f = search_root_return(&board.search_stack[0]);
  ASSERT_EQ(f, &board.search_stack[1]);
  EXPECT_EQ(f->alpha, -36);
  EXPECT_EQ(f->beta, -35);
  f->return_value = -30;
  f = search_root_return(&board.search_stack[0]);
  EXPECT_EQ(f->state, SEARCH_WAIT);
  EXPECT_EQ(board.game_entry, root_state.root_entry);
  EXPECT_EQ(rs.slot[0].score, 30);
  EXPECT_EQ(rs.alpha, 35);
  EXPECT_EQ(rs.best_slot, 1);
  // Nothing is left to take.
  EXPECT_EQ(root_split_take(), nullptr);

  // The master waits until the last move is done.
  as(0);
  smp_state.master_holds_root_move = 0;
  SEARCH_BLOCK *w = &board.search_stack[1];
  w->state = SEARCH_WAIT;
  EXPECT_NE(search_wait(w), nullptr);
  as(2);
  board.search_stack[1].return_value = 0;
  EXPECT_EQ(search_root_return(&board.search_stack[0])->state, SEARCH_WAIT);
  EXPECT_EQ(rs.done, 3);
  as(0);
  EXPECT_EQ(search_wait(w), nullptr);
  smp_state.master_holds_root_move = 1;
}

TEST_F(SplitPoints, NobodyWaitsForADeadProcessOrAfterAStop) {
  blocks[2].dead = 1;
  EXPECT_EQ(smp_tell(2, REQUEST_SPLIT, 1), -1);
  EXPECT_EQ(blocks[2].request, 0);
  data.stop_flag = 1;
  EXPECT_EQ(smp_tell(1, REQUEST_SPLIT, 1), -1);
  EXPECT_EQ(blocks[1].request, 0);
  EXPECT_EQ(blocks[1].request_lock, 0);
  // No message is queued for a dead process.
  smp_message(2, MESSAGE_COPY_STATE, 0);
  EXPECT_EQ(blocks[2].message_count, 0);
  smp_message(1, MESSAGE_COPY_STATE, 0);
  EXPECT_EQ(blocks[1].message_count, 1);
}

}  // namespace
