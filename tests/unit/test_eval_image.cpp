// The evaluation parameters as one record, as the worker processes take
// them over at each search start.
#include "test_main_env.h"

namespace {

TEST(EvalImage, ValuesTravelAsOneRecordWithTheirDerivedTables) {
  static EVAL_PARAMS saved, image;
  saved = image = eval_params;
  // The same values are no change.
  EXPECT_EQ(eval_params_load(&image), 0);

  // Black's piece-square table is derived from White's.
  image.piece_square_value[WHITE][PAWN][0] =
      (int16_t)(saved.piece_square_value[WHITE][PAWN][0] + 77);
  EXPECT_EQ(eval_params_load(&image), 1);
  EXPECT_EQ(eval_params.piece_square_value[WHITE][PAWN][0],
            saved.piece_square_value[WHITE][PAWN][0] + 77);
  EXPECT_EQ(eval_params.piece_square_value[BLACK][PAWN][56],
            saved.piece_square_value[WHITE][PAWN][0] + 77);
  // The descriptors reach the record's values: the element is the first of
  // the piece-square parameter.
  EXPECT_EQ(eval_parameter[PARAM_PIECE_SQUARE_VALUE].value[0],
            saved.piece_square_value[WHITE][PAWN][0] + 77);

  EXPECT_EQ(eval_params_load(&saved), 1);
  EXPECT_EQ(eval_params.piece_square_value[BLACK][PAWN][56],
            saved.piece_square_value[WHITE][PAWN][0]);
}

}  // namespace
