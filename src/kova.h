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
#include <type_traits>

#define KOVA_VERSION "1.0"

// The single-process configuration (the 64-bit Windows build, also built on
// Linux as kova-single) is chosen by defining KOVA_SINGLE; without it the
// program is the multi-process build. KOVA_SINGLE is the only build switch.

#ifndef KOVA_SINGLE
// Spin lock of the multi-process build: a 32-bit word in shared memory,
// taken by atomically exchanging 1 into it. While the old value was 1 the
// taker spins reading the word (with the processor's pause hint, which
// spares the sibling hyperthread and the memory bus) until it reads 0, then
// tries the exchange again. Released by storing 0.
typedef volatile int LOCK;

static inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

static inline void spin_lock(LOCK *lock) {
  while (__atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE)) {
    while (__atomic_load_n(lock, __ATOMIC_RELAXED)) cpu_pause();
  }
}

static inline void spin_unlock(LOCK *lock) { __atomic_store_n(lock, 0, __ATOMIC_RELEASE); }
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

#define MOVE_TO(m) ((int)((m)&63))
#define MOVE_FROM(m) ((int)(((m) >> 6) & 63))
#define MOVE_PROMOTE(m) ((int)(((m) >> 12) & 7))
#define MOVE_BITS(m) ((m)&0x7FFF)
#define MAKE_MOVE(from, to, promo) ((MOVE)((to) | ((from) << 6) | ((promo) << 12)))

#define FILE_OF(s) ((s)&7)
#define RANK_OF(s) ((s) >> 3)

enum { MATE = 32767, MATE_BOUND = 32639, NO_VALUE = -32767 };

// The known-win band: bitbase results of KNOWN_WIN or more (in magnitude)
// are wins, moved KNOWN_WIN_STEP per ply toward the root so that nearer wins
// score higher; the transposition tables store values from KNOWN_WIN_TABLE
// on relative to the node, by the same step.
enum { KNOWN_WIN = 5000, KNOWN_WIN_TABLE = 10120, KNOWN_WIN_STEP = 40 };

// Game results: the index into result_str, kept in game_result.
enum {
  RESULT_NONE = 0,
  RESULT_WHITE_MATES = 1,
  RESULT_BLACK_MATES = 2,
  RESULT_WHITE_RESIGNS = 3,
  RESULT_BLACK_RESIGNS = 4,
  RESULT_STALEMATE = 5,
  RESULT_FIFTY_MOVES = 6,
  RESULT_REPETITION = 7,
  RESULT_INSUFFICIENT_MATERIAL = 8,
  RESULT_AGREED_DRAW = 9,
};

enum {
  GAME_HISTORY_SIZE = 1024,
  MOVE_STACK_SIZE = 16384,
  // The room of one move list: a generator never writes more moves.
  MOVE_LIST_SIZE = 256,
  MAX_PLY = 128,
};
// The moves of a game may fill the history only so far: the search makes
// its moves in the same history, and needs room for the engine's reply, the
// predicted move it ponders on and a path of MAX_PLY moves beyond them.
enum { GAME_MOVES_LIMIT = GAME_HISTORY_SIZE - MAX_PLY - 2 };
int game_history_has_room();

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
  uint32_t id;
  // The static evaluation of a full-width node not in check, from the side
  // to move's view (NO_VALUE in check).
  VALUE static_eval;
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
  // Parallel build: a root move shared among the processes has returned.
  SEARCH_ROOT_RETURN,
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
// One entry fills a cache line, and the pawn key doubles as the record's
// key inside the position record (see pawn_hashkey there).
static_assert(sizeof(PAWN_ENTRY) == 64, "a pawn hash entry is 64 bytes");
static_assert(offsetof(PAWN_ENTRY, key) == 0, "the pawn record begins with its key");

struct SPLIT_POINT;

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
  uint8_t castle960;
  uint8_t castle_form;
  int ep_square;
  int castle_rights;
  int fifty_count;
  HASHKEY hashkey;
  int move_number;
  GAME_ENTRY *game_entry;
  // Castling as set up with the position, fixed for the game: the rights
  // kept after a move from or to each square, and the key of each rights
  // value. A position whose castling king or rooks stand off the standard
  // squares (Chess960) has castle960 set: its castles are written as the
  // king taking its own rook, its keys tell the rooks' files apart, and
  // the fields at the end of the record hold the rest of its rule.
  // castle_form is the form its castle field was read in, for writing it
  // back.
  int8_t castle_mask[64];
  HASHKEY castle_key[16];
  alignas(64) GAME_ENTRY game_history[GAME_HISTORY_SIZE];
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
  // The rest of the castling rule of the position (see castle_mask above):
  // the king's home of each colour; for each right (indexed like the rights
  // bits) the rook's home square, the squares that must be empty and the
  // king's squares that must not be attacked.
  uint8_t castle_king[2];
  uint8_t castle_rook[4];
  BITBOARD castle_empty[4];
  BITBOARD castle_safe[4];
#ifndef KOVA_SINGLE
  // Parallel search, private to each process: this process's number (0 is
  // the master) and the split points it works in, outermost at the bottom.
  // The bottom entries (-1 and null) are never popped, so the top can be
  // read without a test for an empty stack.
  int process_id;
  int split_plies[MAX_PLY];
  int *split_ply_top;
  SPLIT_POINT *split_stack[MAX_PLY];
  SPLIT_POINT **split_top;
  // The shared root move whose subtree this process works in (-1: none, or
  // the master's own root move), and this process's node count when it
  // last charged that move with its nodes.
  int root_slot;
  uint64_t root_slot_mark;
#endif
};

extern BOARD board;
// The record and its frames are copied between processes and into split
// points as plain bytes.
static_assert(std::is_trivially_copyable_v<BOARD>, "the position record is copied as a block");
static_assert(std::is_trivially_copyable_v<SEARCH_BLOCK>, "search frames are copied as blocks");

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

// File, rank and colour masks.
constexpr BITBOARD FILE_A = 0x0101010101010101ULL;
constexpr BITBOARD FILE_H = 0x8080808080808080ULL;
constexpr BITBOARD NOT_A_FILE = ~FILE_A;
constexpr BITBOARD NOT_H_FILE = ~FILE_H;
constexpr BITBOARD RANK_1 = 0x00000000000000FFULL;
constexpr BITBOARD RANK_3 = 0x0000000000FF0000ULL;
constexpr BITBOARD RANK_6 = 0x0000FF0000000000ULL;
constexpr BITBOARD RANK_8 = 0xFF00000000000000ULL;
constexpr BITBOARD BACK_RANKS = RANK_1 | RANK_8;
constexpr BITBOARD LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;

// Lowest and highest set square; 63 and 0 for the empty set, as first_square
// and last_square. In a loop over a non-empty set the test folds away.
static inline int bb_first(BITBOARD b) { return b ? __builtin_ctzll(b) : 63; }
static inline int bb_last(BITBOARD b) { return b ? 63 - __builtin_clzll(b) : 0; }

// Parallel bit count (the baseline x86-64 target has no popcnt instruction).
static inline int bb_count(BITBOARD b) {
  b = b - ((b >> 1) & 0x5555555555555555ULL);
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (int)((b * 0x0101010101010101ULL) >> 56);
}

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
int initialize_board(const char *fen);
void initialize_bitboards();
// castle.cpp: Chess960 castling. front_end.chess960 is the mode the interface chose
// (UCI_Chess960, "variant fischerandom"): it makes KQkq name the outermost
// rooks and writes castles in the mode's notation.
enum { CASTLE_FORM_KQ = 0, CASTLE_FORM_FILES = 1 };
void castle_setup(const uint8_t rook[4], int form, int is960);
void castle_flip();
int castle_field(char *out);
int is_castle(MOVE m);
MOVE castle_move(int kingside);
MOVE castle_input(int from, int to);

// --- rules core: make.cpp, unmake.cpp, check.cpp, gen.cpp, perft.cpp ---
int make_move(MOVE m);
int unmake_move();
int is_legal(MOVE m);
BITBOARD attack_squares(int s, int c);
int is_attacked(int s, int c);
BITBOARD check_squares();
int in_check();
int gives_check(MOVE m);
int is_pinned(int s, int c);
MOVE *check_legality(MOVE *first, MOVE *last);
int is_repetition(int count);
MOVE *generate_moves(MOVE *list);
MOVE *generate_captures(MOVE *list);
MOVE *generate_checks(MOVE *list);
MOVE *generate_evasions(MOVE *list, BITBOARD checkers);
// list: the first free slot of a move array with room for the lists of all
// plies below (normally board.move_stack).
uint64_t perft(int depth, MOVE *list);
void divide(int depth);
void perf(int iterations);

// --- verify.cpp, see.cpp ---
int move_is_valid(MOVE m);
void verify();
int verify_compare();  // verify's report without the exit; returns the differences
int see(int to, int from);

// ---------------------------------------------------------------------------
// Search (src/search)
// ---------------------------------------------------------------------------
// One root move with its statistics.
struct ROOT_MOVE {
  MOVE move;
  int reserved;
  uint64_t subtree_nodes;
  int pv_stamp;
  VALUE score;
  MOVE line[MAX_PLY];
};
enum { ROOT_MOVE_LIST_SIZE = MOVE_LIST_SIZE };
// The state of the root search, owned by searchroot.cpp: the age of the
// searches, the frames pushed, the game entry the search started from, the
// iteration under way and the root moves. The fields the node search reads
// come first.
struct alignas(64) ROOT_STATE {
  int search_age;          // the age stamped on stored entries, modulo 256
  uint32_t sb_id;          // the id of the next frame pushed
  GAME_ENTRY *root_entry;  // the game entry of the search's root position
  int current_depth;       // quarter plies
  VALUE last_root_score;   // the score of the last finished search
  MOVE ponder_move;        // the predicted reply of the last search
  int root_move_count;
  int next_root_move;  // the next root move to search this iteration
  ROOT_MOVE root_move_list[ROOT_MOVE_LIST_SIZE];
};
extern ROOT_STATE root_state;

// searchroot.cpp: the statistics of the search under way, zeroed at its
// start (init_stats) by one assignment from search_stats_defaults. The
// counters the node search bumps share a cache line of their own.
struct alignas(64) SEARCH_STATS {
  uint64_t nodes;    // full-width nodes of all processes
  uint64_t q_nodes;  // quiescence nodes of all processes
  // This process's own node counters, summed into nodes and q_nodes (the
  // parallel build counts in the process's shared block instead).
  uint64_t node_count;
  uint64_t qnode_count;
  uint64_t fail_high_nodes;
  uint64_t fail_high_first;
  uint64_t pv_nodes;
  uint64_t pv_first;
  uint64_t fail_low_nodes;
  int max_depth_reached;
  int idle_time;  // the processes' idle milliseconds
  uint64_t hash_probes;
  uint64_t hash_hits;
  uint64_t hash_cutoffs;
  uint64_t qsearch_hash_probes;
  uint64_t qsearch_hash_hits;
  uint64_t eval_hash_probes;
  uint64_t eval_hash_hits;
  uint64_t pawn_hash_probes;
  uint64_t pawn_hash_hits;
  int check_extensions_done;
  int one_rep_extensions_done;
  int threat_extensions_done;
  int passed_pawn_extensions_done;
  // Frame transitions left until the next poll.
  int nodes_until_check;
  int search_stopped;  // set when the poll has stopped this search
  int root_pv_counter;
  VALUE best_score_by_depth[MAX_PLY + 1];  // by iteration number 1..128
  int pv_changes_by_depth[MAX_PLY + 1];
};
extern SEARCH_STATS search_stats;
// The statistics of a search about to start.
SEARCH_STATS search_stats_defaults();

// The limits and settings of the searches, set by the commands and read by
// the search (and, through the shared region, by the worker processes).
struct SEARCH_SETTINGS {
  int max_depth;  // quarter plies; 0: no limit
  int max_nodes;  // 0: no limit
  int multi_pv;   // lines wanted; 1 = the normal search
  int level_elo;  // 0: full strength
  // Frame transitions between two polls of the clock and the input.
  int nodes_per_check;
  int search_move_count;                   // 0 = every legal move
  MOVE search_moves[ROOT_MOVE_LIST_SIZE];  // the root's moves, if restricted
};
extern SEARCH_SETTINGS search_settings;
SEARCH_SETTINGS search_settings_defaults();

// searchu.cpp: frame pushes and principal variations
void search_call(SEARCH_BLOCK *frame, int quiescence, int depth, int ply, VALUE alpha, VALUE beta,
                 MOVE *list, int node_type, int return_state);
void copy_pv(MOVE *destination, const MOVE *source);
void rebase(SEARCH_BLOCK *frame, ptrdiff_t offset);

// select.cpp: move ordering
enum {
  SCORE_HASH_MOVE = 6001,
  SCORE_THREAT_MOVE = 6000,
  SCORE_COUNTER_MOVE = 5002,
  SCORE_KILLER_0 = 5001,
  SCORE_KILLER_1 = 5000,
};
#define MOVE_SCORE(m) ((int)((m) >> 15))
// The learning memory of move ordering, owned by select.cpp: what the
// searches so far have found about quiet moves. move_order_clear empties it
// (hash_clear, new, setboard and the benchmark).
struct alignas(64) MOVE_ORDER {
  // By side to move and the move's from and to squares.
  uint32_t history_table[2][4096];
  // At least the largest history_table entry since the last rescale: the
  // divisor that scales history scores to 0..64.
  uint32_t history_counter = 1;
  MOVE killer_move[MAX_PLY][2];  // per ply: 0 exact results, 1 cutoffs
  // By side to move and the opponent's previous move's from and to squares.
  MOVE counter_move[2][4096][2];
};
extern MOVE_ORDER move_order;
// The move picker's phases (a frame's `phase`): the table move, the threat
// move, generation and scoring of every move, the quiescence captures, the
// quiescence checks, and picking the best move left.
enum {
  PHASE_HASH_MOVE = 0,
  PHASE_THREAT_MOVE = 1,
  PHASE_GENERATE = 2,
  PHASE_CAPTURES = 3,
  PHASE_CHECKS = 4,
  PHASE_PICK = 5,
};
MOVE select_move(SEARCH_BLOCK *frame);
ROOT_MOVE *select_root_move();
// r scored v and is the new best move, its line being r's move and tail;
// changes counts the best-move changes this stands for.
void root_move_is_best(ROOT_MOVE *r, VALUE v, const MOVE *tail, int changes);
void heuristic(MOVE move, SEARCH_BLOCK *frame);
void heuristic_pv(MOVE move, SEARCH_BLOCK *frame);
void move_order_clear();

// hash.cpp: the transposition tables
struct HASH_ENTRY {
  uint32_t check_lo;  // key low half XOR data_lo
  uint32_t check_hi;  // key high half XOR data_hi
  uint32_t data_lo;
  uint32_t data_hi;
};
// The entry is read and written as four 32-bit words without a lock: a
// torn write shows as a check that does not match the key.
static_assert(sizeof(HASH_ENTRY) == 16, "a transposition entry is four 32-bit words");
// The tables are sized in buckets of two entries; a size given in bytes
// holds bytes / HASH_BUCKET_BYTES buckets.
enum { HASH_BUCKET_ENTRIES = 2 };
constexpr uint64_t HASH_BUCKET_BYTES = HASH_BUCKET_ENTRIES * sizeof(HASH_ENTRY);
enum { HASH_LOWER = 1, HASH_UPPER = 2, HASH_EXACT = 3 };
// The search's two tables, owned by hash.cpp: the main table (shared by
// every process in the parallel build) and the private quiescence table,
// with their sizes in buckets. hash_clear empties both.
struct alignas(64) SEARCH_TABLES {
  HASH_ENTRY *hash_table = nullptr;  // hash_size buckets of HASH_BUCKET_ENTRIES entries
  uint64_t hash_size = 32768;
  HASH_ENTRY *qsearch_hash_table = nullptr;
  uint64_t qsearch_hash_size = 16384;
  uint64_t hash_entries_full = 0;  // entries stored in an empty slot since the last clear
};
extern SEARCH_TABLES search_tables;
int hash_probe(SEARCH_BLOCK *frame, int quiescence);
void hash_store(SEARCH_BLOCK *frame, MOVE move, VALUE value, int type, int quiescence);
void hash_clear();
int hash_alloc(uint64_t buckets);          // 0, old table kept, when the memory could not be had
int qsearch_hash_alloc(uint64_t buckets);  // 0 when the memory could not be had
void initialize_hash();                    // initialize_data step 6: the two search tables
void hash_print();
int age_difference(int age);
MOVE hash_pv_move();  // the main table's valid, legal move for the position, or 0
VALUE hash_value_to_table(VALUE v, int ply);
VALUE hash_value_from_table(VALUE v, int ply);

// extend.cpp: extensions, reductions and pruning decisions
int extend(SEARCH_BLOCK *frame);
int should_reduce(SEARCH_BLOCK *frame);
int late_move_reduction(const SEARCH_BLOCK *frame);
int null_reduction(const SEARCH_BLOCK *frame);
int null_move_allowed(const SEARCH_BLOCK *frame);
int static_eval_cuts(const SEARCH_BLOCK *frame);
int move_is_futile(SEARCH_BLOCK *frame);
int move_loses_material(const SEARCH_BLOCK *frame);
int moves_are_connected(MOVE first, MOVE second);

// poll.cpp: the stop check, which also serves input during a search
int stop_search();

// search.cpp: the node and quiescence search state machine
VALUE search(SEARCH_BLOCK *frame);

// searchroot.cpp: root search and iterative deepening
void search_root();
void sum_stats();
void init_stats();
// Forgets what the searches so far have learnt apart from the transposition
// tables: the move-ordering tables, the null-move threats of every ply, the
// lines and the predicted reply. A new game or position searches the same
// way whatever was searched before it.
void search_memory_clear();
// Runs the node search of the root move made on the board with the window
// (alpha, beta) and returns its value from the root's side.
VALUE search_root_move(int depth, VALUE alpha, VALUE beta);

// How the search and the book speak to whoever is listening: one table of
// output functions per protocol, which the front end chooses
// (search_reporter, reporter.cpp). The search and the tools never ask which
// protocol is spoken or whether the output is on; the reporter decides.
struct REPORTER {
  // Before the first iteration (the console's column heads).
  void (*search_begins)();
  // A new best line of a multi-line search (the line of rank 1).
  void (*best_line)(const MOVE *pv, int depth, VALUE score);
  // The lines of an iteration of a multi-line search, best first; force
  // prints them below the output limit too. Returns 1 when it printed.
  int (*lines)(int count, const MOVE *const *pvs, const VALUE *scores, int depth, int force);
  // At the end of a search whose last line the output limit held back.
  void (*last_line)(int depth, VALUE score);
  // The statistics of the search that ended.
  void (*statistics)();
  // An interface waiting for a move gets the first root move from a search
  // stopped before any had a score (room: the game history can take it).
  int (*wants_a_move)(int room);
  // A line typed during a search was neither a command nor a move.
  void (*not_understood)();
  // A search that polled the input answers a pending ping.
  void (*answer_ping)();
  // The end of the input stops searches that only input could end (the
  // tuner's searches are its own: 0).
  int input_end_stops;
  // A book move of the position (first: the first of the list) with its
  // count of games or its weight, and the rest of its line (detail); then,
  // after a list of at least one, the list's end.
  void (*book_move)(int first, MOVE m, int count, const char *detail);
  void (*book_moves_end)();
};
const REPORTER *search_reporter();
// The statistics lines after a search, and the chess server's one-line
// summary.
void print_search_statistics();
void print_ics_line();

// multipv.cpp: several best lines (MultiPV) and "go searchmoves"
enum { MULTIPV_LIMIT = 16 };
void prepare_root_moves();
int multipv_count();  // lines this search finds (1 unless several were asked for)
VALUE multipv_iteration(int iteration);
int multipv_report(int depth, int force);
int multipv_last_lines(MOVE *moves, VALUE *scores, int limit);
void multipv_play_line(MOVE move);

// level.cpp: levels below full strength (UCI_LimitStrength and UCI_Elo, the
// "strength" command): a depth budget and a choice among the best root
// lines within a margin of the best score.
enum { LEVEL_ELO_MIN = 1200, LEVEL_ELO_MAX = 2300, LEVEL_LINES = 4 };
struct LEVEL {
  int depth;   // plies; 0 at full strength
  int margin;  // centipawns below the best score a move may lose
};
// A move the level may play, with its score and its weight in the choice.
struct LEVEL_LINE {
  MOVE move;
  VALUE score;
  int weight;
};
LEVEL level_for(int elo);
int set_level(int elo);  // 0 for full strength; 0 returned for an Elo out of range
void level_begin_search();
int level_last_iteration(int depth);
int level_candidates(LEVEL_LINE *out, int limit);
void level_end_search();

// hashfull.cpp
int hash_full_permille();  // share of the main table in use, in permille, from a sample

// The evaluation parameters (numbered as in EVAL_PARAMETER_LIST, below),
// owned by initeval.cpp and reached by number through eval_parameter; the
// shared region carries a copy to the workers, hence its place here. The record
// is all int16_t, without padding, so it travels and compares as bytes.
struct EVAL_PARAMS {
  int16_t piece_value[7];
  int16_t piece_square_value[2][6][64];  // [COLOR][PIECE][SQUARE]
  int16_t development_value[5];
  int16_t early_queen_value;
  int16_t passed_pawn_value[8];
  int16_t connected_pp_value;
  int16_t weak_pawn_value;
  int16_t doubled_pawn_value;
  int16_t bishop_pair_value;
  int16_t rook_on_seventh_value[2];
  int16_t rook_open_file_value[4];
  int16_t mobility_value[6][32];
  int16_t safe_mobility_value[6][32];
  int16_t king_shelter_value[2][41];
  int16_t king_safety_att_value[41];
  int16_t king_safety_block_value[21];
  int16_t king_safety_def_percentage[41];
  int16_t king_safety_att_weight[6];
  int16_t king_safety_block_weight[2];
  int16_t king_safety_def_weight[6];
  int16_t lost_castling_value[2];
  int16_t trapped_rook_value;
  int16_t king_bishop_square_value[64];
  int16_t king_endgame_square_value[64];
  int16_t side_tm_value;
  // Parameters added after the first 25; each is 0 by default, which leaves
  // the evaluation as it was without it.
  int16_t threat_value[6][6];                // [attacker's PIECE][attacked piece's PIECE]
  int16_t hanging_piece_value[6];            // PIECE of a piece attacked and not defended
  int16_t passed_free_path_value[8];         // ranks to go, nothing in the pawn's way
  int16_t passed_king_distance_value[2][8];  // [own, enemy king][its distance to the stop square]
};

// ---------------------------------------------------------------------------
// Parallel search (src/smp, multi-process build only)
// ---------------------------------------------------------------------------
#ifndef KOVA_SINGLE
enum { MAX_PROCESSES = 4, MAX_SPLIT_POINTS = 16, MESSAGE_QUEUE_SIZE = 128 };

// Message kinds (queued) and request kinds (answered at once).
enum {
  MESSAGE_COPY_STATE = 1,
  MESSAGE_UPDATE = 2,
  MESSAGE_UNSPLIT = 4,
  MESSAGE_STOP = 5,
  MESSAGE_PARK = 6,
};
// Why a split point takes no new member: its moves are all handed out
// (the node still needs every member's result), or its node is done with
// (failed high, abandoned, stopped or taken back).
enum { SPLIT_OPEN = 0, SPLIT_EXHAUSTED = 1, SPLIT_DONE = 2 };
enum {
  REQUEST_SETUP = 1,
  REQUEST_START = 2,
  REQUEST_SPLIT = 3,
  REQUEST_ROOT = 5,
};

// One block per process in the shared region.
struct alignas(64) SMP_BLOCK {
  int process_number;
  int pid;
  uint64_t node_count;
  uint64_t qnode_count;
  int idle_total;
  int idle_since;  // 0 = not idle
  volatile int is_idle;
  int message[MESSAGE_QUEUE_SIZE][2];  // (kind, value)
  volatile int message_count;
  volatile int request;
  volatile int request_done;
  volatile int request_value;
  LOCK message_lock;
  LOCK request_lock;
  // Kept by this process: it waits in SEARCH_PARK for the next search.
  volatile int parked;
  // Set by the master once it has seen the process die; nobody waits for
  // a dead process any more.
  volatile int dead;
  // Counted up by the process as it works and as it waits: a count that
  // stands still tells the master the process has stopped (see
  // smp_check_workers).
  volatile unsigned heartbeat;
};

// A search node shared by several processes. image holds the root position,
// the path to the node and the frames up to it, at the same field positions
// as the owner's position record.
struct SPLIT_POINT {
  volatile int serial;
  volatile int active;
  volatile int closed;
  int reserved;
  BOARD image;
  volatile int member_count;
  volatile int update_pending[MAX_PROCESSES];
  volatile int member[MAX_PROCESSES];
  MOVE shared_moves[256];
  MOVE split_pv[MAX_PLY];
  // The owner's killer moves when it split: a joiner takes over the
  // owner's path, and orders the node's subtrees as the owner would.
  MOVE killers[MAX_PLY][2];
  // The shared root move whose subtree holds the node (ROOT_SLOT index),
  // or -1 under the master's own root move.
  int root_slot;
  SEARCH_BLOCK *split_frame;
  LOCK lock;
};

// A copy of one process's search stack, sent to an idle process.
struct TREE_BLOCK {
  volatile int valid;
  SEARCH_BLOCK frames[MAX_PLY];
  SEARCH_BLOCK *frames_end;
};

// One root move of an iteration's moves after the first, which the
// processes share: each takes the next free one and searches it alone
// (others may join its subtree through split points).
enum { ROOT_SLOT_FREE = 0, ROOT_SLOT_TAKEN = 1, ROOT_SLOT_DONE = 2 };
struct ROOT_SLOT {
  MOVE move;
  volatile int state;
  // The window of the search under way, from the root's view: a zero
  // window at the best score when taken, the open one above it after the
  // move beat it.
  VALUE alpha;
  VALUE beta;
  VALUE score;
  // Nodes charged to the move by every process that worked in its subtree.
  volatile uint64_t nodes;
  MOVE line[MAX_PLY];
};

struct ROOT_SPLIT {
  volatile int open;
  int depth;               // quarter plies of the iteration
  volatile VALUE alpha;    // best score of the iteration so far
  volatile int best_slot;  // the move that holds it (-1: the master's)
  volatile int changes;    // how often a shared move became the best one
  volatile int next;       // next slot to hand out
  int count;
  volatile int done;
  LOCK lock;
  ROOT_SLOT slot[ROOT_MOVE_LIST_SIZE];
};

// The common area of the shared region.
struct SMP_DATA {
  volatile int split_count;
  volatile int stop_count;
  BOARD root_image;
  volatile int split_serial;
  volatile int active_splits;
  volatile int stop_flag;
  volatile int root_result_posted;
  VALUE root_result_value;
  MOVE root_result_pv[MAX_PLY];
  LOCK smp_lock;
  LOCK print_lock;
  // What the search about to start searches with, published by the master
  // and taken over by every worker as it starts on the root: the workers
  // are copies forked at some earlier time.
  SEARCH_SETTINGS settings;
  EVAL_PARAMS eval_params;
  // Per process: waiting for work in this search. On a line of its own,
  // read by busy processes at the nodes they could share.
  alignas(64) volatile int waiting[MAX_PROCESSES];
  alignas(64) ROOT_SPLIT root_split;
};
// The shared region is one zero-filled mapping carved into these records
// (smp.cpp): no constructor ever runs on them, and the processes copy
// their contents as plain bytes.
static_assert(std::is_trivial_v<SMP_BLOCK> && std::is_trivial_v<SPLIT_POINT> &&
                  std::is_trivial_v<TREE_BLOCK> && std::is_trivial_v<SMP_DATA>,
              "the shared records are valid as zeroed bytes");
// Each process's block has cache lines of its own.
static_assert(sizeof(SMP_BLOCK) % 64 == 0, "process blocks share no cache line");

// The parallel search's own state, owned by smp.cpp: how many processes
// search, where the records of the shared region lie, and how the search
// shares its nodes.
struct alignas(64) SMP_STATE {
  int process_count = 1;
  SMP_BLOCK *smp_block = nullptr;  // one per process
  SPLIT_POINT *split_point = nullptr;
  TREE_BLOCK *tree_block = nullptr;
  // The region's common part (a private stand-in until the region exists).
  SMP_DATA *smp_data = nullptr;
  // This process's own block (a private stand-in until the shared region
  // exists), where the node search counts its nodes.
  SMP_BLOCK *smp_self = nullptr;
  // The smallest remaining depth (quarter plies) at which a node is shared
  // (smp2.cpp).
  int split_min_depth = 16;
  // 1 while the master searches at the root itself (a root move of its own
  // on the board), 0 while it shares the root moves (smproot.cpp).
  int master_holds_root_move = 1;
};
extern SMP_STATE smp_state;
// One beat of this process's heartbeat (see SMP_BLOCK).
static inline void smp_beat() { smp_state.smp_self->heartbeat = smp_state.smp_self->heartbeat + 1; }

// smp.cpp: worker processes, the shared region, messages and requests
void *shared_alloc(uint64_t bytes);
void initialize_smp(int n);
void start_child_processors();
void stop_child_processors();
void smp_message(int process, int kind, int value);
int smp_tell(int process, int kind, int value);
void handle_messages(SEARCH_BLOCK **top);
void smp_copy_root(BOARD *to, const BOARD *root_image);
void smp_cleanup();
void smp_cleanup_sig(int signal);
void smp_reset_stats();
void smp_sum_stats(uint64_t *full, uint64_t *quiescence, int *idle);
void smp_start_idle_clock();
void smp_stop_idle_clock();
void smp_unwind_to_root();
int smp_check_workers();  // master: notices dead workers; 1 if one died
int smp_root_move_lost();
int smp_restart_after_loss();
int smp_process_alive(int process);
void cmd_mp();

// smp2.cpp: split points
void copy_search_state(SEARCH_BLOCK *top, int requester);
int find_split_point();
int split(SEARCH_BLOCK *top, int ply, int id);
SEARCH_BLOCK *attach(int index);
void move_list_get(SEARCH_BLOCK *frame);
void move_list_put(SEARCH_BLOCK *frame);
SEARCH_BLOCK *merge(SEARCH_BLOCK *frame);
SEARCH_BLOCK *update(SEARCH_BLOCK *top, int serial);
SEARCH_BLOCK *detach(SEARCH_BLOCK *frame);
SEARCH_BLOCK *unsplit(SEARCH_BLOCK *top, int serial);
SEARCH_BLOCK *stop(SEARCH_BLOCK *top);
void smp_copy_to(SPLIT_POINT *record, GAME_ENTRY *position, SEARCH_BLOCK *frame);
int smp_copy_from(SPLIT_POINT *record);
void answer_split_request(SEARCH_BLOCK *top);
// Null for the master once the shared root moves are all done.
SEARCH_BLOCK *search_wait(SEARCH_BLOCK *top);
SEARCH_BLOCK *smp_go_idle();
void offer_split(SEARCH_BLOCK *frame);
SEARCH_BLOCK *search_child_return(SEARCH_BLOCK *top);
SEARCH_BLOCK *search_park(SEARCH_BLOCK *top);
SEARCH_BLOCK *smp_master_stop(SEARCH_BLOCK *top);
VALUE smp_take_root_result();
void smp_clear_split_stack();

// smproot.cpp: the root moves after the first, shared among the processes
void charge_root_slot();
void enter_root_slot(int slot);
SEARCH_BLOCK *root_split_take();
SEARCH_BLOCK *search_root_return(SEARCH_BLOCK *top);
int root_split_wanted();
void open_root_split(VALUE best, const MOVE *moves, int count);
VALUE root_split_search(VALUE best);
void root_split_report();
void reset_root_split();
#endif

// ---------------------------------------------------------------------------
// Evaluation (src/eval)
// ---------------------------------------------------------------------------
// Descriptor of one numbered evaluation parameter; a null value ends a table.
struct EVAL_PARAMETER {
  int16_t *value;
  int dimensions;  // 0 scalar, 1 vector, 2 matrix
  int size1;
  int size2;
};
// Elements of a parameter of the shape: 1 for a scalar, size1 for a
// vector, size1 x size2 for a matrix (stored row by row).
constexpr int shape_element_count(int dimensions, int size1, int size2) {
  return dimensions == 0 ? 1 : dimensions == 1 ? size1 : size1 * size2;
}
// The evaluation parameters in the order that numbers them: P(name, array,
// dimensions, size1, size2) for each, name giving its number PARAM_name.
// The numbers are those of the "evalparam" command and of saved parameter
// files. The array of the piece-square parameter is the WHITE half of its
// table. scripts/eval-audit.py reads this list.
#define EVAL_PARAMETER_LIST(P)                                        \
  P(PIECE_VALUE, piece_value, 1, 7, 0)                                \
  P(PIECE_SQUARE_VALUE, piece_square_value[WHITE], 2, 6, 64)          \
  P(DEVELOPMENT_VALUE, development_value, 1, 5, 0)                    \
  P(EARLY_QUEEN_VALUE, early_queen_value, 0, 0, 0)                    \
  P(PASSED_PAWN_VALUE, passed_pawn_value, 1, 8, 0)                    \
  P(CONNECTED_PP_VALUE, connected_pp_value, 0, 0, 0)                  \
  P(WEAK_PAWN_VALUE, weak_pawn_value, 0, 0, 0)                        \
  P(DOUBLED_PAWN_VALUE, doubled_pawn_value, 0, 0, 0)                  \
  P(BISHOP_PAIR_VALUE, bishop_pair_value, 0, 0, 0)                    \
  P(ROOK_ON_SEVENTH_VALUE, rook_on_seventh_value, 1, 2, 0)            \
  P(ROOK_OPEN_FILE_VALUE, rook_open_file_value, 1, 4, 0)              \
  P(MOBILITY_VALUE, mobility_value, 2, 6, 32)                         \
  P(SAFE_MOBILITY_VALUE, safe_mobility_value, 2, 6, 32)               \
  P(KING_SHELTER_VALUE, king_shelter_value, 2, 2, 41)                 \
  P(KING_SAFETY_ATT_VALUE, king_safety_att_value, 1, 41, 0)           \
  P(KING_SAFETY_BLOCK_VALUE, king_safety_block_value, 1, 21, 0)       \
  P(KING_SAFETY_DEF_PERCENTAGE, king_safety_def_percentage, 1, 41, 0) \
  P(KING_SAFETY_ATT_WEIGHT, king_safety_att_weight, 1, 6, 0)          \
  P(KING_SAFETY_BLOCK_WEIGHT, king_safety_block_weight, 1, 2, 0)      \
  P(KING_SAFETY_DEF_WEIGHT, king_safety_def_weight, 1, 6, 0)          \
  P(LOST_CASTLING_VALUE, lost_castling_value, 1, 2, 0)                \
  P(TRAPPED_ROOK_VALUE, trapped_rook_value, 0, 0, 0)                  \
  P(KING_BISHOP_SQUARE_VALUE, king_bishop_square_value, 1, 64, 0)     \
  P(KING_ENDGAME_SQUARE_VALUE, king_endgame_square_value, 1, 64, 0)   \
  P(SIDE_TM_VALUE, side_tm_value, 0, 0, 0)                            \
  P(THREAT_VALUE, threat_value, 2, 6, 6)                              \
  P(HANGING_PIECE_VALUE, hanging_piece_value, 1, 6, 0)                \
  P(PASSED_FREE_PATH_VALUE, passed_free_path_value, 1, 8, 0)          \
  P(PASSED_KING_DISTANCE_VALUE, passed_king_distance_value, 2, 2, 8)

enum {
#define EVAL_PARAMETER_NUMBER(name, array, dimensions, size1, size2) PARAM_##name,
  EVAL_PARAMETER_LIST(EVAL_PARAMETER_NUMBER)
#undef EVAL_PARAMETER_NUMBER
  // One past the last number: how many there are.
  EVAL_PARAMETER_COUNT
};
// Parameter files saved before keep their meaning only while every number
// stays: a new parameter goes at the end of the list.
static_assert(PARAM_SIDE_TM_VALUE == 24, "the parameters keep their numbers");
// The descriptors are fixed; the values they point to, eval_params's, change.
extern const EVAL_PARAMETER eval_parameter[EVAL_PARAMETER_COUNT + 1];

// initeval.cpp: the parameter record (EVAL_PARAMS, above)
extern EVAL_PARAMS eval_params;
// The built-in values (the BLACK half of piece_square_value is left to
// initialize_eval to derive).
EVAL_PARAMS eval_params_defaults();
// Fixed constants and derived tables
extern const int16_t piece_endgame_value[7];
extern const int16_t bishop_trapped_value;
extern const int16_t passed_king_distance_weight[8];  // by ranks to go
extern const uint8_t shelter_file[2][2];
extern BITBOARD development_mask[2];
extern BITBOARD trapped_rook_mask[2][8];
void initialize_eval();
void eval_caches_clear();  // empties the evaluation and pawn caches
int param_element_count(const EVAL_PARAMETER *p);
int initialize_params(EVAL_PARAMETER *set);  // 0 (set left empty) if out of memory
void free_params(EVAL_PARAMETER *set);
void copy_params(const EVAL_PARAMETER *from, const EVAL_PARAMETER *to);
// Takes the values of another process's record over (with the tables
// derived from them); returns 1 when they differ from the ones in use.
int eval_params_load(const EVAL_PARAMS *from);
void print_params(const EVAL_PARAMETER *set);
// tune.cpp: the tuner (random local search against decisive games)
struct PGN_GAME;
void tune_pgn(const char *path);
// tuneresults.cpp: fits the parameters to game results ("tune results"):
// trains on the quiet positions of train_path, reports the error on the
// positions of check_path (may be null) and writes the result to out_path.
void tune_results(const char *train_path, const char *out_path, const char *check_path,
                  double result_weight);
void modify_eval(const EVAL_PARAMETER *table, int fails);
int tune_pgn_func(void *delta, PGN_GAME *game);
// Sets parameter `number` (a decimal word) from `count` value words; prints
// the error message and returns 0 when the update is refused.
int update_param(const char *number, char **values, int count);

// eval.cpp: the static evaluation and its cache
struct EVAL_HASH_ENTRY {
  HASHKEY key;
  EVAL_INFO info;
};
// The table's default of 43690 entries is about one megabyte.
static_assert(sizeof(EVAL_HASH_ENTRY) == 24, "an evaluation hash entry is 24 bytes");
// The evaluation's two caches, owned by eval.cpp: the evaluation hash
// (entries) and the pawn hash (pawns.cpp). eval_caches_clear empties both.
struct alignas(64) EVAL_CACHES {
  EVAL_HASH_ENTRY *eval_hash_table = nullptr;
  uint64_t eval_hash_size = 43690;
  PAWN_ENTRY *pawn_hash_table = nullptr;
  uint64_t pawn_hash_size = 16384;
};
extern EVAL_CACHES eval_caches;
int eval_hash_alloc(uint64_t entries);  // 0 for no entries, or when the memory could not be had
                                        // (the old table stays)
VALUE evaluate(EVAL_INFO *info);
VALUE material_balance();
int can_mate(int c);
VALUE evaluate_knight(int s, int c);
VALUE evaluate_bishop(int s, int c);
VALUE evaluate_rook(int s, int c);
VALUE evaluate_queen(int s, int c);
VALUE evaluate_mobility(BITBOARD attacks, int piece, int c);
VALUE evaluate_king_safety(int c);
VALUE evaluate_endgame();

// pawns.cpp: pawn structure and its cache
int pawn_hash_alloc(uint64_t entries);  // 0 for no entries, or when the memory could not be had
                                        // (the old table stays)
VALUE evaluate_pawns();
VALUE evaluate_passed_pawns(int c);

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

// The state of the front end: the protocol spoken, what the engine is
// doing and the settings of its output and play. Set at start-up (and by
// the tests) by one assignment from front_end_defaults.
struct FRONT_END {
  int protocol;
  int engine_state;
  int post;          // search output on
  int hard;          // pondering on
  int notation;      // NOTATION_COORDINATE, NOTATION_SAN or NOTATION_LSAN
  int ics_mode;      // playing on a chess server: searches end with a tellall line
  int use_book;      // the root search may play book moves
  int output_limit;  // nodes a search runs before it prints lines
  // The main loop's input: the current line (a line read during a search
  // waits here for the main loop); set while commands come from a file
  // (Kova.ini or "source": no prompt, no log copy, no polling); how many
  // command files have replaced one another since standard input was last
  // read; a pending answer (an xboard ping's number, 1 for a UCI isready).
  char input_buffer[1024];
  int source;
  int command_file_chain;
  int ping;
  // The game: the side the engine plays (EMPTY: neither), whether it is
  // over and how (a result_str index), whether the interface played on
  // after a draw claim, and the Chess960 mode the interface chose
  // (UCI_Chess960, "variant fischerandom"), in which KQkq name the
  // outermost rooks and castles are written in the mode's notation.
  int kova_side;
  int game_over;
  int game_result;
  int draw_claims_waived;
  int chess960;
};
extern FRONT_END front_end;
FRONT_END front_end_defaults();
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
// The dispatcher splits a copy of the line in work (a copy of line's size).
static_assert(sizeof(CMD_INPUT::work) == sizeof(CMD_INPUT::line), "work holds a whole line");
// The command sets of the protocols (cmddef.cpp), fixed tables.
extern const COMMAND def_commands[];
extern const COMMAND xb_commands[];
extern const COMMAND uci_commands[];
extern const COMMAND an_commands[];
extern const COMMAND dbg_commands[];
extern const COMMAND tune_commands[];
// The dispatcher's state, owned by cmd.cpp: the line being handled, split
// into its words; the current protocol's set hashed by name
// (initialize_cmds); the set of each protocol, by protocol code.
struct DISPATCHER {
  CMD_INPUT cmd_input;
  COMMAND cmd_table[CMD_TABLE_SIZE];
  const COMMAND *commands[8];
};
extern DISPATCHER dispatcher;
void initialize_cmds();
int cmd_hashkey(const char *name);
// 1 when the command line has count words (the command's own included);
// otherwise prints the usage line and returns 0.
int cmd_has_args(int count, const char *usage);
COMMAND *cmd_lookup(const char *name);
// command()'s answers: not a command (the caller may try a move), carried
// out, or a command that must wait until the engine is idle (or not
// pondering).
enum { COMMAND_UNKNOWN = 0, COMMAND_DONE = 1, COMMAND_WAIT = 2 };
// Lines starting with '!' run in the shell only at the console.
int shell_escape_allowed();
// The line is a command of the current set that stops a search for good:
// its flag is CMD_IDLE and it is not the xboard "?", which asks for the move.
int line_ends_search_without_move(const char *line);
int command(char *line);
void cmd_parse(const char *delimiters);
void display_help();
// cmddef.cpp and cmdxb.cpp: the handlers of the basic commands
void cmd_display();
void cmd_exit();
void cmd_source();
void cmd_xboard();
void cmd_setboard();
// cmdxb.cpp, cmdan.cpp, cmduci.cpp and cmdconsole.cpp: the protocol commands
void cmd_protover();
void cmd_time();
void cmd_otim();
void cmd_ping();
void cmd_result();
void cmd_ics();
void cmd_analyze_x();
void cmd_analyze();
void cmd_analyze_exit();
void cmd_stats();
void cmd_uci();
void cmd_isready();
void cmd_position();
void cmd_uci_go();
void cmd_uci_stop();
void cmd_ponderhit();
void cmd_setfen();
// cmddbg.cpp: enters the debug protocol (no command set calls it)
void cmd_debug();

// cmdboard.cpp, cmdsearch.cpp and cmdeval.cpp: the console commands of the
// rules core (perft, divide, perf), the search tables (sort, hash,
// hashprobe, verify, new) and the evaluation (eval, evalparam, flip,
// testeval)
void cmd_perft();
void cmd_divide();
void cmd_perf();
void cmd_sort();
void cmd_hash();
void cmd_hashprobe();
void cmd_verify();
void cmd_new();
void cmd_eval();
void cmd_evalparam();
void cmd_flip();
void cmd_testeval();

// loop.cpp and game.cpp: the main loop's shared state and the game state
enum { COMMAND_FILE_CHAIN_LIMIT = 64 };
extern const char *result_str[10];
int check_result(int print_it);
int result_code();  // the result_str index of the position, 0 while the game goes on
void prompt();
void generate_root_moves();
// One pass of the main loop: brings the game state up to date, then searches,
// ponders or reads and handles a line. Returns 1, or 0 when the gate ended
// the pass.
int main_loop_pass();
// The steps of a pass that can wait for input (a search, a ponder search, a
// read). Optional hooks: the gate returns 0 to end the pass before such a
// step starts; the watcher runs after each has ended.
enum { LOOP_SEARCH, LOOP_PONDER, LOOP_READ };
// The main loop's optional hooks (loop.cpp).
struct LOOP_HOOKS {
  int (*loop_gate)(int step);
  void (*loop_after)(int step);
};
extern LOOP_HOOKS loop_hooks;
// cmdgame.cpp: the game commands of the console and xboard sets
void cmd_moves();
void cmd_notation();
void cmd_variant();
void cmd_history();
void cmd_undo();
void cmd_remove();
void cmd_hint();
void cmd_bk();
void cmd_force();
// san.cpp: the algebraic move texts (notation 1 SAN, 2 LSAN)
const char *san_move_string(MOVE m);
const char *lsan_move_string(MOVE m);
// Appends the moves of the zero-terminated list to dst in SAN or LSAN with
// move numbers, playing them on the board; returns the number of moves made
// (still on the board: the caller takes them back with unmake_move).
int san_pv_append(char *dst, unsigned dst_len, const MOVE *list);
// Appends one move of a variation text (its text given, then mark) with the
// separating space and, before a White move or as the first move of a line
// that starts with Black (first set), the move number, and makes it. Returns
// 0, appending nothing, when the text would not fit or the move is illegal.
int pv_append_move(char *dst, unsigned dst_len, MOVE m, const char *text, const char *mark,
                   int first);

// input.cpp: input lines, polling and move parsing
void read_line(char *buffer, int size);
int input_available();
// Standard input has ended (nothing more will come); command files never do.
int input_ended();
// The rest of a line that read_line returned cut short at its buffer's
// size, up to its newline; 0 when the line was complete.
int read_line_rest(char *buffer, int size);
// Drops what was read ahead from the input stream: for a caller that puts
// another stream in its place (a stream closed and another opened can have
// the same address).
void forget_buffered_input();
// input_move's modes: return the move, play it (with the refusal messages),
// or only tell whether it is a legal move of the position.
enum { INPUT_MOVE_RETURN = 0, INPUT_MOVE_PLAY = 1, INPUT_MOVE_TEST = 2 };
MOVE input_move(char *text, int mode);

// print.cpp and output.cpp: formatted output and the string builders
enum { NOTATION_COORDINATE = 0, NOTATION_SAN = 1, NOTATION_LSAN = 2 };
#ifndef KOVA_SINGLE
// The print lock word: NULL (no lock) until the parallel search points it
// into its shared region.
extern LOCK *print_lock;
#endif
void sprint_(char *dst, unsigned dst_len, const char *fmt, va_list ap);
void print(const char *fmt, ...);
// What print does with a formatted text: writes it to the output and the log
// (or into the capture buffer).
void print_text(const char *text);
// Writes a text to the log file alone, under the print lock.
void print_log_only(const char *text);
// Formats a text of print's size (1024 characters) and hands it to write.
void vprint_to(void (*write)(const char *text), const char *fmt, va_list ap);
// Collects what print would write in buffer (size bytes) until called
// again with no buffer (nullptr, 0).
void print_capture(char *buffer, size_t size);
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
// debug.cpp: the names of the search states
extern const char search_state_str[SEARCH_STATE_COUNT][32];
// Prints one search line unless the output is off or the search is still
// below the output limit; returns 1 when it printed.
int display_search_line(int iteration_done, const MOVE *pv, int depth, VALUE score);
// The same line, printed whatever the output limit.
void print_search_line(int iteration_done, const MOVE *pv, int depth, VALUE score);
// The UCI info line of rank index of a multi-line search (0: single line).
void print_uci_line(int index, const MOVE *pv, int depth, VALUE score);

// consoletext.cpp: text for a person at the console. Under the protocols
// spoken by programs it goes to the log file only.
int interface_protocol();  // xboard, xboard analysis or UCI
void print_console(const char *fmt, ...);
// Everything printed between these two is console text.
void console_block_begin();
void console_block_end();

// cmdoption.cpp: UCI options and the xboard memory and cores commands
void uci_announce_options();
void cmd_setoption();
void cmd_memory();
void cmd_strength();
void cmd_cores();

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
// The clocks of the game, the time control and the time limits of the
// search under way.
struct GAME_CLOCK {
  PLAYER_CLOCK player_clock[2];
  TIME_CONTROL time_control;
  int last_time;  // when the clocks were last charged (0: not running)
  int last_side;  // whose clock ran then (EMPTY: nobody's)
  int search_start_time;
  int time_limit_soft;
  int time_limit_hard;
};
extern GAME_CLOCK game_clock;
// Five minutes a side for the game, no clock running.
GAME_CLOCK game_clock_defaults();
int get_time();
void sleep_ms(int ms);
void start_time();
int time_used();
void set_time_limit();
int time_is_up();
void set_time_control(int moves, int base_ms, int increment_ms);
int fixed_move_time(int ms);
void reset_clocks();
void set_kova_clock(int ms);
void set_opponent_clock(int ms);
void update_clocks();
void stop_clocks();

// Clock values, time controls and time limits stay within this many
// milliseconds either way (about eleven days), so that sums and multiples
// of them fit an int.
enum { CLOCK_LIMIT_MS = 1000000000, PERIOD_MOVES_LIMIT = 10000 };

// number.cpp: numbers read from commands, clamped to their range
long long clamp_number(long long value, long long lo, long long hi);
int read_int(const char *text, int lo, int hi);
int read_seconds_ms(const char *text, int lo_ms, int hi_ms);

// ponder.cpp: searching on the opponent's time
void ponder();

// The search settings commands (handlers in cmdxb.cpp and cmddef.cpp) and
// the benchmark (bench.cpp).
void cmd_go();
void cmd_level();
void cmd_st();
void cmd_sd();
void cmd_easy();
void cmd_hard();
void cmd_post();
void cmd_nopost();
void cmd_omin();
void cmd_bench();
// The benchmark's total node count and its elapsed milliseconds.
struct BENCH_RESULT {
  uint64_t nodes;
  int elapsed_ms;
};
BENCH_RESULT bench();
uint64_t bench_nodes_per_second(const BENCH_RESULT &result);

// cmdline.cpp: the program's arguments. No argument starts the engine;
// "bench" runs the benchmark and exits; "--help" and "--version" print and
// exit; anything else is refused with the usage and exit status 2.
enum { RUN_ENGINE = 0, RUN_BENCH = 1 };
int read_command_line(int argc, char **argv);
void run_command_line_bench();

// ---------------------------------------------------------------------------
// Game records and tools (src/tools)
// ---------------------------------------------------------------------------
// files.cpp: the kind of file a path names, and files written whole or not
// at all
enum { PATH_SIZE = 1024 };
enum { FILE_MISSING, FILE_REGULAR, FILE_OTHER };
int file_kind(const char *path, int64_t *size);  // size may be null
int open_file_kind(FILE *f, int64_t *size);
int same_file(const char *a, const char *b);  // both exist and are one file
// Opens a file of games, positions or results, which must be a regular file:
// a device or a pipe (/dev/zero) would be read for ever. Anything else is
// refused with a message (refused set); null too when fopen fails.
FILE *open_regular_file(const char *path, const char *mode, int *refused);
// Flushes f; 1 when a write to it has failed.
int stream_failed(FILE *f);
// A new temporary file beside path (its name into temp), for a write that
// replaces path only when replacement_commit succeeds; null on failure.
FILE *replacement_open(const char *path, char *temp, size_t size);
// Closes f and renames temp over path; on any failure removes temp, prints
// the system's error for path and returns 0.
int replacement_commit(FILE *f, const char *temp, const char *path);
int truncate_file(FILE *f, int64_t size);

// pgn.cpp: the PGN game database
enum { PGN_TAG_COUNT = 9, PGN_TAG_SIZE = 128 };
// The tag slots, in the order of the seven-tag roster plus FEN.
enum {
  PGN_EVENT,
  PGN_SITE,
  PGN_DATE,
  PGN_ROUND,
  PGN_WHITE,
  PGN_BLACK,
  PGN_RESULT,
  PGN_FEN,
  PGN_VARIANT
};
#ifdef KOVA_SINGLE
enum { PGN_LINE_SIZE = 512 };
#else
enum { PGN_LINE_SIZE = 1024 };
#endif
// Index entry of one game, and the tags of the game last loaded.
struct PGN_GAME {
  int64_t offset;  // where the game's text starts in the file
  char tag[PGN_TAG_COUNT][PGN_TAG_SIZE];
};
struct PGN_DATABASE {
  int count;
  PGN_GAME *games;
};
// Called after every move that pgn_load makes; a non-zero result ends the
// game. It sees the board after the move and must leave it so.
typedef int (*PGN_CALLBACK)(void *data, PGN_GAME *game);
extern PGN_DATABASE pgn_database;
extern PGN_GAME pgn_game;
int pgn_open(const char *path);
int pgn_load(int number, PGN_CALLBACK callback, void *data);
// The winner by the game's Result tag: WHITE, BLACK, EMPTY for a draw, or -1
// for an unfinished game or an unknown result.
int pgn_winner(const PGN_GAME *game);
void pgn_save(const char *path);

// book.cpp: the opening book (native format: 16-byte little-endian records)
struct BOOK_ENTRY {
  HASHKEY key;  // bits 48-63: position before the move; 0-47: position after
  int16_t wins;
  int16_t losses;
  int16_t draws;
};
enum { BOOK_RECORD_SIZE = 16, BOOK_PROBE_LIMIT = 256 };
// A record is the key, the three counters and two zero bytes.
static_assert(sizeof(BOOK_ENTRY::key) + sizeof(BOOK_ENTRY::wins) + sizeof(BOOK_ENTRY::losses) +
                      sizeof(BOOK_ENTRY::draws) + 2 ==
                  BOOK_RECORD_SIZE,
              "the fields of a book entry fill its record");
// The construction buffer handed to the per-game callback.
struct BOOK_BUFFER {
  BOOK_ENTRY *slots;
  uint64_t capacity;
  int max_depth;
};
extern FILE *book_file;
HASHKEY book_key(HASHKEY before, HASHKEY after);
void book_to_bytes(const BOOK_ENTRY *entry, uint8_t bytes[BOOK_RECORD_SIZE]);
void bytes_to_book(const uint8_t bytes[BOOK_RECORD_SIZE], BOOK_ENTRY *entry);
void book_update(const char *pgn_path, const char *book_path, int min_play, int max_depth,
                 int win_percent);
void book_load(const char *path);
int book_probe();
// The book's moves for the position on the board with their game counts,
// at most max; returns how many.
int book_moves(MOVE *moves, int *games, int max);
int book_pgn_func(void *descriptor, PGN_GAME *game);

// polyglot.cpp: Polyglot opening books (sorted 16-byte big-endian entries),
// chosen by "bookl" and BookFile for a name ending in ".bin"
enum { POLYGLOT_RANDOM_COUNT = 781, POLYGLOT_ENTRY_SIZE = 16 };
struct POLYGLOT_ENTRY {
  HASHKEY key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn;
};
static_assert(sizeof(POLYGLOT_ENTRY::key) + sizeof(POLYGLOT_ENTRY::move) +
                      sizeof(POLYGLOT_ENTRY::weight) + sizeof(POLYGLOT_ENTRY::learn) ==
                  POLYGLOT_ENTRY_SIZE,
              "the fields of a Polyglot entry fill its 16 bytes");
// A legal move of the position that the book holds, with its weight.
struct POLYGLOT_MOVE {
  MOVE move;
  int weight;
};
HASHKEY polyglot_key();
unsigned polyglot_move_code(MOVE m);
int polyglot_book_name(const char *path);
// Loads the book; a file that is missing, not regular, empty, of another
// size or not a sorted Polyglot book is refused with a message, and the
// book in use before stays. Returns 1 when loaded.
int polyglot_load(const char *path);
void polyglot_close();
int polyglot_loaded();
// The book's legal moves of the position in file order (at most limit).
int polyglot_book_moves(POLYGLOT_MOVE *moves, int limit);
int polyglot_probe();

// test.cpp: the EPD test runner, the evaluation symmetry test and the flip
enum { SOLUTION_LIST_SIZE = 256 };
// The operation a record is judged by: its first "bm" or "am", or the one
// named (a record without it is judged by its first).
enum { TEST_JUDGE_FIRST, TEST_JUDGE_BEST, TEST_JUDGE_AVOIDED };
// The record under test: its moves, and what the search of it has shown so
// far: whether its best move is correct, for how many iterations in a row,
// and when and at which depth it was found.
struct EPD_TEST {
  int test_type;  // 0 "bm", 1 "am"
  MOVE solution_list[SOLUTION_LIST_SIZE];
  int solution_count;
  int correct;
  int correct_length;
  int solution_time;
  int solution_depth;
  int judge;      // TEST_JUDGE_*: the operation a record is judged by
  int full_time;  // search each position for its whole time, judge the move it ends with
};
extern EPD_TEST epd_test;
void test_epd(const char *path);
int check_solutions(MOVE move, int depth);
void flip_board();
void test_eval(const char *path);

// cmdtools.cpp (src/frontend): the console commands of the tools
void cmd_open();
void cmd_load();
void cmd_save();
void cmd_bookc();
void cmd_bookl();
void cmd_bookp();
void cmd_test();
void cmd_tune();

// ---------------------------------------------------------------------------
// Endgame bitbases (src/probe)
// ---------------------------------------------------------------------------
// The probing library's entry points: side to move, the two king squares,
// then piece code and square of up to three further pieces (0, 0 unused).
typedef int (*PROBE_EGBB)(int player, int w_king, int b_king, int piece1, int square1, int piece2,
                          int square2, int piece3, int square3);
typedef void (*LOAD_EGBB)(char *path, int cache_size, int load_options);
enum { EGBB_NOT_FOUND = 99999 };
// The bitbases as probe.cpp, their owner, has loaded them: whether the
// library and its files are in use, and its probing entry point.
struct EGBB {
  int egbb_is_loaded;
  PROBE_EGBB probe_egbb;
};
extern EGBB egbb;
int LoadEgbbLibrary(const char *path, int cache_size);
// The directory start-up loads the bitbases from ("egbb/" or, when that
// holds no library, an installed Kova's lib/kova/egbb/).
const char *egbb_directory();
int probe_bitbases(VALUE *score);
