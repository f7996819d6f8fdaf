// Kova chief header: the shared encodings, the position record and the
// declarations of every global and routine that more than one file uses.
// Each subsystem keeps its own section below; keep additions in the section
// of the subsystem that owns the definition.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <cstdarg>

#define KOVA_VERSION "1.0"

// The single-process configuration (the 64-bit Windows build, also built on
// Linux as kova-single) is chosen by defining KOVA_SINGLE.
#ifdef KOVA_SINGLE
#define KOVA_SMP 0
#else
#define KOVA_SMP 1
#endif

// ---------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------
typedef uint64_t BITBOARD;
typedef uint64_t HASHKEY;
typedef uint32_t MOVE;
typedef int16_t VALUE;
typedef int SQUARE;

enum { WHITE = 0, BLACK = 1 };
enum { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5, EMPTY = 6 };
enum { OFF_BOARD = 64 };

#define MOVE_TO(m) ((int)((m) & 63))
#define MOVE_FROM(m) ((int)(((m) >> 6) & 63))
#define MOVE_PROMOTE(m) ((int)(((m) >> 12) & 7))
#define MOVE_BITS(m) ((m) & 0x7FFF)
#define MAKE_MOVE(from, to, promo) ((MOVE)((to) | ((from) << 6) | ((promo) << 12)))

#define FILE_OF(s) ((s) & 7)
#define RANK_OF(s) ((s) >> 3)

enum { MATE = 32767, MATE_BOUND = 32639, NO_VALUE = -32767 };

enum {
  GAME_HISTORY_SIZE = 1024,
  MOVE_STACK_SIZE = 16384,
  MAX_PLY = 128,
};

extern const char *piece_str[6];
extern const char *piece_char[2];
extern const char *color_str[2];
extern const int castle_rights_mask[64];
extern const int pawn_dir[2];
extern const int pawn_promote_rank[2];

// ---------------------------------------------------------------------------
// Records kept inside the position record
// ---------------------------------------------------------------------------
struct GAME_ENTRY {
  MOVE move;
  uint8_t capture;
  int ep_square;
  int castle_rights;
  int fifty_count;
  HASHKEY hashkey;
  HASHKEY pawn_hashkey;
};

// One frame of the explicit search stack.
struct SEARCH_BLOCK {
  VALUE alpha;
  VALUE beta;
  VALUE best_score;
  int depth;
  int extension;
  int ply;
  int best_move_number;
  int phase;
  int node_type;
  int moves;
  VALUE return_value;
  BITBOARD checkers;
  int threat;
  MOVE hash_move;
  MOVE move;
  MOVE *first;
  MOVE *next;
  MOVE *last;
  int move_made;
  int state;
  int id;
};

enum { NODE_ALL = 0, NODE_CUT = 1, NODE_PV = 2 };

enum {
  SEARCH_START = 0,
  SEARCH_NULL_1,
  SEARCH_IID,
  SEARCH_JOIN,
  SEARCH_1,
  SEARCH_2,
  SEARCH_3,
  SEARCH_4,
  QSEARCH_START,
  QSEARCH_1,
  SEARCH_STOP,
  SEARCH_WAIT,
  SEARCH_CHILD_RETURN,
  SEARCH_PARK,
  SEARCH_RETURN,
  SEARCH_STATE_COUNT
};

struct EVAL_INFO {
  int phase;
  VALUE piece_score[2];
  VALUE score;
  VALUE king_safety[2];
};

// The pawn record; one pawn hash entry is the same 64 bytes.
struct PAWN_ENTRY {
  HASHKEY key;
  BITBOARD passed_pawns;
  BITBOARD doubled_pawns;
  BITBOARD safe_squares[2];
  uint8_t pawn_files[2];
  int16_t shelter[2][2];
  uint8_t bishop_pawns[2][2];
  int16_t score[2];
};

// ---------------------------------------------------------------------------
// The position record: one contiguous global so that it can be copied
// between processes as a block.
// ---------------------------------------------------------------------------
struct BOARD {
  BITBOARD piece_bb[6];
  BITBOARD color_bb[2];
  BITBOARD occupied_bb;
  uint8_t piece[64];
  uint8_t color[64];
  int king_square[2];
  int piece_count[2];
  uint8_t side_tm;
  uint8_t side_ntm;
  int ep_square;
  int castle_rights;
  int fifty_count;
  HASHKEY hashkey;
  int move_number;
  GAME_ENTRY *game_entry;
  GAME_ENTRY game_history[GAME_HISTORY_SIZE];
  MOVE move_stack[MOVE_STACK_SIZE];
  MOVE pv[MAX_PLY][MAX_PLY];
  SEARCH_BLOCK search_stack[MAX_PLY];
  MOVE threat_move[MAX_PLY];
  EVAL_INFO eval_stack[MAX_PLY];
  // The pawn record begins with the pawn key, so pawn_hashkey and
  // pawn_entry.key are the same word.
  union {
    HASHKEY pawn_hashkey;
    PAWN_ENTRY pawn_entry;
  };
  // Parallel-search fields are added with the parallel search.
};

extern BOARD board;

// ---------------------------------------------------------------------------
// Position and rules (src/board)
// ---------------------------------------------------------------------------
// bit.cpp
extern BITBOARD mask_bb[64];
extern BITBOARD knight_moves_bb[64];
extern BITBOARD king_moves_bb[64];
extern BITBOARD pawn_caps_bb[2][64];
extern BITBOARD in_between_bb[64][64];
extern BITBOARD castle_ks_mask[2];
extern BITBOARD castle_qs_mask[2];
extern BITBOARD attack_mask[64][4];
extern BITBOARD attack_bb[64][4][64];
extern const int lsb_64_table[64];
typedef BITBOARD (*FILL_FN)(BITBOARD gen, BITBOARD empty);
typedef BITBOARD (*SMEAR_FN)(BITBOARD b);
extern const FILL_FN fill_forward[2];
extern const SMEAR_FN smear_forward[2];

enum { LINE_RANK = 0, LINE_A1H8 = 1, LINE_A8H1 = 2, LINE_FILE = 3 };

int first_square(BITBOARD b);
int last_square(BITBOARD b);
int pop_count(BITBOARD b);
BITBOARD fill_up(BITBOARD gen, BITBOARD empty);
BITBOARD fill_down(BITBOARD gen, BITBOARD empty);
BITBOARD fill_right(BITBOARD gen, BITBOARD empty);
BITBOARD fill_left(BITBOARD gen, BITBOARD empty);
BITBOARD fill_up_right(BITBOARD gen, BITBOARD empty);
BITBOARD fill_up_left(BITBOARD gen, BITBOARD empty);
BITBOARD fill_down_right(BITBOARD gen, BITBOARD empty);
BITBOARD fill_down_left(BITBOARD gen, BITBOARD empty);
BITBOARD smear_up(BITBOARD b);
BITBOARD smear_down(BITBOARD b);
BITBOARD fill_attacks_knight(BITBOARD b);
BITBOARD fill_attacks_bishop(BITBOARD b, BITBOARD occupied);
BITBOARD fill_attacks_rook(BITBOARD b, BITBOARD occupied);
BITBOARD flood_fill_king(BITBOARD b, BITBOARD blocked, int count);
BITBOARD horizontal_attacks(int s, BITBOARD occupied);
BITBOARD vertical_attacks(int s, BITBOARD occupied);
BITBOARD diagA1H8_attacks(int s, BITBOARD occupied);
BITBOARD diagA8H1_attacks(int s, BITBOARD occupied);
BITBOARD attacks_bb(int piece, int s);
void initialize_attacks();
void initialize_bit_tables();  // initialize_data step 4

// rand.cpp
extern HASHKEY zobrist_piece[2][6][64];
extern HASHKEY zobrist_castle[16];
extern HASHKEY zobrist_ep[65];
extern HASHKEY zobrist_stm;
HASHKEY random_hashkey();
void initialize_zobrist();  // initialize_data step 5
void initialize_hashkey();

// init.cpp
void initialize_data();
void initialize_board(const char *fen);
void initialize_bitboards();
extern int kova_side;
extern int game_over;
extern int game_result;

// --- rules core: make.cpp, unmake.cpp, check.cpp, gen.cpp, perft.cpp ---
int make_move(MOVE m);
int unmake_move();
int is_legal(MOVE m);
BITBOARD attack_squares(int s, int c);
int is_attacked(int s, int c);
BITBOARD check_squares();
int in_check();
int is_pinned(int s, int c);
MOVE *check_legality(MOVE *first, MOVE *last);
int is_repetition(int count);
MOVE *generate_moves(MOVE *list);
MOVE *generate_captures(MOVE *list);
MOVE *generate_checks(MOVE *list);
MOVE *generate_evasions(MOVE *list, BITBOARD checkers);
uint64_t perft(int depth);

// --- verify.cpp, see.cpp ---
int move_is_valid(MOVE m);
void verify();
int see(int to, int from);

// ---------------------------------------------------------------------------
// Search (src/search)
// ---------------------------------------------------------------------------
extern int search_age;

// One root move with its statistics.
struct ROOT_MOVE {
  MOVE move;
  int reserved;
  uint64_t subtree_nodes;
  int pv_stamp;
  VALUE score;
  MOVE line[MAX_PLY];
};
enum { ROOT_MOVE_LIST_SIZE = 256 };
extern ROOT_MOVE root_move_list[ROOT_MOVE_LIST_SIZE];
extern int root_move_count;
extern int next_root_move;
extern MOVE ponder_move;

// ---------------------------------------------------------------------------
// Parallel search (src/smp, multi-process build only)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Evaluation (src/eval)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Engine front end (src/frontend)
// ---------------------------------------------------------------------------
enum {
  PROTOCOL_CONSOLE = 0,
  PROTOCOL_XBOARD = 1,
  PROTOCOL_UCI = 2,
  PROTOCOL_ANALYZE = 3,
  PROTOCOL_XBOARD_ANALYZE = 4,
  PROTOCOL_DEBUG = 5,
  PROTOCOL_TUNE = 6,
};

enum {
  ENGINE_IDLE = 0,
  ENGINE_THINKING = 1,
  ENGINE_PONDERING = 2,
  ENGINE_ANALYZING = 3,
  ENGINE_INFINITE = 4,
  ENGINE_TESTING = 5,
};

extern int protocol;
extern int engine_state;
extern int post;
extern int hard;
extern int nodes_per_check;
extern FILE *input_stream;
extern FILE *output_stream;
extern FILE *log_stream;

// cmd.cpp: command tables and dispatch
typedef void (*COMMAND_HANDLER)();
struct COMMAND {
  int index;
  const char *name;
  const char *help;
  int flags;
  COMMAND_HANDLER handler;
};
enum { CMD_ANYTIME = 0, CMD_IDLE = 1, CMD_NOT_PONDERING = 2 };
#ifdef KOVA_SINGLE
enum { CMD_LINE_SIZE = 512 };
#else
enum { CMD_LINE_SIZE = 1024 };
#endif
enum { CMD_TABLE_SIZE = 1024 };
struct CMD_INPUT {
  char line[CMD_LINE_SIZE];
  char work[CMD_LINE_SIZE];
  char *arg[1024];
  int arg_count;
};
extern CMD_INPUT cmd_input;
extern COMMAND cmd_table[CMD_TABLE_SIZE];
extern COMMAND def_commands[];
extern COMMAND xb_commands[];
extern COMMAND uci_commands[];
extern COMMAND an_commands[];
extern COMMAND dbg_commands[];
extern COMMAND tune_commands[];
extern COMMAND *commands[8];
void initialize_cmds();
int cmd_hashkey(const char *name);
COMMAND *cmd_lookup(const char *name);
int command(char *line);
void cmd_parse(const char *delimiters);
void display_help();

// kova.cpp and game.cpp: the main loop and the game state
extern char input_buffer[1024];
extern int source;
extern int ping;
extern const char *result_str[10];
int check_result(int print_it);
void prompt();
void generate_root_moves();

// input.cpp: input lines, polling and move parsing
void read_line(char *buffer, int size);
int input_available();
MOVE input_move(char *text, int mode);

// print.cpp and output.cpp: formatted output and the string builders
extern int notation;  // 0 coordinate, 1 SAN, 2 LSAN
void sprint_(char *dst, unsigned dst_len, const char *fmt, va_list ap);
void print(const char *fmt, ...);
void sprint(char *dst, unsigned dst_len, const char *fmt, ...);
const char *move_string(MOVE m);
const char *pv_string(const MOVE *list);
const char *board_string(const BOARD *b);
const char *bitboard_string(BITBOARD b);
const char *two_bitboards_string(BITBOARD a, BITBOARD b);
const char *bitboard_hex_string(BITBOARD b);
const char *square_string(int s);
const char *time_string(int ms);
const char *value_string(VALUE v);
const char *search_block_string(const SEARCH_BLOCK *frame);
const char *search_state_string(int state);
extern const char search_state_str[SEARCH_STATE_COUNT][32];
void display_search_line(int iteration_done, const MOVE *pv, int depth, VALUE score);

// time.cpp
struct PLAYER_CLOCK {
  int remaining;
};
struct TIME_CONTROL {
  int moves_per_period;
  int moves_left;
  int base_time;
  int increment;
  int time_per_move;
};
extern PLAYER_CLOCK player_clock[2];
extern TIME_CONTROL time_control;
extern int last_time;
extern int last_side;
extern int search_start_time;
extern int time_limit_soft;
extern int time_limit_hard;
extern int max_depth;
extern int max_nodes;
int get_time();
void start_time();
int time_used();
void set_time_limit();
int time_is_up();
void set_time_control(int moves, int base_ms, int increment_ms);
void reset_clocks();
void set_kova_clock(int ms);
void set_opponent_clock(int ms);
void update_clocks();
void stop_clocks();

// ---------------------------------------------------------------------------
// Game records and tools (src/tools)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Endgame bitbases (src/probe)
// ---------------------------------------------------------------------------
