// Move ordering: the phased move picker of the node search, the learning
// memory behind it (history, killers, counter moves) and the root move
// picker. Scores are written into bits 15-31 of the list entries themselves.
#include "kova.h"
#include "tables.h"

MOVE_ORDER move_order;

enum { SCORE_SHIFT = 15, SCORE_MAX = 0x1FFFF };

static inline MOVE with_score(MOVE m, int score) {
  // The 17 score bits cannot hold a negative number; a score below 0 only
  // arises for a king stepping onto a defended square, which is illegal, so
  // it is placed last instead of wrapping round to the top.
  if (score < 0) score = 0;
  if (score > SCORE_MAX) score = SCORE_MAX;
  return MOVE_BITS(m) | ((MOVE)score << SCORE_SHIFT);
}

void move_order_clear() {
  static const MOVE_ORDER empty{};
  move_order = empty;
}

// The move that led to this frame's position; none at the root.
static inline MOVE previous_move(const SEARCH_BLOCK *frame) {
  return frame->ply > 0 ? MOVE_BITS((frame - 1)->move) : 0;
}

// The exchange value of a quiet move is never above the value of the empty
// square it goes to, which is 0 with any sensible piece values, so its score
// can only fall below the score it would have with an exchange value of 0.
// Most nodes end on the hash move, a capture or a killer long before their
// quiet moves come up, so a quiet move is first scored with that bound and
// marked; its exchange value is looked up only when a pick reaches a marked
// move. The mark is the promotion field 7 (no piece), which a quiet move
// without promotion never has. Everything else in the score, the history
// term included, is taken when the list is scored, as it must be.
enum { PENDING = 7 << 12, PROMOTE_FIELD = 7 << 12 };

static inline bool is_pending(MOVE m) { return (m & PROMOTE_FIELD) == PENDING; }

// A pawn stepping to its seventh rank (from its side) is worth more.
static inline bool to_seventh(int to, int from, int side) {
  return board.piece[from] == PAWN && RANK_OF(to) == (side == WHITE ? 6 : 1);
}

// The score of a quiet move from its history term and exchange value.
static inline int quiet_score(int history, int s, bool seventh) {
  return history + s + 2000 + (s >= 0 && seventh ? 500 : 0);
}

// Score of a generated move in the full ordering, excluding the hash and
// threat moves, which are offered before generation; the move word with its
// score, or with the bound and the mark for a quiet move when `defer` is set.
// history_scale divides by move_order.history_counter, which is fixed while one list is
// scored.
static inline MOVE full_score(MOVE m, int side, MOVE counter, const MOVE *killers,
                              const QUOTIENT *history_scale, bool defer) {
  if (counter && m == counter) return with_score(m, SCORE_COUNTER_MOVE);
  if (m == killers[0]) return with_score(m, SCORE_KILLER_0);
  if (m == killers[1]) return with_score(m, SCORE_KILLER_1);
  int to = MOVE_TO(m), from = MOVE_FROM(m);
  int history = (int)quotient_of(history_scale, move_order.history_table[side][m & 4095] * 64u);
  if (board.piece[to] == EMPTY) {
    const bool seventh = to_seventh(to, from, side);
    if (defer && !MOVE_PROMOTE(m)) {
      const int bound = quiet_score(history, 0, seventh);
      if (bound >= 0 && bound <= SCORE_MAX) return m | PENDING | ((MOVE)bound << SCORE_SHIFT);
    }
    return with_score(m, quiet_score(history, see(to, from), seventh));
  }
  int s = see(to, from);
  int score = history;
  if (s > 0)
    score += s + 5200;
  else if (s == 0)
    score += 4100;
  else
    score += s + 4000;
  if (s >= 0 && to_seventh(to, from, side)) score += 500;
  return with_score(m, score);
}

// The exact score of a marked quiet move, from its bound.
static inline MOVE resolve(MOVE entry, int side) {
  const MOVE m = entry & ~PROMOTE_FIELD & 0x7FFF;
  const int to = MOVE_TO(m), from = MOVE_FROM(m);
  const bool seventh = to_seventh(to, from, side);
  const int history = (int)(entry >> SCORE_SHIFT) - quiet_score(0, 0, seventh);
  return with_score(m, quiet_score(history, see(to, from), seventh));
}

// Picks the highest-scored entry left (the earliest of equals), moves it to
// the front of the unselected part and returns it. A marked entry's bound is
// at least its score, so while the best entry is an unmarked one, no marked
// entry can beat it: one that could would have been found first. When the
// best is a marked entry, every marked entry gets its exact score and the
// search is repeated.
static inline MOVE pick(SEARCH_BLOCK *frame) {
  MOVE *next = frame->next, *last = frame->last;
  if (next >= last) return 0;
  MOVE *best;
  for (;;) {
    // Each entry is compared as its score above its distance from the end
    // of the list, so that one maximum finds the highest score and, among
    // equals, the earliest entry, without a branch to mispredict.
    uint64_t best_key = 0;
    uint64_t left = (uint64_t)(last - next);
    for (MOVE *p = next; left; p++, left--) {
      const uint64_t key = ((uint64_t)(*p >> SCORE_SHIFT) << 32) | left;
      best_key = key > best_key ? key : best_key;
    }
    best = last - (uint32_t)best_key;
    if (!is_pending(*best)) break;
    const int side = board.side_tm;
    for (MOVE *p = next; p < last; p++)
      if (is_pending(*p)) *p = resolve(*p, side);
  }
  MOVE m = *best;
  *best = *next;
  *next = m;
  frame->next = next + 1;
  return m;
}

// Quiescence filter shared by the capture and check phases: drops moves
// that lose material and moves that cannot bring the stand-pat score near
// alpha; keeps the exchange value as the score.
//
// The exchange can only lose against the move's own gain (the value taken,
// and a pawn's promotion to a queen), because the side that moved may always
// stop after the first recapture, which costs it at most the piece it moved.
// A move whose own gain already leaves the stand-pat score short of alpha is
// therefore dropped without the exchange, whenever that bound also holds
// after the exchange value is taken as a 16-bit value (as long as the
// lowest value the exchange can reach fits in 16 bits).
static inline bool gain_falls_short(int to, int from, const SEARCH_BLOCK *frame) {
  const int moving = board.piece[from];
  int gain = eval_params.piece_value[board.piece[to]], on_square = eval_params.piece_value[moving];
  if (moving == PAWN && (RANK_OF(to) == 0 || RANK_OF(to) == 7)) {
    on_square = eval_params.piece_value[QUEEN] - eval_params.piece_value[PAWN];
    gain += on_square;
  }
  if (gain < -32768 || gain - on_square < -32768) return false;
  return gain + frame->best_score + 100 < frame->alpha;
}

static void filter_quiescence(SEARCH_BLOCK *frame, MOVE keep) {
  MOVE *p = frame->first;
  MOVE *last = frame->last;
  while (p < last) {
    MOVE m = MOVE_BITS(*p);
    if (keep && m == keep) {
      *p++ = with_score(m, SCORE_MAX);
      continue;
    }
    if (gain_falls_short(MOVE_TO(m), MOVE_FROM(m), frame)) {
      *p = *--last;
      continue;
    }
    int s = see(MOVE_TO(m), MOVE_FROM(m));
    if (s < 0 || s + frame->best_score + 100 < frame->alpha) {
      *p = *--last;
      continue;
    }
    *p++ = with_score(m, s);
  }
  frame->last = last;
  frame->next = frame->first;
}

MOVE select_move(SEARCH_BLOCK *frame) {
  for (;;) {
    switch (frame->phase) {
      case PHASE_HASH_MOVE:
        frame->phase = PHASE_THREAT_MOVE;
        if (frame->hash_move && move_is_valid(frame->hash_move))
          return with_score(frame->hash_move, SCORE_HASH_MOVE);
        break;
      case PHASE_THREAT_MOVE: {
        frame->phase = PHASE_GENERATE;
        MOVE threat = MOVE_BITS(board.threat_move[frame->ply]);
        // A threat move equal to the hash move has been offered already.
        if (threat && threat != MOVE_BITS(frame->hash_move) && move_is_valid(threat))
          return with_score(threat, SCORE_THREAT_MOVE);
        break;
      }
      case PHASE_GENERATE: {
        frame->phase = PHASE_PICK;
        MOVE *first = frame->first;
        MOVE *last =
            frame->checkers ? generate_evasions(first, frame->checkers) : generate_moves(first);
        MOVE hash = MOVE_BITS(frame->hash_move);
        MOVE threat = MOVE_BITS(board.threat_move[frame->ply]);
        int side = board.side_tm;
        MOVE counter =
            frame->ply > 0 ? move_order.counter_move[side][previous_move(frame) & 4095][1] : 0;
        const MOVE *killers = move_order.killer_move[frame->ply];
        QUOTIENT history_scale;
        quotient_set(&history_scale, move_order.history_counter);
        // A quiet move's exchange value is at most the value of the empty
        // square; only when that is not above 0 is its bound safe.
        const bool defer = eval_params.piece_value[EMPTY] <= 0;
        MOVE *p = first;
        while (p < last) {
          MOVE m = MOVE_BITS(*p);
          if ((hash && m == hash) || (threat && m == threat)) {
            *p = *--last;
            continue;
          }
          *p++ = full_score(m, side, counter, killers, &history_scale, defer);
        }
        frame->last = last;
        frame->next = first;
        return pick(frame);
      }
      case PHASE_CAPTURES:
        frame->phase = PHASE_PICK;
        frame->last = generate_captures(frame->first);
        filter_quiescence(frame, MOVE_BITS(frame->hash_move));
        return pick(frame);
      case PHASE_CHECKS:
        frame->phase = PHASE_PICK;
        frame->last = generate_checks(frame->first);
        filter_quiescence(frame, 0);
        return pick(frame);
      case PHASE_PICK:
        return pick(frame);
      default:
        return 0;
    }
  }
}

void heuristic(MOVE move, SEARCH_BLOCK *frame) {
  int side = board.side_tm;
  uint32_t &entry = move_order.history_table[side][move & 4095];
  entry += (uint32_t)(frame->depth * frame->depth);
  if (entry > move_order.history_counter) move_order.history_counter = entry;
  if (move_order.history_counter > 65536) {
    // Keep the scale bounded so that old successes fade and the history
    // term stays within 0..64.
    for (int c = 0; c < 2; c++)
      for (int i = 0; i < 4096; i++) move_order.history_table[c][i] >>= 6;
    move_order.history_counter >>= 6;
  }
  if (board.piece[MOVE_TO(move)] == EMPTY) {
    move_order.killer_move[frame->ply][1] = MOVE_BITS(move);
    move_order.counter_move[side][previous_move(frame) & 4095][1] = MOVE_BITS(move);
  }
}

void heuristic_pv(MOVE move, SEARCH_BLOCK *frame) {
  if (board.piece[MOVE_TO(move)] == EMPTY) {
    move_order.killer_move[frame->ply][0] = MOVE_BITS(move);
    move_order.counter_move[board.side_tm][previous_move(frame) & 4095][0] = MOVE_BITS(move);
  }
}

// The best move of the current iteration (stamped with the latest
// root_pv_counter) goes first; the rest follow by stamp and subtree size.
ROOT_MOVE *select_root_move() {
  if (root_state.next_root_move >= root_state.root_move_count) return nullptr;
  int candidate = root_state.next_root_move;
  for (int i = root_state.next_root_move + 1; i < root_state.root_move_count; i++) {
    const ROOT_MOVE &e = root_state.root_move_list[i], &c = root_state.root_move_list[candidate];
    if (e.pv_stamp > c.pv_stamp ||
        (e.subtree_nodes > c.subtree_nodes && c.pv_stamp != search_stats.root_pv_counter))
      candidate = i;
  }
  if (candidate != root_state.next_root_move) {
    ROOT_MOVE t = root_state.root_move_list[candidate];
    root_state.root_move_list[candidate] = root_state.root_move_list[root_state.next_root_move];
    root_state.root_move_list[root_state.next_root_move] = t;
  }
  return &root_state.root_move_list[root_state.next_root_move++];
}
