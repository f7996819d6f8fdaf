// Endgame bitbases: table layout, position indexing and move rules shared by
// the generator, the probing library and their tests. This component is
// independent of the engine: it keeps its own small position type.
#pragma once

#include <cstdint>

namespace bb {

enum { PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING };
enum { WHITE, BLACK };

// Pieces besides the two kings that a table can hold.
constexpr int MAX_MEN = 2;
constexpr int MAX_TABLES = 40;

// One stored byte per position: 0 = draw (or, during generation, not yet
// known), 255 = illegal position, otherwise the distance to mate in plies
// plus one. An odd distance is a win for the side to move, an even one a
// loss (0 = checkmated now).
constexpr uint8_t DRAW = 0;
constexpr uint8_t ILLEGAL = 255;
constexpr uint32_t NO_INDEX = 0xffffffffu;

// Table files start with this header; the entries follow.
constexpr char FILE_MAGIC[8] = {'K', 'V', 'B', 'B', '0', '0', '0', '1'};
constexpr int FILE_HEADER = 16;  // magic, entry count (32-bit LE), reserved

struct Table {
  char name[8];       // "kqkr": White's men, then Black's
  int count;          // men besides the kings
  int type[MAX_MEN];  // White's men first, strongest first
  int color[MAX_MEN];
  int pawns;               // with pawns only the left-right mirror applies
  uint32_t king_span;      // king pairs: 10 x 64 without pawns, 32 x 64 with
  uint32_t span[MAX_MEN];  // 48 squares for a pawn, 64 otherwise
  uint32_t size;           // entries, both sides to move
};

struct Position {
  int stm;
  int king[2];
  int count;
  int type[MAX_MEN];
  int color[MAX_MEN];
  int square[MAX_MEN];
};

extern Table tables[MAX_TABLES];
extern int table_count;

// Builds the table list and the lookup tables; safe to call more than once.
void initialize();

// The table holding the position's material and whether the colours must be
// swapped to reach it; -1 when no table holds it (two bare kings included).
int find_table(const Position &p, bool *flip);

// The entry of the position in table t (found by find_table with flip), or
// NO_INDEX when the position cannot be stored (a pawn on its last rank,
// squares out of range).
uint32_t position_index(int t, const Position &p, bool flip);

// The position stored at entry index of table t; returns 0 when two men share
// a square.
int index_position(int t, uint32_t index, Position *p);

// Move rules on Position.
int is_attacked(const Position &p, int square, int by);
int in_check(const Position &p);  // the side to move
// Legal position: men on distinct squares and the side not to move not in check.
int is_legal(const Position &p);

// A legal move's result: the child position and, after a double pawn push,
// the square passed over (else -1).
struct Child {
  Position pos;
  int ep_square;
  int captured;  // a man was taken or a pawn promoted: child in another table
};
// Fills children with every legal move of the side to move; returns the count.
int generate_children(const Position &p, Child *children);
constexpr int MAX_CHILDREN = 128;

// Fills parents with the positions from which one move without capture or
// promotion of the side not to move leads to p (legality not checked);
// returns the count.
int generate_parents(const Position &p, Position *parents);
constexpr int MAX_PARENTS = 128;

// Score on the engine's scale for a stored byte: draw 0, win 20000 - 40 x
// distance, loss the negative.
int score_of(uint8_t entry);

}  // namespace bb
