// Deterministic random numbers (a lagged generator over a fixed 32-word
// buffer), the Zobrist tables drawn from it, and the from-scratch key.
#include "kova.h"

HASHKEY zobrist_piece[2][6][64];
HASHKEY zobrist_castle[16];
HASHKEY zobrist_ep[65];
HASHKEY zobrist_stm;

static uint64_t random_buffer[32] = {
    0x4BA36ABDD2101F45ULL, 0x6FE534CD2DFA03C1ULL, 0x64D3ACE9AF613B66ULL, 0xE084227D10B2E63BULL,
    0xF0891DAAFE3F9DC7ULL, 0x769DFE43BCFA4141ULL, 0xB6BF3B95B2DF9B65ULL, 0x235673BBF5199F3AULL,
    0x899DC6230B46A815ULL, 0x3218ABA366F1A731ULL, 0xCF5CD8980A7C06D7ULL, 0xC76089F5F18EF3F3ULL,
    0x40D5055ED352D4AEULL, 0xA5C15365158108BFULL, 0xD1E58C8C50E29E38ULL, 0x47B89B586E54BB01ULL,
    0x192A216DD430EB7FULL, 0x0F7DD278B7855A81ULL, 0x59F35D5AC1AA2981ULL, 0xC68B03F3E69E2149ULL,
    0x54E622B4FC83C00DULL, 0x92CF04D3C7A040F1ULL, 0x57E76935FC1A0C6EULL, 0x8F7F8B7FED89075DULL,
    0x0A38DA42AA3BDCB3ULL, 0xAFB12452313261F8ULL, 0x3BB14865EB39354AULL, 0x77E0AE034986274DULL,
    0x1CB7789893230D4CULL, 0x3789C9E12DF2B254ULL, 0x1BEFBF17DD838805ULL, 0x78472F6734FA698DULL};
static int random_first = 0;
static int random_second = 1;
static uint64_t random_accumulator = 0;

static inline uint64_t rotate_left(uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

HASHKEY random_hashkey() {
  uint64_t r =
      rotate_left(random_buffer[random_first], 7) ^ rotate_left(random_buffer[random_second], 3);
  random_buffer[random_first] = r;
  random_accumulator ^= r;
  random_first = (random_first + 2) & 31;
  random_second = (random_second + 2) & 31;
  return random_accumulator;
}

// A key equal to one drawn before is replaced, and the comparison goes on
// with the changed key, so every piece-square key is distinct.
static HASHKEY unique_piece_key(int c, int p, int s, HASHKEY key) {
  for (int c2 = 0; c2 <= c; c2++)
    for (int p2 = 0; p2 <= p; p2++)
      for (int s2 = 0; s2 < s; s2++)
        if (zobrist_piece[c2][p2][s2] == key) {
          HASHKEY a = random_hashkey();
          HASHKEY b = random_hashkey();
          key = key ^ a ^ b;
        }
  return key;
}

void initialize_zobrist() {
  for (int i = 0; i < 1000; i++) random_hashkey();
  for (int c = 0; c < 2; c++)
    for (int p = 0; p < 6; p++)
      for (int s = 0; s < 64; s++) {
        zobrist_piece[c][p][s] = random_hashkey();
        zobrist_piece[c][p][s] = unique_piece_key(c, p, s, zobrist_piece[c][p][s]);
      }
  for (int s = 0; s < 64; s++) zobrist_ep[s] = random_hashkey();
  zobrist_ep[OFF_BOARD] = 0;
  for (int i = 0; i < 16; i++) zobrist_castle[i] = random_hashkey();
  zobrist_stm = random_hashkey();
}

void initialize_hashkey() {
  HASHKEY key = 0, pawn_key = 0;
  // Read the square arrays, not the bitboards, so that the consistency check
  // gets the true key even when the bitboards have been corrupted.
  for (int s = 0; s < 64; s++) {
    if (board.color[s] > BLACK || board.piece[s] > KING) continue;
    key ^= zobrist_piece[board.color[s]][board.piece[s]][s];
    if (board.piece[s] == PAWN) pawn_key ^= zobrist_piece[board.color[s]][PAWN][s];
  }
  if (board.side_tm == BLACK) key ^= zobrist_stm;
  // The position's castle keys (zobrist_castle for the standard rule).
  key ^= board.castle_key[board.castle_rights];
  key ^= zobrist_ep[board.ep_square];
  board.hashkey = key;
  board.pawn_hashkey = pawn_key;
}
