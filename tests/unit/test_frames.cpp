/*
 * Checks the handling of search frames and the move lists they refer to. The first test calls
 * search_call on one slot of the board's search stack and reads the result from the slot after it,
 * so its steps share that child and the running frame counter, and their order matters. The other
 * two use local arrays to check how far copy_pv writes and how rebase shifts a frame's move
 * pointers.
 */
#include "test_main_env.h"

namespace {

TEST(SearchCall, FullWidthAndQuiescenceChildren) {
  SEARCH_BLOCK *parent = &board.search_stack[2];
  SEARCH_BLOCK *child = parent + 1;
  // The nonzero fill makes a field that search_call fails to reset show up in the zero checks
  // below.
  memset(child, 0x5A, sizeof *child);  // stale contents of an earlier node
  child->extension = 4;
  child->checkers = 0x1234;
  child->return_value = 77;
  // Planted in the row of the child's ply, 3, so that the call has an old line to clear.
  board.pv[3][0] = MAKE_MOVE(12, 28, 0);
  MOVE *list = board.move_stack + 100;
  uint32_t id = root_state.sb_id;
  search_call(parent, 0, 4, 3, -50, 60, list, NODE_CUT, SEARCH_3);
  EXPECT_EQ(parent->state, SEARCH_3);
  EXPECT_EQ(child->state, SEARCH_START);
  EXPECT_EQ(child->depth, 4);
  EXPECT_EQ(child->ply, 3);
  EXPECT_EQ(child->alpha, -50);
  EXPECT_EQ(child->beta, 60);
  EXPECT_EQ(child->best_score, NO_VALUE);
  EXPECT_EQ(child->node_type, NODE_CUT);
  EXPECT_EQ(child->first, list);
  EXPECT_EQ(child->next, list);
  EXPECT_EQ(child->last, list);
  // The OR is zero only if each of the five fields is zero.
  EXPECT_EQ(
      child->best_move_number | child->phase | child->moves | child->threat | child->move_made, 0);
  EXPECT_EQ(child->hash_move, 0u);
  EXPECT_EQ(child->move, 0u);
  EXPECT_EQ(child->id, id);
  EXPECT_EQ(root_state.sb_id, id + 1);
  EXPECT_EQ(board.pv[3][0], 0u);
  // Left for the child and the parent to use.
  EXPECT_EQ(child->extension, 4);
  EXPECT_EQ(child->checkers, 0x1234u);
  EXPECT_EQ(child->return_value, 77);

  // No depth left: a quiescence node with its check-search counter at 2.
  search_call(parent, 0, 0, 3, -50, 60, list, NODE_PV, SEARCH_1);
  EXPECT_EQ(child->state, QSEARCH_START);
  EXPECT_EQ(child->depth, 2);
  EXPECT_EQ(child->id, id + 1);
  search_call(parent, 0, -3, 3, -50, 60, list, NODE_PV, SEARCH_1);
  EXPECT_EQ(child->state, QSEARCH_START);
  EXPECT_EQ(child->depth, 2);
  // A quiescence parent passes its own counter down unchanged.
  search_call(parent, 1, -1, 3, -50, 60, list, NODE_PV, QSEARCH_1);
  EXPECT_EQ(child->state, QSEARCH_START);
  EXPECT_EQ(child->depth, -1);
  search_call(parent, 1, 1, 3, -50, 60, list, NODE_PV, QSEARCH_1);
  EXPECT_EQ(child->depth, 1);
  EXPECT_EQ(child->state, QSEARCH_START);

  // The frame counter is 32-bit unsigned and wraps (no overflow after 2^31
  // frames).
  root_state.sb_id = UINT32_MAX;
  // The child takes the counter's value before the increment, which then wraps to 0.
  search_call(parent, 0, 4, 3, -50, 60, list, NODE_PV, SEARCH_1);
  EXPECT_EQ(child->id, UINT32_MAX);
  EXPECT_EQ(root_state.sb_id, 0u);
}

TEST(CopyPv, CopiesThroughTerminatorOnly) {
  MOVE source[5] = {1, 2, 3, 0, 9};
  // The 9 lies behind the terminator and the 7s mark untouched elements, so destination[4] must
  // still be 7.
  MOVE destination[6] = {7, 7, 7, 7, 7, 7};
  copy_pv(destination, source);
  EXPECT_EQ(destination[0], 1u);
  EXPECT_EQ(destination[2], 3u);
  EXPECT_EQ(destination[3], 0u);
  EXPECT_EQ(destination[4], 7u);
  MOVE empty[1] = {0};
  copy_pv(destination, empty);
  EXPECT_EQ(destination[0], 0u);
  // Left from the first copy: an empty line writes just its terminator.
  EXPECT_EQ(destination[1], 2u);
}

TEST(Rebase, CopiedFramesPointIntoTheirOwnStore) {
  static MOVE here[64], there[64];
  for (int i = 0; i < 64; i++) {
    here[i] = (MOVE)i;
    // The offset of 1000 shows which store a pointer reaches: there[12] holds 1012.
    there[i] = (MOVE)(1000 + i);
  }
  SEARCH_BLOCK frame = {};
  frame.first = here + 10;
  frame.next = here + 12;
  frame.last = here + 20;
  SEARCH_BLOCK copy = frame;
  rebase(&copy, there - here);
  EXPECT_EQ(copy.first, there + 10);
  EXPECT_EQ(copy.next, there + 12);
  EXPECT_EQ(copy.last, there + 20);
  EXPECT_EQ(*copy.next, 1012u);
  rebase(&copy, here - there);
  EXPECT_EQ(copy.first, frame.first);
  EXPECT_EQ(copy.last, frame.last);
  SEARCH_BLOCK unused = {};
  // Null pointers must stay null even with a nonzero distance.
  rebase(&unused, 5);
  EXPECT_EQ(unused.first, nullptr);
  EXPECT_EQ(unused.last, nullptr);
}

}  // namespace
