// Program start and the main loop, the only reader of input. Each pass
// brings the game state up to date, then searches, ponders or reads a line.
#include "kova.h"

int main() {
  initialize_data();
  initialize_cmds();
  initialize_eval();
  initialize_attacks();
  initialize_board(nullptr);
  // The bitbases are loaded before the workers are created, so that every
  // search process inherits the library and its (read-only) tables.
  egbb_is_loaded = LoadEgbbLibrary("egbb/", 4194304);
#ifndef KOVA_SINGLE
  // The shared region and three worker processes, parked until the first
  // search.
  initialize_smp(4);
#endif
  // The optional start-up file is read as commands before standard input.
  FILE *ini = fopen("Kova.ini", "rt");
  if (ini) {
    input_stream = ini;
    source = 1;
  }

  for (;;) {
    // 1. The legal moves of the position, with cleared statistics.
    generate_root_moves();
    // 2. A game that has just ended prints its result and sets game_over.
    //    Under UCI the interface keeps the game and judges its end; the
    //    engine answers every "go" with a move while there is one.
    if (protocol != PROTOCOL_UCI) check_result(1);
    // 3. Charge the side that has just moved (no clocks in analysis or debug).
    if (protocol != PROTOCOL_ANALYZE && protocol != PROTOCOL_XBOARD_ANALYZE &&
        protocol != PROTOCOL_DEBUG)
      update_clocks();
    // 4. Answer a pending xboard ping or UCI isready.
    if (ping) {
      if (protocol == PROTOCOL_XBOARD)
        print("pong %i\n", ping);
      else
        print("readyok\n");
      ping = 0;
    }
    // A UCI "go" in a position without a legal move (mate or stalemate): the
    // interface still waits for its bestmove line, so answer with the null
    // move.
    if (protocol == PROTOCOL_UCI && kova_side == board.side_tm &&
        (game_over || root_move_count == 0)) {
      print("bestmove 0000\n");
      kova_side = EMPTY;
      engine_state = ENGINE_IDLE;
    }
    // 5. Search when the engine is to move, and always in analysis.
    int analysing = protocol == PROTOCOL_ANALYZE || protocol == PROTOCOL_XBOARD_ANALYZE;
    if (!game_over && (analysing || kova_side == board.side_tm)) {
      // A UCI infinite or ponder search keeps its state.
      if (analysing)
        engine_state = ENGINE_ANALYZING;
      else if (engine_state != ENGINE_INFINITE)
        engine_state = ENGINE_THINKING;
      search_root();
      engine_state = ENGINE_IDLE;
      // Under UCI the move is not played, so the engine would still be to
      // move and search again unasked; it searches only when "go" says so.
      if (protocol == PROTOCOL_UCI) kova_side = EMPTY;
      if (protocol != PROTOCOL_DEBUG) {
        MOVE best = board.pv[0][0];
        if (!best) {
          // A UCI interface waits for a bestmove line after every "go" and
          // reads nothing else: answer with the null move.
          if (protocol == PROTOCOL_UCI)
            print("bestmove 0000\n");
          else
            print("No move.\n");
        } else {
          if (protocol == PROTOCOL_CONSOLE) {
            prompt();
            print("%M\n", best);
          } else if (protocol == PROTOCOL_XBOARD) {
            print("move %M\n", best);
          } else if (protocol == PROTOCOL_UCI) {
            if (board.pv[0][1])
              print("bestmove %M ponder %M\n", best, board.pv[0][1]);
            else
              print("bestmove %M\n", best);
          }
          // Under UCI and in analysis the interface or the user plays it.
          if (protocol != PROTOCOL_UCI && !analysing) {
            make_move(best);
            continue;
          }
        }
      }
    } else if (hard && kova_side != EMPTY && board.game_entry != board.game_history &&
               !input_buffer[0] && !game_over && protocol != PROTOCOL_UCI) {
      // 6. Ponder on the opponent's time, with the expected reply made.
      ponder();
    }

    // 7. Input: a line kept from a search is echoed after the prompt on the
    //    console; otherwise a new line is read.
    prompt();
    if (input_buffer[0]) {
      // Never back to an interface program: xboard's analysis mode included.
      if (protocol != PROTOCOL_XBOARD && protocol != PROTOCOL_UCI &&
          protocol != PROTOCOL_XBOARD_ANALYZE)
        print("%s\n", input_buffer);
    } else {
      read_line(input_buffer, (int)sizeof input_buffer);
    }
    if (command(input_buffer) == COMMAND_UNKNOWN && protocol != PROTOCOL_UCI)
      input_move(input_buffer, INPUT_MOVE_PLAY);
    input_buffer[0] = 0;
  }
}
