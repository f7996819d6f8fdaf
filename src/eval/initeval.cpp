// Evaluation parameters: the numbered weights with their defaults, the
// descriptor table that gives each its number, parameter sets for the tuner,
// the text form that "evalparam" reads back, and the tables derived from the
// parameters.
#include "kova.h"

#include <cstdlib>
#include <type_traits>

// Tables of squares below are written rank 1 first (a1 is element 0), so
// each line of eight is one rank from a to h.

static constexpr EVAL_PARAMS default_params = {
    .piece_value = {100, 310, 320, 500, 900, 10000, 0},

    // Both colours in one array: the WHITE half is parameter 1 and the BLACK
    // half is rebuilt from it by initialize_eval.
    .piece_square_value = {{
        // pawn
        {0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0, -6, -6, 0, 0, 0, -2, 0, 0, -2, -2, 0,
         0, -2, -2, 0, 2, 8, 8, 2, 0, -2, 0, 0,  0,  4, 4, 0, 0,  0, 0, 0,  0,  0,
         0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0, 0,  0,  0, 0, 0, 0,  0, 0, 0},
        // knight
        {-6, -4, -2, -1, -1, -2, -4, -6, -4, -3, 0,  0,  0,  0,  -3, -4, -2, 0,  4,  6, 6, 4,
         0,  -2, -1, 0,  6,  8,  8,  6,  0,  -1, -1, 0,  6,  8,  8,  6,  0,  -1, -2, 0, 4, 6,
         6,  4,  0,  -2, -4, -3, 0,  0,  0,  0,  -3, -4, -6, -4, -2, -1, -1, -2, -4, -6},
        // bishop
        {0, -2, -4, -7, -7, -4, -2, 0,  -2, 2,  1,  -2, -2, 1,  2,  -2, -4, 1,  4,  0, 0, 4,
         1, -3, -7, -2, 0,  8,  8,  0,  -2, -7, -7, -2, 0,  8,  8,  0,  -2, -7, -4, 1, 4, 0,
         0, 4,  1,  -3, -2, 2,  1,  -2, -2, 1,  2,  -2, 0,  -2, -4, -7, -7, -4, -2, 0},
        // rook
        {0},
        // queen
        {0},
        // king
        {0,  0,  8,  0,  0,  0,  8,  0,  -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8,
         -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8,
         -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8},
    }},

    .development_value = {15, 5, 0, -5, -15},
    .early_queen_value = -30,
    .passed_pawn_value = {0, 100, 70, 30, 20, 10, 5, 0},
    .connected_pp_value = 30,
    .weak_pawn_value = -20,
    .doubled_pawn_value = -25,
    .bishop_pair_value = 35,
    .rook_on_seventh_value = {-40, 40},
    // Indexed by own pawn on the file (+1) and enemy pawn on it (+2): an open
    // file is best, a closed one worst, and a half-open file (only enemy pawns)
    // is better for a rook than one held by its own pawns. (The table the
    // engine first had, -40 0 -20 20, scored that the wrong way round: in
    // games it lost about 65 Elo against this one.)
    .rook_open_file_value = {20, -20, 0, -40},

    .mobility_value =
        {
            {0},
            {-20, -15, -10, -6, -3, 0, 0, 4, 10},
            {-15, -10, -7, -4, -2, -1, 0, 2, 4, 6, 10, 12, 15, 15},
            {-18, -16, -13, -10, -8, -5, -2, 1, 3, 7, 10, 14, 17, 20, 22},
            {-20, -20, -20, -19, -19, -18, -17, -15, -13, -11, -8, -5, -2, 0,
             3,   6,   8,   10,  12,  14,  15,  16,  17,  18,  19, 19, 20, 20},
            {0},
        },

    .safe_mobility_value =
        {
            {0},
            {-40, -25, -15, -10, -5, 0, 3, 7, 10},
            {-70, -40, -15, -12, -8, -4, 0, 3, 6, 9, 12, 15, 18, 20},
            {-20, -16, -14, -10, -9, -6, -3, 0, 3, 6, 9, 12, 16, 20, 22},
            {-30, -29, -27, -25, -23, -20, -16, -12, -9, -7, -5, -4, -3, -2,
             -1,  0,   2,   4,   6,   9,   12,  15,  20, 25, 28, 30, 32, 33},
            {0},
        },

    .king_shelter_value =
        {
            {30,  21,  13,  6,   1,   -4,  -8,  -11, -13, -15, -17, -18, -19, -19,
             -20, -20, -20, -21, -21, -22, -23, -25, -27, -29, -32, -36, -41, -46,
             -53, -61, -70, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0},
            {30,  23,  17,  12,  7,   3,   -1,  -4,  -7,  -9,  -11, -13, -14, -16,
             -17, -17, -18, -19, -19, -19, -20, -21, -21, -21, -22, -23, -23, -24,
             -26, -27, -29, -31, -33, -36, -39, -43, -47, -52, -57, -63, -70},
        },

    .king_safety_att_value = {100, 96,  92,  88,   82,   76,   70,   63,  56,  48,  40,
                              30,  20,  12,  8,    6,    5,    4,    3,   2,   1,   0,
                              -2,  -4,  -7,  -10,  -14,  -18,  -24,  -30, -38, -48, -60,
                              -70, -82, -95, -110, -130, -160, -200, -250},
    .king_safety_block_value = {40, 32, 25, 19, 14,  10,  7,   5,   3,   1,  0,
                                -1, -3, -5, -7, -10, -14, -19, -25, -32, -40},
    .king_safety_def_percentage = {150, 144, 138, 133, 129, 124, 121, 117, 114, 112, 109,
                                   107, 106, 104, 103, 102, 101, 101, 100, 100, 100, 100,
                                   100, 99,  99,  98,  97,  96,  94,  93,  91,  88,  86,
                                   83,  79,  76,  71,  67,  62,  56,  50},
    .king_safety_att_weight = {2, 1, 1, 3, 5, 0},
    .king_safety_block_weight = {2, 5},
    .king_safety_def_weight = {4, 2, 2, 4, 7, 0},
    .lost_castling_value = {-20, -50},
    .trapped_rook_value = -30,

    .king_bishop_square_value = {40,  30,  20,  10, -10, -20, -30, -40, 30, 25,  15,  5,   -5,
                                 -15, -25, -30, 20, 15,  5,   0,   0,   -5, -15, -20, 10,  5,
                                 0,   0,   0,   0,  -5,  -10, -10, -5,  0,  0,   0,   0,   5,
                                 10,  -20, -15, -5, 0,   0,   5,   15,  20, -30, -25, -15, -5,
                                 5,   15,  25,  30, -40, -30, -20, -10, 10, 20,  30,  40},

    .king_endgame_square_value = {-20, -18, -16, -14, -14, -16, -18, -20, -18, -15, -10, -10, -10,
                                  -10, -15, -18, -16, -10, 0,   2,   2,   0,   -10, -16, -14, -10,
                                  2,   8,   8,   2,   -10, -14, -14, -10, 2,   8,   8,   2,   -10,
                                  -14, -16, -10, 0,   2,   2,   0,   -10, -16, -18, -15, -10, -10,
                                  -10, -10, -15, -18, -20, -18, -16, -14, -14, -16, -18, -20},

    .side_tm_value = 10,

    // The terms added after the first 25 parameters are switched off here,
    // so the built-in evaluation is the one they came after; a tuned
    // parameter file gives them their weights.
    .threat_value = {},
    .hanging_piece_value = {},
    .passed_free_path_value = {},
    .passed_king_distance_value = {},
};

EVAL_PARAMS eval_params = default_params;
// eval_params_load compares records as bytes.
static_assert(std::has_unique_object_representations_v<EVAL_PARAMS>,
              "the parameter record has no padding");

EVAL_PARAMS eval_params_defaults() { return default_params; }

const int16_t piece_endgame_value[7] = {110, 340, 350, 550, 950, 400, 0};
const int16_t bishop_trapped_value = -100;
// By ranks to go: a passed pawn's kings matter more the nearer it is to
// promotion, and not at all on its first two steps.
const int16_t passed_king_distance_weight[8] = {0, 5, 4, 3, 2, 1, 0, 0};
const uint8_t shelter_file[2][2] = {{5, 7}, {0, 3}};

BITBOARD development_mask[2];
BITBOARD trapped_rook_mask[2][8];

// Every array holds exactly the elements its descriptor gives it.
#define CHECK_SHAPE(name, array, dimensions, size1, size2)                           \
  static_assert(sizeof(eval_params.array) ==                                         \
                    shape_element_count(dimensions, size1, size2) * sizeof(int16_t), \
                #array " has the shape of its descriptor");
EVAL_PARAMETER_LIST(CHECK_SHAPE)
#undef CHECK_SHAPE

const EVAL_PARAMETER eval_parameter[EVAL_PARAMETER_COUNT + 1] = {
#define DESCRIPTOR(name, array, dimensions, size1, size2) \
  {(int16_t *)&eval_params.array, dimensions, size1, size2},
    EVAL_PARAMETER_LIST(DESCRIPTOR)
#undef DESCRIPTOR
    // The end of the table.
    {nullptr, 0, 0, 0},
};

int param_element_count(const EVAL_PARAMETER *p) {
  return shape_element_count(p->dimensions, p->size1, p->size2);
}

void initialize_eval() {
  for (int p = PAWN; p <= KING; p++)
    for (int s = 0; s < 64; s++)
      eval_params.piece_square_value[BLACK][p][s] =
          eval_params.piece_square_value[WHITE][p][s ^ 56];

  // b1, c1, f1, g1 and their mirror images: the minor pieces' home squares.
  development_mask[WHITE] = mask_bb[1] | mask_bb[2] | mask_bb[5] | mask_bb[6];
  development_mask[BLACK] = mask_bb[57] | mask_bb[58] | mask_bb[61] | mask_bb[62];

  // A rook between the castled king and the corner (or on the rook's pawn
  // square in front of the corner) cannot get out.
  for (int c = WHITE; c <= BLACK; c++) {
    int r = c == WHITE ? 0 : 7;
    int corner_pawn_a = c == WHITE ? 8 : 48, corner_pawn_h = c == WHITE ? 15 : 55;
    for (int f = 0; f < 8; f++) {
      BITBOARD start = mask_bb[r * 8 + f];
      if (f < 3)
        trapped_rook_mask[c][f] = fill_left(start, ~0ULL) | mask_bb[corner_pawn_a];
      else if (f > 4)
        trapped_rook_mask[c][f] = fill_right(start, ~0ULL) | mask_bb[corner_pawn_h];
      else
        trapped_rook_mask[c][f] = 0;
    }
  }
}

int initialize_params(EVAL_PARAMETER *set) {
  int i = 0;
  for (; eval_parameter[i].value; i++) {
    set[i] = eval_parameter[i];
    set[i].value =
        (int16_t *)calloc((size_t)param_element_count(&eval_parameter[i]), sizeof(int16_t));
    if (!set[i].value) {
      // Leave no half-built set behind: the caller sees an empty set.
      set[i].value = nullptr;
      free_params(set);
      set[0].value = nullptr;
      return 0;
    }
  }
  set[i] = eval_parameter[i];
  return 1;
}

void free_params(EVAL_PARAMETER *set) {
  for (int i = 0; set[i].value; i++) {
    free(set[i].value);
    set[i].value = nullptr;
  }
}

void copy_params(const EVAL_PARAMETER *from, const EVAL_PARAMETER *to) {
  for (int i = 0; from[i].value; i++)
    memcpy(to[i].value, from[i].value, (size_t)param_element_count(&from[i]) * sizeof(int16_t));
}

int eval_params_load(const EVAL_PARAMS *from) {
  if (!memcmp(&eval_params, from, sizeof eval_params)) return 0;
  eval_params = *from;
  initialize_eval();
  return 1;
}

void print_params(const EVAL_PARAMETER *set) {
  for (int i = 0; set[i].value && eval_parameter[i].value; i++) {
    const EVAL_PARAMETER *shape = &eval_parameter[i];
    print("evalparam %i ", i);
    if (shape->dimensions == 0) {
      print("%i\n", set[i].value[0]);
      continue;
    }
    int n = param_element_count(shape);
    for (int j = 0; j < n; j++) print(" %i", set[i].value[j]);
    print("\n");
  }
}

// A decimal word as the command language reads it: leading digits with an
// optional sign; anything unreadable counts as 0.
static long read_decimal(const char *word) { return strtol(word, nullptr, 10); }

// "N@K v..." stores the values from element K on: a slice of a long table,
// whose whole line would not fit in an input line (the single-process build
// reads at most 511 characters, and the piece-square tables need more than
// a thousand), so a parameter file can set a table row by row.
int update_param(const char *number, char **values, int count) {
  char *end = nullptr;
  long n = strtol(number, &end, 10);
  long offset = -1;
  if (*end == '@') offset = read_decimal(end + 1);
  if (n < 0 || n >= EVAL_PARAMETER_COUNT) {
    print("Invalid parameter number.\n");
    return 0;
  }
  const EVAL_PARAMETER *p = &eval_parameter[n];
  int elements = param_element_count(p);
  int first = 0;
  if (offset >= 0) {
    if (p->dimensions == 0 || count < 1 || offset + count > elements) {
      print("Invalid parameter count.\n");
      return 0;
    }
    first = (int)offset;
    elements = count;
  } else if (p->dimensions == 0) {
    if (count < 1) {
      print("Invalid parameter count.\n");
      return 0;
    }
    elements = 1;  // extra words after a scalar are ignored
  } else if (count != elements) {
    print("Invalid parameter count.\n");
    return 0;
  }
  // Stored modulo 2^16, as two's complement.
  for (int j = 0; j < elements; j++)
    p->value[first + j] = (int16_t)(uint16_t)(unsigned long)read_decimal(values[j]);
  initialize_eval();
  return 1;
}
