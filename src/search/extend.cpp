// The per-move and per-node decisions of the node search: how far a move is
// extended, whether it is reduced, how far a null move reduces, whether a
// move is futile or loses too much material to be searched, and whether two
// moves of one side belong together.
#include <cmath>

#include "kova.h"

// Extension amounts in quarter plies; no command changes them.
const int check_extension = 3;
const int one_rep_extension = 4;
const int threat_extension = 4;
const int passed_pawn_extension = 3;

// How far one move may be extended in all (one ply), the late-move reduction
// and the null-move reduction, in quarter plies.
static const int max_extension = 4;
static const int null_move_reduction = 12;

// Whether the capture just made, of a piece worth `captured`, loses
// material in the exchange that follows: the opponent's best exchange on
// the square, started with its least valuable attacker (or no recapture at
// all), wins back more than the capture took.
static int capture_loses(int captured) {
  const int to = MOVE_TO(board.game_entry[-1].move);
  const BITBOARD attackers = attack_squares(to, board.side_tm);
  for (int p = PAWN; p <= KING; p++) {
    const BITBOARD b = attackers & board.piece_bb[p];
    if (!b) continue;
    const int back = see(to, first_square(b));
    return eval_params.piece_value[captured] - (back > 0 ? back : 0) < 0;
  }
  return 0;
}

// Called with the move already made, so the side to move is the opponent of
// the side that played it. Each rule is counted before the cap so that the
// statistics show how often it fired.
int extend(SEARCH_BLOCK *frame) {
  int e = 0;
  // A check that loses the checking piece in the exchange on its square
  // (or more than the move took) is no forcing line: the opponent takes
  // and is better off, so it earns no deeper look.
  if (in_check() && !capture_loses(board.game_entry[-1].capture)) {
    search_stats.check_extensions_done++;
    e = check_extension;
  }
  // A forced reply: the node is in check and the generated list holds a
  // single evasion. While the hash or threat move is searched the list is
  // still empty and this does not fire.
  if (frame->checkers && frame->last - frame->first == 1) {
    search_stats.one_rep_extensions_done++;
    e += one_rep_extension;
  }
  if (frame->threat) {
    search_stats.threat_extensions_done++;
    e += threat_extension;
  }
  int to = MOVE_TO(frame->move);
  if (board.piece[to] == PAWN && RANK_OF(to) == (board.side_ntm == WHITE ? 6 : 1)) {
    search_stats.passed_pawn_extensions_done++;
    e += passed_pawn_extension;
  }
  return e < max_extension ? e : max_extension;
}

// Late moves of a node with at least two plies left are searched shallower
// (by late_move_reduction) unless something extended them. A capture that
// does not lose material is not reduced: it changes the balance, and a
// shallower look at it is the likeliest to miss what the exchange leads to.
int should_reduce(SEARCH_BLOCK *frame) {
  if (frame->moves < 3 || frame->extension != 0 || frame->depth < 8) return 0;
  const int captured = board.game_entry[-1].capture;
  return captured == EMPTY || capture_loses(captured);
}

// How far a late move is reduced, in quarter plies: one ply at least, more
// the deeper the node and the later the move, as the chance that a move
// this far down the order is the best one falls with both. Moves of a PV
// node are reduced a ply less (never below one ply): a mistake there
// changes the line that is played. The table is filled on first use.
static int reduction_table[2][64][64];

static void init_reduction_table() {
  for (int d = 0; d < 64; d++)
    for (int m = 0; m < 64; m++) {
      const double plies = 0.75 + log(d > 1 ? d : 1) * log(m > 1 ? m : 1) / 2.25;
      int r = (int)(4 * plies);
      if (r < 4) r = 4;
      reduction_table[0][d][m] = r;
      reduction_table[1][d][m] = r - 4 < 4 ? 4 : r - 4;
    }
}

int late_move_reduction(const SEARCH_BLOCK *frame) {
  if (!reduction_table[0][0][0]) init_reduction_table();
  const int d = frame->depth / 4 < 63 ? frame->depth / 4 : 63;
  const int m = frame->moves < 63 ? frame->moves : 63;
  return reduction_table[frame->node_type == NODE_PV][d][m];
}

// The null move reduces three plies, and a quarter ply more for every
// ply and a half of depth: the deeper the node, the more a pass that still
// fails high is trusted.
int null_reduction(const SEARCH_BLOCK *frame) { return null_move_reduction + frame->depth / 6; }

// Passing is only a fair test of a position when some move would not make
// it worse. With nothing but its king and pawns the side to move is often in
// zugzwang, where the pass is the best move it does not have, and a null
// move would prove a lost position good. A pass is only worth its search
// when the position already looks good enough to cut (the static score
// reaches beta), never in a PV node, whose exact score is wanted, and never
// straight after the opponent's pass: two passes in a row only search the
// same position shallower.
int null_move_allowed(const SEARCH_BLOCK *frame) {
  if (board.piece_count[board.side_tm] <= 1) return 0;
  if (frame->node_type == NODE_PV || frame->static_eval < frame->beta) return 0;
  return board.game_entry == board.game_history || MOVE_BITS(board.game_entry[-1].move) != 0;
}

// Near the leaves of a cut or all node not in check, a static score that
// beats beta by more than a margin of a pawn per ply of depth left is taken
// as the node's value: the opponent is not expected to win that much back
// in so few plies. Scores in the known-win band are left to the search.
int static_eval_cuts(const SEARCH_BLOCK *frame) {
  if (frame->node_type == NODE_PV || frame->checkers || frame->depth > 12) return 0;
  if (frame->beta >= KNOWN_WIN || frame->beta <= -KNOWN_WIN) return 0;
  return frame->static_eval - 25 * frame->depth >= frame->beta;
}

// Near the leaves, a move whose capture cannot bring the static score back
// up to alpha (with a pawn's margin one ply from the leaves, two pawns two
// plies from them) is not worth searching, unless it checks. The extension
// read here is the one of the previous move of the node: the new move has
// not been made or extended yet. A node in check has no static score and
// searches every evasion.
int move_is_futile(SEARCH_BLOCK *frame) {
  if (frame->moves == 0 || frame->checkers) return 0;
  const int depth = frame->depth + frame->extension;
  if (depth > 8) return 0;
  const int margin = depth <= 4 ? 100 : 200;
  if (frame->static_eval + eval_params.piece_value[board.piece[MOVE_TO(frame->move)]] + margin >=
      frame->alpha)
    return 0;
  // A check is searched however little it wins: the reply is forced, and
  // the static score says nothing of a mate or a forking follow-up.
  return !gives_check(frame->move);
}

// Up to four plies from the leaves, a move that loses more material in the
// exchange on its square (a quiet move to an attacked square as well as a
// bad capture) than a pawn per ply of depth left is not searched: so few
// plies rarely win it back. The table and threat moves, and checks, are
// always searched; so is every evasion of a node in check, and the node's
// first move (the caller only asks once a move has been searched).
int move_loses_material(const SEARCH_BLOCK *frame) {
  if (frame->checkers || frame->depth > 16) return 0;
  const MOVE m = frame->move;
  if (MOVE_SCORE(m) >= SCORE_THREAT_MOVE) return 0;
  if (see(MOVE_TO(m), MOVE_FROM(m)) >= -25 * frame->depth) return 0;
  return !gives_check(m);
}

// The second move follows up the first when the same piece moves again, when
// it goes to the square the first one left, or when the first move opened
// the line it moves along.
int moves_are_connected(MOVE first, MOVE second) {
  if (MOVE_BITS(first) == 0 || MOVE_BITS(second) == 0) return 0;
  int from1 = MOVE_FROM(first), to1 = MOVE_TO(first);
  int from2 = MOVE_FROM(second), to2 = MOVE_TO(second);
  if (to1 == from2) return 1;
  if (from1 == to2) return 1;
  if (in_between_bb[from2][to2] & mask_bb[from1]) return 1;
  return 0;
}
