// The tuner's pieces: the perturbation of the parameter table (how many
// elements, which ones, by how much, and what it prints) and the per-move
// measurement over the games of a file.
#include <sstream>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

struct Change {
  int p, i, j, old_value, new_value;
  float x;
};

std::vector<Change> parse_changes(const std::string &text) {
  std::vector<Change> changes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Change c;
    EXPECT_EQ(sscanf(line.c_str(), "Modifying %d[%d][%d] by %f: %d to %d", &c.p, &c.i, &c.j, &c.x,
                     &c.old_value, &c.new_value),
              6)
        << line;
    changes.push_back(c);
  }
  return changes;
}

struct Tune : KeepsParameters {};

}  // namespace

TEST_F(Tune, ModifyChangesFourElementsThenThreeAfterFourFailures) {
  int matrices = 0;
  for (int round = 0; round < 60; round++) {
    int fails = round % 10;  // 0..3 make four changes, 4 and more three
    EVAL_PARAMETER before[EVAL_PARAMETER_COUNT + 1];
    ASSERT_TRUE(initialize_params(before));
    copy_params(eval_parameter, before);
    std::string text;
    {
      PrintCapture capture;
      modify_eval(eval_parameter, fails);
      text = capture.text();
    }
    std::vector<Change> changes = parse_changes(text);
    ASSERT_EQ(changes.size(), fails < 4 ? 4u : 3u) << text;

    // Every printed change names a real element, scales its old value and
    // stores that within two of the printed result; nothing else moves.
    // A round that changes one element twice is not checked.
    std::vector<int> touched;
    for (const Change &c : changes) {
      ASSERT_GE(c.p, 0);
      ASSERT_LT(c.p, EVAL_PARAMETER_COUNT);
      const EVAL_PARAMETER &shape = eval_parameter[c.p];
      int element = c.i * (shape.dimensions == 2 ? shape.size2 : 1) + c.j;
      touched.push_back(c.p * 10000 + element);
    }
    bool overlap = false;
    for (size_t a = 0; a < touched.size(); a++)
      for (size_t b = 0; b < a; b++) overlap |= touched[a] == touched[b];
    if (overlap) {
      copy_params(before, eval_parameter);
      free_params(before);
      continue;
    }
    for (size_t n = 0; n < changes.size(); n++) {
      const Change &c = changes[n];
      const EVAL_PARAMETER &shape = eval_parameter[c.p];
      if (shape.dimensions == 0) {
        EXPECT_EQ(c.i, 0);
      }
      if (shape.dimensions < 2) {
        EXPECT_EQ(c.j, 0);
      }
      if (shape.dimensions > 0) {
        EXPECT_LT(c.i, shape.size1);
      }
      if (shape.dimensions == 2) {
        EXPECT_LT(c.j, shape.size2);
        matrices++;
      }
      EXPECT_GE(c.x, 0.78f);
      EXPECT_LE(c.x, 1.29f);
      int index = touched[n] % 10000;
      EXPECT_EQ(c.old_value, before[c.p].value[index]) << text;
      EXPECT_NEAR(c.new_value, c.old_value * c.x, 0.0006 * std::abs(c.old_value) + 1) << text;
      EXPECT_NEAR(eval_parameter[c.p].value[index], c.new_value, 2) << text;
    }
    for (int p = 0; p < EVAL_PARAMETER_COUNT; p++)
      for (int e = 0; e < param_element_count(&eval_parameter[p]); e++) {
        bool changed = false;
        for (int t : touched) changed |= t == p * 10000 + e;
        if (!changed) {
          ASSERT_EQ(eval_parameter[p].value[e], before[p].value[e]) << p << " " << e;
        }
      }
    copy_params(before, eval_parameter);
    free_params(before);
  }
  EXPECT_GT(matrices, 0);
}

int count_measured(void *data, PGN_GAME *game) {
  HASHKEY key = board.hashkey;
  int plies = (int)(board.game_entry - board.game_history);
  int r = tune_pgn_func(data, game);
  EXPECT_EQ(board.hashkey, key);  // the callback leaves the board as it was
  EXPECT_EQ(board.game_entry - board.game_history, plies);
  return r;
}

TEST_F(Tune, MeasuresOnlyTheLosersLaterMovesOfDecisiveGames) {
  int saved_source = front_end.source;
  front_end.source = 1;
  front_end.engine_state = ENGINE_ANALYZING;
  // Twelve quiet moves each, then Black leaves the queen to be taken.
  const std::string opening =
      "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 "
      "7. Rc1 c6 8. Bd3 dxc4 9. Bxc4 Nd5 10. Bxe7 Qxe7 11. O-O Nxc3 "
      "12. Rxc3 e5 13. Qb3 Qg5";
  write_file("tune.pgn", "[Result \"1-0\"]\n\n" + opening + " 14. Nxg5 1-0\n\n" +
                             "[Result \"1/2-1/2\"]\n\n" + opening + " 1/2-1/2\n\n" +
                             "[Result \"0-1\"]\n\n" + opening + " 0-1\n");
  {
    PrintCapture capture;
    ASSERT_EQ(pgn_open("tune.pgn"), 3);
  }
  hash_clear();
  uint32_t won = 0, drawn = 0, lost = 0;
  pgn_load(1, count_measured, &won);
  pgn_load(2, count_measured, &drawn);
  pgn_load(3, count_measured, &lost);
  // The queen left en prise costs most of a queen; a draw measures nothing.
  EXPECT_GT(won, 500u);
  EXPECT_EQ(drawn, 0u);
  EXPECT_LT(lost, won);

  // With a line waiting ("exit" typed during a round) every search stops
  // at its first poll, and each still leaves the game as it found it.
  snprintf(front_end.input_buffer, sizeof front_end.input_buffer, "exit");
  search_settings.nodes_per_check = 1;
  search_stats.nodes_until_check = 0;
  uint32_t stopped = 0;
  hash_clear();  // so that the searches go below their root
  pgn_load(1, count_measured, &stopped);
  EXPECT_EQ(board.game_entry - board.game_history, 27);
  search_settings.nodes_per_check = 10000;
  front_end.input_buffer[0] = 0;
  front_end.engine_state = ENGINE_IDLE;
  front_end.source = saved_source;
}
