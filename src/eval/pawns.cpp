// Pawn structure: doubled, weak and passed pawns, pawn control, king shelter
// and the bishop-versus-pawn-colour counts, cached by pawn key because the
// pawn skeleton changes far less often than the rest of the position.

#include <cstdlib>

#include "board/lines.h"
#include "tables.h"

// The entry index is the pawn key modulo the table size, through a
// reciprocal.
static REMAINDER pawn_remainder;

static void *pawn_hash_block = nullptr;  // what to free

int pawn_hash_alloc(uint64_t entries) {
  // Without entries the pawn terms are computed afresh each time.
  return cache_replace(&pawn_hash_block, &eval_caches.pawn_hash_table, &eval_caches.pawn_hash_size,
                       entries);
}

static inline BITBOARD forward(BITBOARD b, int c) { return c == WHITE ? b << 8 : b >> 8; }
static inline BITBOARD backward(BITBOARD b, int c) { return c == WHITE ? b >> 8 : b << 8; }
static inline BITBOARD toward_a(BITBOARD b) { return (b >> 1) & ~FILE_H; }
static inline BITBOARD toward_h(BITBOARD b) { return (b << 1) & ~FILE_A; }

static inline int king_distance(int a, int b) {
  int files = abs(FILE_OF(a) - FILE_OF(b)), ranks = abs(RANK_OF(a) - RANK_OF(b));
  return files > ranks ? files : ranks;
}

// King shelter of c's pawns on one wing: each file multiplies the factor by
// 2^(steps the rearmost pawn has advanced), at most 6, and an empty file
// by 6; the product indexes the shelter table.
static int16_t wing_shelter(int c, int wing, BITBOARD pawns) {
  int n = 1;
  for (int f = shelter_file[wing][0]; f <= shelter_file[wing][1]; f++) {
    BITBOARD on_file = pawns & (FILE_A << f);
    if (!on_file) {
      n *= 6;
      continue;
    }
    int s = c == WHITE ? bb_first(on_file) : bb_last(on_file);
    int d = ((s ^ (c * 56)) >> 3) - 1;
    // A pawn on its own back rank cannot arise in play; treat it as unmoved.
    int factor = d <= 0 ? 1 : d >= 3 ? 6 : 1 << d;
    n *= factor;
  }
  if (n > 41) n = 41;
  return eval_params.king_shelter_value[1][n - 1];
}

VALUE evaluate_pawns() {
  PAWN_ENTRY *pe = &board.pawn_entry;
  PAWN_ENTRY *entry = nullptr;
  search_stats.pawn_hash_probes++;
  if (eval_caches.pawn_hash_table) {
    entry = &eval_caches.pawn_hash_table[table_index(&pawn_remainder, board.pawn_hashkey,
                                                     eval_caches.pawn_hash_size)];
    if (entry->key != 0 && entry->key == board.pawn_hashkey) {
      search_stats.pawn_hash_hits++;
      *pe = *entry;
      return (VALUE)(pe->score[board.side_tm] - pe->score[board.side_ntm]);
    }
  }

  BITBOARD pawns[2], attacks_left[2], attacks_right[2], attacks[2], span[2], control[2];
  int score[2] = {0, 0};
  pe->doubled_pawns = 0;
  pe->passed_pawns = 0;

  for (int c = WHITE; c <= BLACK; c++) {
    BITBOARD p = board.piece_bb[PAWN] & board.color_bb[c];
    pawns[c] = p;
    BITBOARD ahead = forward(p, c);
    attacks_left[c] = toward_a(ahead);
    attacks_right[c] = toward_h(ahead);
    attacks[c] = attacks_left[c] | attacks_right[c];
    span[c] = smear_forward[c](p);
    pe->pawn_files[c] = (uint8_t)(smear_down(span[c]) & 0xFF);
    BITBOARD doubled = p & forward(span[c], c);
    pe->doubled_pawns |= doubled;
    score[c] += bb_count(doubled) * eval_params.doubled_pawn_value;
    int dark = bb_count(p & ~LIGHT_SQUARES), light = bb_count(p & LIGHT_SQUARES);
    pe->bishop_pawns[c][0] = (uint8_t)(dark * dark);
    pe->bishop_pawns[c][1] = (uint8_t)(light * light);
  }

  for (int c = WHITE; c <= BLACK; c++) {
    int e = c ^ 1;
    BITBOARD front = forward(span[e], e);
    pe->passed_pawns |= pawns[c] & ~(span[e] | toward_a(front) | toward_h(front));
    control[c] = (attacks[c] & ~attacks[e]) |
                 ((attacks_left[c] & attacks_right[c]) & ~(attacks_left[e] & attacks_right[e]));
    pe->safe_squares[c] = ~attacks[e];
    pe->shelter[c][0] = wing_shelter(c, 0, pawns[c]);
    pe->shelter[c][1] = wing_shelter(c, 1, pawns[c]);
  }

  BITBOARD no_pawn = ~board.piece_bb[PAWN];
  for (int c = WHITE; c <= BLACK; c++) {
    int e = c ^ 1;
    BITBOARD blocked_by_control = no_pawn & control[e];
    BITBOARD advance = fill_forward[c](pawns[c], no_pawn & ~control[e]);
    BITBOARD reach = forward(advance, c);
    BITBOARD support = toward_a(reach) | toward_h(reach);
    BITBOARD weak = pawns[c] & backward(blocked_by_control, c) & ~support;
    score[c] += bb_count(weak) * eval_params.weak_pawn_value;
  }

  pe->score[WHITE] = (int16_t)score[WHITE];
  pe->score[BLACK] = (int16_t)score[BLACK];
  if (entry) *entry = *pe;
  return (VALUE)(pe->score[board.side_tm] - pe->score[board.side_ntm]);
}

VALUE evaluate_passed_pawns(int c) {
  BITBOARD own = board.color_bb[c];
  BITBOARD passed = board.pawn_entry.passed_pawns & own;
  if (!passed) return 0;
  BITBOARD occupied = board.occupied_bb;
  BITBOARD own_pawns = board.piece_bb[PAWN] & own;
  BITBOARD heavy = (board.piece_bb[ROOK] | board.piece_bb[QUEEN]) & own;
  // Squares a rook or queen of c sees straight ahead along its file.
  BITBOARD ahead = c == WHITE ? bb_fill_up(heavy, ~occupied) : bb_fill_down(heavy, ~occupied);
  BITBOARD behind_support = forward(ahead, c);
  int e = c ^ 1, dir = pawn_dir[c];
  int own_king = board.king_square[c], enemy_king = board.king_square[e];
  int sum = 0;
  while (passed) {
    int s = bb_first(passed);
    passed &= passed - 1;
    int g = (behind_support & mask_bb[s]) ? 2 : 1;
    // Walk to the promotion square while the path is free and safe.
    for (int t = s + dir; t >= 0 && t < 64; t += dir) {
      if (occupied & mask_bb[t]) break;
      if (attacked_by(t, e, occupied) && !attacked_by(t, c, occupied)) break;
      if (RANK_OF(t) == pawn_promote_rank[c]) {
        g = 4;
        break;
      }
      if (g < 3) g++;
    }
    // A pawn beside it or diagonally behind it.
    BITBOARD sq = mask_bb[s];
    BITBOARD neighbours = toward_a(sq) | toward_h(sq);
    if (own_pawns & (neighbours | backward(neighbours, c))) {
      sum += eval_params.connected_pp_value;
      g++;
    }
    int relrank = (s ^ (c * 56)) >> 3, to_go = 7 - relrank;
    sum += eval_params.passed_pawn_value[to_go] * g;
    // Nothing standing on the file between the pawn and its promotion square.
    BITBOARD file = FILE_A << FILE_OF(s);
    BITBOARD path = c == WHITE ? file & (~0ULL << s << 1) : file & (sq - 1);
    if (!(path & occupied)) sum += eval_params.passed_free_path_value[to_go];
    // The kings' distances to the square in front of the pawn, weighing
    // more the further the pawn has come.
    int stop = s + dir;
    sum += passed_king_distance_weight[to_go] *
           (eval_params.passed_king_distance_value[0][king_distance(own_king, stop)] +
            eval_params.passed_king_distance_value[1][king_distance(enemy_king, stop)]);
  }
  return (VALUE)sum;
}
