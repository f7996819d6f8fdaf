// The evaluation parameters as one block of values, as the worker
// processes take them over at each search start.
#include "test_main_env.h"

namespace {

TEST(EvalImage, ValuesTravelAsOneBlockWithTheirDerivedTables) {
  static int16_t saved[EVAL_IMAGE_SIZE], image[EVAL_IMAGE_SIZE];
  // Every parameter fits the block.
  ASSERT_EQ(eval_params_save(saved), 1);
  memcpy(image, saved, sizeof image);
  // The same values are no change.
  EXPECT_EQ(eval_params_load(image), 0);

  // The first value of the piece-square tables (White's pawn on a1) comes
  // after the seven piece values; Black's table is derived from White's.
  const int a1_pawn = 7;
  image[a1_pawn] = (int16_t)(saved[a1_pawn] + 77);
  EXPECT_EQ(eval_params_load(image), 1);
  EXPECT_EQ(piece_square_value[WHITE][PAWN][0], saved[a1_pawn] + 77);
  EXPECT_EQ(piece_square_value[BLACK][PAWN][56], saved[a1_pawn] + 77);
  static int16_t again[EVAL_IMAGE_SIZE];
  ASSERT_EQ(eval_params_save(again), 1);
  EXPECT_EQ(memcmp(again, image, sizeof again), 0);

  EXPECT_EQ(eval_params_load(saved), 1);
  EXPECT_EQ(piece_square_value[BLACK][PAWN][56], saved[a1_pawn]);
}

}  // namespace
