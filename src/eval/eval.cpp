// Static evaluation: material, placement, mobility, king safety, pawn
// structure and the endgame king terms, blended by the game phase, with a
// cache of the results keyed on the full position key. There is no lazy
// exit: a call either hits the cache or computes every term.

#include <cstdlib>

#include "board/lines.h"
#include "tables.h"

EVAL_CACHES eval_caches;

enum { A2 = 8, H2 = 15, B3 = 17, G3 = 22, D1 = 3, D8 = 59, A7 = 48, H7 = 55, B6 = 41, G6 = 46 };

// The entry index is the key modulo the table size, through a reciprocal.
static REMAINDER eval_remainder;

static void *eval_hash_block = nullptr;  // what to free

int eval_hash_alloc(uint64_t entries) {
  // Without entries the evaluation runs uncached.
  return cache_replace(&eval_hash_block, &eval_caches.eval_hash_table, &eval_caches.eval_hash_size,
                       entries);
}

// Empties both evaluation caches. Their scores were made with the
// parameters of their time; a parameter change leaves them (a position seen
// before may return its old score), so a caller that must see the live
// parameters everywhere, as the results tuner does, empties them itself.
void eval_caches_clear() {
  if (eval_caches.eval_hash_table)
    memset(eval_caches.eval_hash_table, 0, eval_caches.eval_hash_size * sizeof(EVAL_HASH_ENTRY));
  if (eval_caches.pawn_hash_table)
    memset(eval_caches.pawn_hash_table, 0, eval_caches.pawn_hash_size * sizeof(PAWN_ENTRY));
}

static inline int relrank(int s, int c) { return (s ^ (c * 56)) >> 3; }
static inline BITBOARD own_pieces(int piece, int c) {
  return board.piece_bb[piece] & board.color_bb[c];
}

// Middlegame material of the side to move minus that of the other side;
// kings are not counted.
VALUE material_balance() {
  int sum[2];
  for (int c = WHITE; c <= BLACK; c++) {
    sum[c] = 0;
    for (int p = PAWN; p <= QUEEN; p++)
      sum[c] += eval_params.piece_value[p] * bb_count(own_pieces(p, c));
  }
  return (VALUE)(sum[board.side_tm] - sum[board.side_ntm]);
}

// Whether colour c still has material that can force mate: any pawn, rook
// or queen, or at least two minor pieces.
int can_mate(int c) {
  BITBOARD own = board.color_bb[c];
  if ((board.piece_bb[PAWN] | board.piece_bb[ROOK] | board.piece_bb[QUEEN]) & own) return 1;
  // Two knights, two bishops or one of each: knights and bishops never share
  // a square, so each of these is two or more in the union.
  BITBOARD minors = (board.piece_bb[KNIGHT] | board.piece_bb[BISHOP]) & own;
  return (minors & (minors - 1)) != 0;
}

// The evaluation counts bits all the time. Processors made since about 2008
// do that in one instruction, which the baseline x86-64 target lacks, so the
// evaluation is compiled twice, with the instruction (HW) and with the
// portable count, and evaluate picks the one the processor has. The term
// routines are forced inline so that each copy is built for its own target;
// the exported versions below are the portable copy for the callers outside.
#define EVAL_TERM static inline __attribute__((always_inline))

template <bool HW>
EVAL_TERM int bits(BITBOARD b) {
  if constexpr (HW)
    return __builtin_popcountll(b);
  else
    return bb_count(b);
}

template <bool HW>
EVAL_TERM int mobility_term(BITBOARD attacks, int piece, int c) {
  return (
      VALUE)(eval_params.mobility_value[piece][bits<HW>(attacks & ~board.color_bb[c])] +
             eval_params
                 .safe_mobility_value[piece][bits<HW>(attacks & board.pawn_entry.safe_squares[c])]);
}

VALUE evaluate_mobility(BITBOARD attacks, int piece, int c) {
  return (VALUE)mobility_term<false>(attacks, piece, c);
}

// Each piece term adds the squares its piece attacks to *attacked, the
// attack set of that kind of piece of that colour, which the threat term
// reads afterwards.
template <bool HW>
EVAL_TERM int knight_term(int s, int c, BITBOARD *attacked) {
  *attacked |= knight_moves_bb[s];
  return mobility_term<HW>(knight_moves_bb[s], KNIGHT, c);
}

VALUE evaluate_knight(int s, int c) {
  BITBOARD attacked = 0;
  return (VALUE)knight_term<false>(s, c, &attacked);
}

template <bool HW>
EVAL_TERM int bishop_term(int s, int c, BITBOARD *attacked) {
  int v = (mask_bb[s] & LIGHT_SQUARES) ? board.pawn_entry.bishop_pawns[c][0]
                                       : board.pawn_entry.bishop_pawns[c][1];
  // A bishop that took the rook's pawn and is shut in by the knight's pawn.
  BITBOARD enemy_pawns = own_pieces(PAWN, c ^ 1);
  int flip = c * 56;
  if (s == (A7 ^ flip) && (enemy_pawns & mask_bb[B6 ^ flip])) v += bishop_trapped_value;
  if (s == (H7 ^ flip) && (enemy_pawns & mask_bb[G6 ^ flip])) v += bishop_trapped_value;
  BITBOARD att = diag_attacks(s, board.occupied_bb);
  *attacked |= att;
  v += mobility_term<HW>(att, BISHOP, c);
  return (VALUE)v;
}

VALUE evaluate_bishop(int s, int c) {
  BITBOARD attacked = 0;
  return (VALUE)bishop_term<false>(s, c, &attacked);
}

// The seventh-rank and file terms shared by rooks and queens.
static inline int heavy_piece_terms(int s, int c) {
  int v = eval_params.rook_on_seventh_value[relrank(s, c) == 6];
  int f = FILE_OF(s);
  int i = ((board.pawn_entry.pawn_files[c] >> f) & 1) +
          2 * ((board.pawn_entry.pawn_files[c ^ 1] >> f) & 1);
  return v + eval_params.rook_open_file_value[i];
}

template <bool HW>
EVAL_TERM int rook_term(int s, int c, BITBOARD *attacked) {
  // The rook sees through its own rooks and queens.
  BITBOARD occ = board.occupied_bb & ~(own_pieces(ROOK, c) | own_pieces(QUEEN, c));
  BITBOARD att = line_attacks(s, occ);
  *attacked |= att;
  int v = heavy_piece_terms(s, c);
  v += mobility_term<HW>(att, ROOK, c);
  return (VALUE)v;
}

VALUE evaluate_rook(int s, int c) {
  BITBOARD attacked = 0;
  return (VALUE)rook_term<false>(s, c, &attacked);
}

template <bool HW>
EVAL_TERM int queen_term(int s, int c, BITBOARD *attacked) {
  BITBOARD queens = own_pieces(QUEEN, c);
  BITBOARD straight = board.occupied_bb & ~(own_pieces(ROOK, c) | queens);
  BITBOARD diagonal = board.occupied_bb & ~(own_pieces(BISHOP, c) | queens);
  BITBOARD att = line_attacks(s, straight) | diag_attacks(s, diagonal);
  *attacked |= att;
  int v = heavy_piece_terms(s, c);
  VALUE mobility = (VALUE)mobility_term<HW>(att, QUEEN, c);
  v += mobility / 2;
  return (VALUE)v;
}

VALUE evaluate_queen(int s, int c) {
  BITBOARD attacked = 0;
  return (VALUE)queen_term<false>(s, c, &attacked);
}

template <bool HW>
EVAL_TERM int king_safety_term(int c) {
  int k = board.king_square[c], e = c ^ 1;
  BITBOARD zone = king_moves_bb[k] | mask_bb[k];

  // Enemy pawns hitting the zone, and enemy sliders with a line into it.
  BITBOARD enemy_pawns = own_pieces(PAWN, e);
  BITBOARD ahead = e == WHITE ? enemy_pawns << 8 : enemy_pawns >> 8;
  BITBOARD pawn_attacks = ((ahead >> 1) & ~FILE_H) | ((ahead << 1) & ~FILE_A);
  int a = bits<HW>(zone & pawn_attacks);
  // A slider has a line into the zone when the squares between it and some
  // zone square are empty. That reads the same from either end, so instead
  // of filling outwards from every zone square, each enemy slider's own
  // attacks are tested against the zone.
  const BITBOARD occ = board.occupied_bb;
  int b = 0, r = 0, q = 0;
  for (BITBOARD s = own_pieces(BISHOP, e); s; s &= s - 1)
    b += (diag_attacks(bb_first(s), occ) & zone) != 0;
  for (BITBOARD s = own_pieces(ROOK, e); s; s &= s - 1)
    r += (line_attacks(bb_first(s), occ) & zone) != 0;
  for (BITBOARD s = own_pieces(QUEEN, e); s; s &= s - 1) {
    const int sq = bb_first(s);
    q += ((diag_attacks(sq, occ) | line_attacks(sq, occ)) & zone) != 0;
  }
  const int16_t *w = eval_params.king_safety_att_weight;
  int f = a * w[PAWN] + b * w[BISHOP] + r * w[ROOK] + q * w[QUEEN];
  if (f < 0) f = 0;
  if (f > 40) f = 40;
  int v = eval_params.king_safety_att_value[f];

  const PAWN_ENTRY *pe = &board.pawn_entry;
  int kf = FILE_OF(k), in_wing = 0;
  for (int i = 0; i < 2; i++) {
    if (kf >= shelter_file[i][0] && kf <= shelter_file[i][1]) {
      v += pe->shelter[c][i];
      in_wing = 1;
    }
  }
  if (!in_wing) {
    // A king left in the centre: lost castling rights cost, and it is
    // half sheltered by either wing.
    int rights = (board.castle_rights >> c) & 5;
    if (rights == 0)
      v += eval_params.lost_castling_value[1];
    else if (rights != 5)
      v += eval_params.lost_castling_value[0];
    v += pe->shelter[c][0] / 2 + pe->shelter[c][1] / 2;
  } else if (relrank(k, c) == 0 && (own_pieces(ROOK, c) & trapped_rook_mask[c][kf])) {
    v += eval_params.trapped_rook_value;
  }
  return (VALUE)v;
}

VALUE evaluate_king_safety(int c) { return (VALUE)king_safety_term<false>(c); }

// Threats against the pieces of colour c (its king aside): for every kind
// of enemy piece attacking one of them, threat_value[attacker][attacked],
// and for each that is attacked and defended by nothing of c's,
// hanging_piece_value[attacked]. attacks[colour][kind] are the squares the
// pieces of that kind attack, as the piece terms found them (rooks and
// queens see through their own heavy pieces, so a battery counts as
// attacking with its rear piece too).
template <bool HW>
EVAL_TERM int threat_term(int c, const BITBOARD attacks[2][6]) {
  const int e = c ^ 1;
  const BITBOARD pieces = board.color_bb[c] & ~board.piece_bb[KING];
  BITBOARD by_enemy = 0, by_own = 0;
  int v = 0;
  for (int a = PAWN; a <= KING; a++) {
    by_enemy |= attacks[e][a];
    by_own |= attacks[c][a];
    for (BITBOARD b = pieces & attacks[e][a]; b; b &= b - 1)
      v += eval_params.threat_value[a][board.piece[bb_first(b)]];
  }
  for (BITBOARD b = pieces & by_enemy & ~by_own; b; b &= b - 1)
    v += eval_params.hanging_piece_value[board.piece[bb_first(b)]];
  return v;
}

// The endgame king term of one colour.
template <bool HW>
EVAL_TERM int king_endgame_term(int c) {
  int e = c ^ 1, v = 0;
  BITBOARD bishops = own_pieces(BISHOP, c);
  if (bishops && !(bishops & (bishops - 1))) {
    int x = board.king_square[e];
    if (!(bishops & LIGHT_SQUARES)) x ^= 56;
    v += eval_params.king_bishop_square_value[x];
  }
  BITBOARD rooks = own_pieces(ROOK, c);
  if (rooks) {
    // The rooks' attacks, the union of each rook's own lines.
    BITBOARD a = 0;
    for (BITBOARD s = rooks; s; s &= s - 1) a |= line_attacks(bb_first(s), board.occupied_bb);
    v += bits<HW>(flood_fill_king(mask_bb[board.king_square[e]], a | rooks, 0));
  }
  // Read from c's own side so that the table need not be symmetric.
  v += eval_params.king_endgame_square_value[board.king_square[c] ^ (c * 56)];
  return (int16_t)v;
}

VALUE evaluate_endgame() {
  return (VALUE)(king_endgame_term<false>(board.side_tm) -
                 king_endgame_term<false>(board.side_ntm));
}

// Game phase: 0 with all material on the board, rising toward 128 as it
// leaves.
template <bool HW>
EVAL_TERM int game_phase() {
  int n = board.piece_count[WHITE] + board.piece_count[BLACK];
  if (n > 16) n = 16;
  int sum = 2 * n;
  if (board.castle_rights & 5) sum += 8;
  if ((board.castle_rights >> 1) & 5) sum += 8;
  sum += bits<HW>(board.piece_bb[PAWN]);
  int minors = bits<HW>(board.piece_bb[KNIGHT] | board.piece_bb[BISHOP]);
  sum += minors > 5 ? 18 : 3 * minors;
  int rooks = bits<HW>(board.piece_bb[ROOK]);
  sum += rooks > 3 ? 20 : 5 * rooks;
  int queens = bits<HW>(board.piece_bb[QUEEN]);
  sum += queens > 1 ? 18 : 9 * queens;
  sum += bits<HW>(board.occupied_bb & BACK_RANKS) / 2;
  // The full starting material sums past 128; the phase stays in 0..128.
  int phase = 128 - sum;
  return phase < 0 ? 0 : phase;
}

// Everything but the cache: fills info and returns the score.
template <bool HW>
EVAL_TERM VALUE evaluate_position(EVAL_INFO *info) {
  info->phase = game_phase<HW>();

  // Accumulators are 16-bit; summing in int and truncating once gives the
  // same result because the truncation is taken modulo 2^16.
  int mg[2] = {0, 0}, eg[2] = {0, 0};
  const BITBOARD no_kings = ~board.piece_bb[KING];
  for (int c = WHITE; c <= BLACK; c++) {
    // One walk over the colour's pieces, the type read from the square.
    for (BITBOARD b = board.color_bb[c] & no_kings; b; b &= b - 1) {
      int s = bb_first(b);
      int p = board.piece[s];
      mg[c] += eval_params.piece_value[p] + eval_params.piece_square_value[c][p][s];
      eg[c] += piece_endgame_value[p];
    }
    info->piece_score[c] = (VALUE)mg[c];
  }

  for (int c = WHITE; c <= BLACK; c++) {
    int d = bits<HW>((own_pieces(KNIGHT, c) | own_pieces(BISHOP, c)) & development_mask[c]);
    int v = eval_params.development_value[d];
    if (v < eval_params.development_value[1] &&
        !(board.piece_bb[QUEEN] & mask_bb[c == WHITE ? D1 : D8]))
      v += eval_params.early_queen_value;
    mg[c] += v;
  }

  int pawn_score = evaluate_pawns();
  mg[board.side_tm] += pawn_score;
  eg[board.side_tm] += pawn_score;

  // What each kind of piece of each colour attacks: the pawns' from the
  // pawn record, the pieces' collected by their terms.
  BITBOARD attacks[2][6];
  for (int c = WHITE; c <= BLACK; c++) {
    BITBOARD *att = attacks[c];
    att[PAWN] = ~board.pawn_entry.safe_squares[c ^ 1];
    att[KNIGHT] = att[BISHOP] = att[ROOK] = att[QUEEN] = 0;
    att[KING] = king_moves_bb[board.king_square[c]];
    int both = 0;
    for (BITBOARD b = own_pieces(KNIGHT, c); b; b &= b - 1)
      both += (VALUE)knight_term<HW>(bb_first(b), c, &att[KNIGHT]);
    BITBOARD bishops = own_pieces(BISHOP, c);
    if (bishops & (bishops - 1)) both += eval_params.bishop_pair_value;
    for (BITBOARD b = bishops; b; b &= b - 1)
      both += (VALUE)bishop_term<HW>(bb_first(b), c, &att[BISHOP]);
    for (BITBOARD b = own_pieces(ROOK, c); b; b &= b - 1)
      both += (VALUE)rook_term<HW>(bb_first(b), c, &att[ROOK]);
    for (BITBOARD b = own_pieces(QUEEN, c); b; b &= b - 1)
      both += (VALUE)queen_term<HW>(bb_first(b), c, &att[QUEEN]);
    mg[c] += both;
    eg[c] += both;

    VALUE k = (VALUE)king_safety_term<HW>(c);
    info->king_safety[c] = k;
    mg[c] += k;
    eg[c] += k / 2;

    VALUE q = evaluate_passed_pawns(c);
    mg[c] += q / 4;
    eg[c] += q;
  }

  // Threats need both colours' attacks, so they come once all are known.
  for (int c = WHITE; c <= BLACK; c++) {
    VALUE threats = (VALUE)threat_term<HW>(c, attacks);
    mg[c] += threats;
    eg[c] += threats;
  }

  int t = board.side_tm, o = board.side_ntm;
  mg[t] += eval_params.side_tm_value;
  VALUE endgame = (VALUE)(king_endgame_term<HW>(t) - king_endgame_term<HW>(o));
  eg[t] += eval_params.side_tm_value + endgame;
  int mg_diff = (int16_t)mg[t] - (int16_t)mg[o];
  int eg_diff = (int16_t)eg[t] - (int16_t)eg[o];
  VALUE score = (VALUE)((mg_diff * (128 - info->phase) + eg_diff * info->phase) / 128);
  info->score = score;
  return score;
}

static VALUE evaluate_portable(EVAL_INFO *info) { return evaluate_position<false>(info); }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("popcnt"))) static VALUE evaluate_popcnt(EVAL_INFO *info) {
  return evaluate_position<true>(info);
}

// -1 until the first evaluation has asked the processor.
static int has_popcnt = -1;

static inline VALUE evaluate_uncached(EVAL_INFO *info) {
  if (has_popcnt < 0) has_popcnt = __builtin_cpu_supports("popcnt") ? 1 : 0;
  return has_popcnt ? evaluate_popcnt(info) : evaluate_portable(info);
}
#else
static inline VALUE evaluate_uncached(EVAL_INFO *info) { return evaluate_portable(info); }
#endif

VALUE evaluate(EVAL_INFO *info) {
  EVAL_HASH_ENTRY *entry = nullptr;
  search_stats.eval_hash_probes++;
  if (eval_caches.eval_hash_table) {
    entry = &eval_caches.eval_hash_table[table_index(&eval_remainder, board.hashkey,
                                                     eval_caches.eval_hash_size)];
    if (entry->key == board.hashkey) {
      search_stats.eval_hash_hits++;
      *info = entry->info;
      return info->score;
    }
  }

  VALUE score = evaluate_uncached(info);

  if (entry) {
    entry->key = board.hashkey;
    entry->info = *info;
  }
  return score;
}
