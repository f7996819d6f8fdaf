// Table list, indexing with the board symmetries, and the move rules of the
// few-men positions the bitbases hold.
#include "bbcore.h"

#include <cstring>
#include <initializer_list>

namespace bb {

// The order of this list gives each table its number. That number is what find_table returns, and
// position_index and index_position take it as an index.
Table tables[MAX_TABLES];
int table_count = 0;

// Material key of up to two men: codes 1..10 (colour x 5 + type + 1), the
// larger code first.
static int material_table[121];  // table x 2 + flip, -1 for none
static int triangle_index[64];   // a1-d1-d4 triangle: 0..9, else -1
// The symmetry number, in transform's bits, that brings a White king on this square into the
// triangle. Every other piece must go through the same symmetry, or the position would change.
static int triangle_symmetry[64];
// The inverse of triangle_index, used by index_position to turn the king digit back into a square.
static int triangle_square[10];
// between_bb holds the squares strictly between two squares on one line, and is empty for all
// other pairs.
static uint64_t knight_bb[64], king_bb[64], between_bb[64][64];
static int line_kind[64][64];  // 1 orthogonal, 2 diagonal, 0 neither
static bool initialized = false;

// Indexed by piece type, so the letters must follow the order of the enum PAWN to QUEEN.
static const char piece_letter[] = "pnbrq";

static int man_code(int color, int type) { return color * 5 + type + 1; }

// Gives the same number whatever order the men come in, and with swap the number for the opposite
// colours. White queen and Black rook have codes 5 and 9, so the key is 9 x 11 + 5 = 104; swapped
// they are 10 and 4, giving 114. A single man keeps its code 1..10, which cannot clash with a
// pair, since pairs start at 12 and end at 120.
static int material_key(int count, const int *type, const int *color, bool swap) {
  int code[MAX_MEN] = {0, 0};
  for (int i = 0; i < count; i++) code[i] = man_code(color[i] ^ (swap ? 1 : 0), type[i]);
  if (count < 2) return code[0];
  int hi = code[0] > code[1] ? code[0] : code[1];
  int lo = code[0] > code[1] ? code[1] : code[0];
  return hi * 11 + lo;
}

// Appends one table; -1 stands for no man. White's men are entered before Black's, and this order
// fixes both the name and the digits of the index, so position_index must sort its men to match.
static void add_table(int white_a, int white_b, int black) {
  Table &t = tables[table_count++];
  // Clearing the entry also ends the name with a zero byte, since at most four letters are written
  // below.
  memset(&t, 0, sizeof t);
  int n = 0;
  char *name = t.name;
  *name++ = 'k';
  for (int type : {white_a, white_b}) {
    if (type < 0) continue;
    t.type[n] = type;
    t.color[n++] = WHITE;
    *name++ = piece_letter[type];
  }
  *name++ = 'k';
  if (black >= 0) {
    t.type[n] = black;
    t.color[n++] = BLACK;
    *name++ = piece_letter[black];
  }
  t.count = n;
  t.king_span = 64 * 10;
  for (int i = 0; i < n; i++) {
    t.span[i] = t.type[i] == PAWN ? 48 : 64;
    if (t.type[i] == PAWN) t.pawns++;
  }
  // Pawns rule out the rank mirror and the diagonal swap, so the White king can only be brought to
  // files a-d: 32 squares instead of 10.
  if (t.pawns) t.king_span = 64 * 32;
  // The factor 2 is the side to move. For kqkr the size is 2 x 640 x 64 x 64 = 5242880.
  uint64_t size = 2ull * t.king_span;
  for (int i = 0; i < n; i++) size *= t.span[i];
  t.size = (uint32_t)size;
}

// Square transform of one of the eight symmetries: bit 0 mirrors the files,
// bit 1 the ranks, bit 2 swaps files and ranks (after the mirrors).
static int transform(int square, int symmetry) {
  int file = square & 7, rank = square >> 3;
  if (symmetry & 1) file = 7 - file;
  if (symmetry & 2) rank = 7 - rank;
  if (symmetry & 4) {
    int f = file;
    file = rank;
    rank = f;
  }
  return rank * 8 + file;
}

void initialize() {
  if (initialized) return;
  initialized = true;
  // Tables in an order in which every capture or promotion leads to a table
  // already listed: by men, then by pawns.
  table_count = 0;
  for (int pawns = 0; pawns <= 1; pawns++)
    for (int a = QUEEN; a >= PAWN; a--)
      if ((a == PAWN) == (pawns == 1)) add_table(a, -1, -1);
  // Within a pawn count, both men White and one man each are listed before the next count, because
  // a promotion lowers the count by one. With one man each, White always has the stronger or an
  // equal man; the opposite case is reached by swapping colours.
  for (int pawns = 0; pawns <= 2; pawns++) {
    for (int a = QUEEN; a >= PAWN; a--)
      for (int b = a; b >= PAWN; b--)
        if ((a == PAWN) + (b == PAWN) == pawns) add_table(a, b, -1);
    for (int a = QUEEN; a >= PAWN; a--)
      for (int b = a; b >= PAWN; b--)
        if ((a == PAWN) + (b == PAWN) == pawns) add_table(a, -1, b);
  }
  for (int &m : material_table) m = -1;
  for (int t = 0; t < table_count; t++) {
    int key = material_key(tables[t].count, tables[t].type, tables[t].color, false);
    material_table[key] = t * 2;
  }
  // The swapped keys come second and only fill gaps, so material that a table holds directly, or
  // that looks the same from both sides such as kqkq, is never flipped.
  for (int t = 0; t < table_count; t++) {
    int key = material_key(tables[t].count, tables[t].type, tables[t].color, true);
    if (material_table[key] < 0) material_table[key] = t * 2 + 1;
  }

  int n = 0;
  // Numbers the triangle in square order, a1 = 0 to d4 = 9, and finds for each square the mirrors
  // that lead into it. For b4 no mirror is needed, but its rank is above its file, so bit 2 is set
  // and it lands on d2.
  for (int sq = 0; sq < 64; sq++) {
    int file = sq & 7, rank = sq >> 3;
    triangle_index[sq] = -1;
    if (file <= 3 && rank <= file) {
      triangle_square[n] = sq;
      triangle_index[sq] = n++;
    }
    int symmetry = (file > 3 ? 1 : 0) | (rank > 3 ? 2 : 0);
    int t = transform(sq, symmetry);
    // A king on the diagonal needs no swap, so a position and its image across a1-h8 keep two
    // separate entries. The generator's parent marking depends on knowing this.
    if ((t >> 3) > (t & 7)) symmetry |= 4;
    triangle_symmetry[sq] = symmetry;
  }

  for (int sq = 0; sq < 64; sq++) {
    knight_bb[sq] = king_bb[sq] = 0;
    int f = sq & 7, r = sq >> 3;
    for (int df = -2; df <= 2; df++)
      for (int dr = -2; dr <= 2; dr++) {
        int nf = f + df, nr = r + dr;
        if (nf < 0 || nf > 7 || nr < 0 || nr > 7 || (df == 0 && dr == 0)) continue;
        int to = nr * 8 + nf;
        int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
        if (adf + adr == 3 && adf && adr) knight_bb[sq] |= 1ull << to;
        if (adf <= 1 && adr <= 1) king_bb[sq] |= 1ull << to;
      }
    for (int to = 0; to < 64; to++) {
      between_bb[sq][to] = 0;
      line_kind[sq][to] = 0;
      int tf = to & 7, tr = to >> 3;
      int df = tf - f, dr = tr - r;
      if (to == sq) continue;
      if (df == 0 || dr == 0)
        line_kind[sq][to] = 1;
      else if (df == dr || df == -dr)
        line_kind[sq][to] = 2;
      else
        continue;
      int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
      // Steps from the square next to sq up to, but not including, to: for a1 and d4 it collects
      // b2 and c3. It ends only because the pair is known to share a line here.
      for (int x = f + sf, y = r + sr; x != tf || y != tr; x += sf, y += sr)
        between_bb[sq][to] |= 1ull << (y * 8 + x);
    }
  }
}

// The count is tested first because the key is only defined for one or two men. flip is written
// only when a table is found.
int find_table(const Position &p, bool *flip) {
  if (p.count < 1 || p.count > MAX_MEN) return -1;
  int key = material_key(p.count, p.type, p.color, false);
  int m = material_table[key];
  if (m < 0) return -1;
  *flip = m & 1;
  return m >> 1;
}

// Builds the index as a number of mixed radix: side to move, king pair, then each man. In kqk with
// White king a1, Black king e8, queen d1 and White to move, the king pair gives 60 and the index
// is 60 x 64 + 3 = 3843; with Black to move it is 700 x 64 + 3 = 44803. index_position undoes
// these steps, so the two must change together.
uint32_t position_index(int t, const Position &p, bool flip) {
  const Table &table = tables[t];
  // Colours swapped: the board is mirrored top to bottom as well.
  int flip_sq = flip ? 56 : 0;
  int stm = p.stm ^ (flip ? 1 : 0);
  int wk = p.king[flip ? BLACK : WHITE] ^ flip_sq;
  int bk = p.king[flip ? WHITE : BLACK] ^ flip_sq;
  int square[MAX_MEN];
  // Men in the table's order; two alike keep their given order.
  int first = 0;
  // When the first man is not the table's first in type and colour, the two are read in the other
  // order. Two alike men therefore have two entries, one for each order, and the generator fills
  // both.
  if (p.count == 2 && !(p.type[0] == table.type[0] && (p.color[0] ^ flip) == table.color[0]))
    first = 1;
  for (int i = 0; i < p.count; i++) square[i] = p.square[(i + first) % p.count] ^ flip_sq;
  if (table.pawns) {
    if ((wk & 7) > 3) {
      wk ^= 7;
      bk ^= 7;
      for (int i = 0; i < p.count; i++) square[i] ^= 7;
    }
  } else {
    int s = triangle_symmetry[wk];
    wk = transform(wk, s);
    bk = transform(bk, s);
    for (int i = 0; i < p.count; i++) square[i] = transform(square[i], s);
  }
  // The side to move is the highest digit, so the first half of a table has White to move; the
  // generator's report counts on it.
  uint32_t index = (uint32_t)stm * table.king_span;
  index += table.pawns ? (uint32_t)(((wk >> 3) * 4 + (wk & 7)) * 64 + bk)
                       : (uint32_t)(triangle_index[wk] * 64 + bk);
  for (int i = 0; i < p.count; i++) {
    int sq = square[i];
    if (table.type[i] == PAWN) {
      // Rank 1 and rank 8 have no digit among the 48 pawn squares, so without this test the index
      // would run into another position's entry.
      if (sq < 8 || sq >= 56) return NO_INDEX;
      sq -= 8;
    }
    index = index * table.span[i] + (uint32_t)sq;
  }
  return index;
}

int index_position(int t, uint32_t index, Position *p) {
  const Table &table = tables[t];
  p->count = table.count;
  // The last man was added last and is the lowest digit, so the digits come off in reverse order.
  for (int i = table.count - 1; i >= 0; i--) {
    int sq = (int)(index % table.span[i]);
    index /= table.span[i];
    p->type[i] = table.type[i];
    p->color[i] = table.color[i];
    p->square[i] = table.type[i] == PAWN ? sq + 8 : sq;
  }
  int kings = (int)(index % table.king_span);
  p->stm = (int)(index / table.king_span);
  p->king[BLACK] = kings & 63;
  int wk = kings >> 6;
  if (table.pawns) {
    p->king[WHITE] = (wk >> 2) * 8 + (wk & 3);
  } else {
    p->king[WHITE] = triangle_square[wk];
  }
  uint64_t seen = (1ull << p->king[WHITE]) | (1ull << p->king[BLACK]);
  // Such indexes exist because the digits are independent; the generator marks them illegal.
  // Adjacent kings or a wrong side in check still pass here and are left to is_legal.
  if (p->king[WHITE] == p->king[BLACK]) return 0;
  for (int i = 0; i < p->count; i++) {
    if (seen & (1ull << p->square[i])) return 0;
    seen |= 1ull << p->square[i];
  }
  return 1;
}

static uint64_t occupancy(const Position &p) {
  uint64_t occ = (1ull << p.king[WHITE]) | (1ull << p.king[BLACK]);
  for (int i = 0; i < p.count; i++) occ |= 1ull << p.square[i];
  return occ;
}

static int attacks(int type, int color, int from, int to, uint64_t occ) {
  switch (type) {
    case PAWN: {
      int f = from & 7, t = to & 7;
      int step = to - from;
      // The files must differ by exactly one, or a step of 7 from a2 would count as an attack on
      // h2 across the board edge.
      if (f - t != 1 && t - f != 1) return 0;
      return color == WHITE ? (step == 7 || step == 9) : (step == -7 || step == -9);
    }
    case KNIGHT:
      return (knight_bb[from] >> to) & 1;
    case BISHOP:
      // The squares between leave out both ends, so a man standing on the target does not shield
      // itself.
      return line_kind[from][to] == 2 && !(between_bb[from][to] & occ);
    case ROOK:
      return line_kind[from][to] == 1 && !(between_bb[from][to] & occ);
    case QUEEN:
      return line_kind[from][to] && !(between_bb[from][to] & occ);
    default:
      return (king_bb[from] >> to) & 1;
  }
}

int is_attacked(const Position &p, int square, int by) {
  uint64_t occ = occupancy(p);
  if ((king_bb[p.king[by]] >> square) & 1) return 1;
  for (int i = 0; i < p.count; i++)
    if (p.color[i] == by && p.square[i] != square &&
        attacks(p.type[i], by, p.square[i], square, occ))
      return 1;
  return 0;
}

int in_check(const Position &p) { return is_attacked(p, p.king[p.stm], p.stm ^ 1); }

// The kings must already be on squares 0..63, as they are shifted without a test; the men are
// tested before their shift.
int is_legal(const Position &p) {
  uint64_t seen = 1ull << p.king[WHITE];
  if (p.king[BLACK] == p.king[WHITE]) return 0;
  seen |= 1ull << p.king[BLACK];
  for (int i = 0; i < p.count; i++) {
    if (p.square[i] < 0 || p.square[i] > 63 || (seen & (1ull << p.square[i]))) return 0;
    if (p.type[i] == PAWN && (p.square[i] < 8 || p.square[i] >= 56)) return 0;
    seen |= 1ull << p.square[i];
  }
  // The attack test includes the king of the side to move, so adjacent kings are refused here too.
  return !is_attacked(p, p.king[p.stm ^ 1], p.stm);
}

// Adds the move of man `mover` (-1 = the king) to `to`, taking what stands
// there, if it leaves the mover's king safe.
static int add_child(const Position &p, int mover, int to, int promotion, int ep_square,
                     Child *out) {
  // The slot is written even when the move turns out illegal. The result 0 then keeps the caller's
  // count unchanged, and the next move overwrites the slot.
  Child &c = *out;
  c.pos = p;
  c.ep_square = ep_square;
  c.captured = promotion >= 0;
  for (int i = 0; i < c.pos.count; i++)
    if (c.pos.square[i] == to) {
      // The taken man leaves the list; the mover's index may shift.
      for (int j = i; j + 1 < c.pos.count; j++) {
        c.pos.type[j] = c.pos.type[j + 1];
        c.pos.color[j] = c.pos.color[j + 1];
        c.pos.square[j] = c.pos.square[j + 1];
      }
      c.pos.count--;
      // If man 1 takes man 0, the list closes up and the mover becomes man 0. The king's -1 is
      // never above i, so it stays.
      if (mover > i) mover--;
      c.captured = 1;
      break;
    }
  if (mover < 0) {
    c.pos.king[p.stm] = to;
  } else {
    c.pos.square[mover] = to;
    if (promotion >= 0) c.pos.type[mover] = promotion;
  }
  c.pos.stm = p.stm ^ 1;
  // Tested on the finished child: the king has left its old square, so it cannot hide from a
  // slider by stepping back along the line, and a taken man no longer attacks.
  return !is_attacked(c.pos, c.pos.king[p.stm], c.pos.stm);
}

// Two queens and a king reach at most 27 + 27 + 8 = 62 squares, well within MAX_CHILDREN.
// En-passant captures are not produced, as Position has no field for that right; the generator
// adds them from ep_square.
int generate_children(const Position &p, Child *children) {
  int n = 0;
  int us = p.stm;
  uint64_t occ = occupancy(p);
  uint64_t own = 1ull << p.king[us];
  for (int i = 0; i < p.count; i++)
    if (p.color[i] == us) own |= 1ull << p.square[i];
  uint64_t enemy_king = 1ull << p.king[us ^ 1];
  uint64_t targets = ~own & ~enemy_king;

  for (uint64_t b = king_bb[p.king[us]] & targets; b; b &= b - 1)
    n += add_child(p, -1, __builtin_ctzll(b), -1, -1, &children[n]);

  static const int slide_dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < p.count; i++) {
    if (p.color[i] != us) continue;
    int from = p.square[i];
    switch (p.type[i]) {
      case PAWN: {
        int dir = us == WHITE ? 8 : -8;
        int to = from + dir;
        bool last = us == WHITE ? to >= 56 : to < 8;
        if (!((occ >> to) & 1)) {
          if (last) {
            for (int promo = QUEEN; promo >= KNIGHT; promo--)
              n += add_child(p, i, to, promo, -1, &children[n]);
          } else {
            n += add_child(p, i, to, -1, -1, &children[n]);
            bool start = us == WHITE ? from < 16 : from >= 48;
            // Depends on the first square being empty, not on the single push being legal: in
            // check, only the double push may block the line.
            if (start && !((occ >> (to + dir)) & 1))
              n += add_child(p, i, to + dir, -1, to, &children[n]);
          }
        }
        for (int side : {-1, 1}) {
          int file = (from & 7) + side;
          if (file < 0 || file > 7) continue;
          int cap = to + side;
          if (!((occ & ~own & ~enemy_king) >> cap & 1)) continue;
          if (last) {
            for (int promo = QUEEN; promo >= KNIGHT; promo--)
              n += add_child(p, i, cap, promo, -1, &children[n]);
          } else {
            n += add_child(p, i, cap, -1, -1, &children[n]);
          }
        }
        break;
      }
      case KNIGHT:
        for (uint64_t b = knight_bb[from] & targets; b; b &= b - 1)
          n += add_child(p, i, __builtin_ctzll(b), -1, -1, &children[n]);
        break;
      default: {
        // The first four directions are orthogonal and the last four diagonal, so a bishop uses
        // 4..7, a rook 0..3 and a queen all eight.
        int first = p.type[i] == BISHOP ? 4 : 0;
        int last = p.type[i] == ROOK ? 4 : 8;
        for (int d = first; d < last; d++) {
          int f = from & 7, r = from >> 3;
          for (;;) {
            f += slide_dirs[d][0];
            r += slide_dirs[d][1];
            if (f < 0 || f > 7 || r < 0 || r > 7) break;
            int to = r * 8 + f;
            if ((own | enemy_king) >> to & 1) break;
            n += add_child(p, i, to, -1, -1, &children[n]);
            if (occ >> to & 1) break;
          }
        }
        break;
      }
    }
  }
  return n;
}

// Takes back moves onto empty squares only. The men and their order stay the same, so each parent
// belongs to the same table; captures and promotions come from other tables, and the generator
// schedules those separately.
int generate_parents(const Position &p, Position *parents) {
  int n = 0;
  int them = p.stm ^ 1;  // the side that has just moved
  uint64_t occ = occupancy(p);
  auto add = [&](int man, int from) {
    Position &q = parents[n++];
    q = p;
    q.stm = them;
    if (man < 0)
      q.king[them] = from;
    else
      q.square[man] = from;
  };
  for (uint64_t b = king_bb[p.king[them]] & ~occ; b; b &= b - 1) add(-1, __builtin_ctzll(b));
  static const int slide_dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < p.count; i++) {
    if (p.color[i] != them) continue;
    int to = p.square[i];
    switch (p.type[i]) {
      case PAWN: {
        int back = them == WHITE ? -8 : 8;
        int from = to + back;
        // A pawn never stood on its first rank, so one on its second rank has no parent move. The
        // break leaves the switch, and the loop goes on to the next man.
        if (from < 8 || from >= 56 || (occ >> from & 1)) break;
        add(i, from);
        int rank = to >> 3;
        // A White pawn on e4 may come from e3 or, if both e3 and e2 are empty, from e2; e3 was
        // tested above.
        if (rank == (them == WHITE ? 3 : 4) && !(occ >> (from + back) & 1)) add(i, from + back);
        break;
      }
      case KNIGHT:
        for (uint64_t b = knight_bb[to] & ~occ; b; b &= b - 1) add(i, __builtin_ctzll(b));
        break;
      default: {
        int first = p.type[i] == BISHOP ? 4 : 0;
        int last = p.type[i] == ROOK ? 4 : 8;
        for (int d = first; d < last; d++) {
          int f = to & 7, r = to >> 3;
          for (;;) {
            f += slide_dirs[d][0];
            r += slide_dirs[d][1];
            if (f < 0 || f > 7 || r < 0 || r > 7 || (occ >> (r * 8 + f) & 1)) break;
            add(i, r * 8 + f);
          }
        }
        break;
      }
    }
  }
  return n;
}

// Entry 1 is checkmate on the board and scores -20000; entry 2 is mate in one ply and scores
// 19960. Quicker wins thus score higher and slower losses less badly.
int score_of(uint8_t entry) {
  if (entry == DRAW || entry == ILLEGAL) return 0;
  int distance = entry - 1;
  int score = 20000 - 40 * distance;
  return (distance & 1) ? score : -score;
}

}  // namespace bb
