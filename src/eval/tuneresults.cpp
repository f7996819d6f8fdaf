// The results tuner: fits the evaluation parameters to the results of
// games. Each training position carries the result of the game it comes
// from, and may carry a stronger engine's score of it; the error of a
// parameter set is the mean squared difference between the target (the
// result, or a blend of the result with a logistic of that score) and a
// logistic of the position's quiescence score, and gradient steps lower it
// over all parameter elements at once.
//
// A game's result is shared by all its positions and says little about
// each one; the reference score judges every position on its own, so with
// it far fewer games determine the weights. The reference's logistic is
// fitted to the results, so that both parts of the blend are expected
// scores on one scale.
//
// Only quiet positions are trained on, those whose quiescence score is the
// static evaluation itself (standing pat is best and the side to move is
// not in check), so the quiescence score is the evaluation there, and the
// evaluation, nearly linear in its parameters, is replaced while stepping by
// its first-order expansion: a coefficient per position and element, found
// by changing the element and evaluating again. The expansion is made
// afresh with the rounded parameters after every pass. The held-out
// positions are scored by the real quiescence search, quiet or not.
#include "kova.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

struct TUNE_POSITION {
  char fen[100];
  float result;     // White's score in the game: 1, 0.5 or 0
  float reference;  // the reference engine's score, White's view, or NAN
  float target;     // what the logistic of the evaluation is fitted to
  float base;       // the evaluation, White's view, at the expansion point
  uint32_t first;   // the position's coefficients in the sparse arrays
  uint32_t count;
};

struct TUNE_SET {
  TUNE_POSITION *position;
  int count;
};

// One tunable element: a 16-bit weight of the parameter table, and the
// step by which its coefficient is measured.
struct TUNE_ELEMENT {
  int16_t *value;
  int16_t *mirror;  // the BLACK twin of a piece-square element, or null
  int parameter, index;
};

TUNE_ELEMENT *element;
int element_count;
// Elements that too few training positions touch to determine them are
// left at their values: frozen[e] is set for those.
char *frozen;

// The sparse expansion: for position p, coefficients first..first+count-1.
// An element is named by its 16-bit number among all elements.
#define ADD_ELEMENTS(name, array, dimensions, size1, size2) \
  +shape_element_count(dimensions, size1, size2)
static_assert(0 EVAL_PARAMETER_LIST(ADD_ELEMENTS) <= 65536, "every element has a 16-bit number");
#undef ADD_ELEMENTS
uint16_t *coef_element;
float *coef_value;
uint64_t coef_count, coef_capacity;

// Weights that are not linear weights of the score are left alone: the
// parameters no evaluation term reads, the king-attack weights (which
// scale an index into the attack table) and the king's and the empty
// square's piece values (the evaluation counts no king material).
int tunable(int parameter, int index) {
  switch (parameter) {
    case PARAM_KING_SAFETY_BLOCK_VALUE:
    case PARAM_KING_SAFETY_DEF_PERCENTAGE:
    case PARAM_KING_SAFETY_ATT_WEIGHT:
    case PARAM_KING_SAFETY_BLOCK_WEIGHT:
    case PARAM_KING_SAFETY_DEF_WEIGHT:
      return 0;
    case PARAM_PIECE_VALUE:
      return index < KING;
    default:
      return 1;
  }
}

void collect_elements() {
  element_count = 0;
  for (int p = 0; eval_parameter[p].value; p++) {
    int n = param_element_count(&eval_parameter[p]);
    for (int i = 0; i < n; i++)
      if (tunable(p, i)) element_count++;
  }
  element = (TUNE_ELEMENT *)calloc((size_t)element_count, sizeof *element);
  frozen = (char *)calloc((size_t)element_count, 1);
  int k = 0;
  for (int p = 0; element && eval_parameter[p].value; p++) {
    int n = param_element_count(&eval_parameter[p]);
    for (int i = 0; i < n; i++) {
      if (!tunable(p, i)) continue;
      TUNE_ELEMENT *e = &element[k++];
      e->value = &eval_parameter[p].value[i];
      e->parameter = p;
      e->index = i;
      // The piece-square parameter is the WHITE half of a table whose
      // BLACK half mirrors it; keep both in step without a full rebuild.
      if (p == PARAM_PIECE_SQUARE_VALUE)
        e->mirror = &eval_params.piece_square_value[BLACK][i / 64][(i % 64) ^ 56];
    }
  }
}

void set_element(const TUNE_ELEMENT *e, int v) {
  *e->value = (int16_t)v;
  if (e->mirror) *e->mirror = (int16_t)v;
}

// The static evaluation without the caches, whose entries may hold scores
// of other parameter values: both entries of the position are emptied.
VALUE fresh_evaluate() {
  if (eval_caches.eval_hash_table && eval_caches.eval_hash_size)
    eval_caches.eval_hash_table[board.hashkey % eval_caches.eval_hash_size].key = 0;
  if (eval_caches.pawn_hash_table && eval_caches.pawn_hash_size)
    eval_caches.pawn_hash_table[board.pawn_hashkey % eval_caches.pawn_hash_size].key = 0;
  EVAL_INFO info;
  return evaluate(&info);
}

// The quiescence score of the position on the board, pushed directly on the
// stack as the other tuner does; the poll is held off, so a line waiting on
// the input cannot stop it.
VALUE quiescence_score() {
  root_state.root_entry = board.game_entry;
  search_stats.search_stopped = 0;
  search_stats.nodes_until_check = 0x7fffffff;
  SEARCH_BLOCK *driver = &board.search_stack[0];
  memset(driver, 0, sizeof *driver);
  search_call(driver, 0, 0, 1, -MATE, MATE, board.move_stack, NODE_PV, SEARCH_RETURN);
  return search(driver + 1);
}

float white_view(VALUE v) { return board.side_tm == WHITE ? (float)v : -(float)v; }

// A line is a FEN followed by the game's result, "1-0", "1/2-1/2" or "0-1",
// and optionally by the reference score in centipawns for White.
int parse_line(char *line, TUNE_POSITION *p) {
  line[strcspn(line, "\r\n")] = 0;
  char *last = strrchr(line, ' ');
  if (!last) return 0;
  p->reference = NAN;
  char *end;
  long score = strtol(last + 1, &end, 10);
  if (end != last + 1 && *end == 0) {
    p->reference = (float)score;
    *last = 0;
    last = strrchr(line, ' ');
    if (!last) return 0;
  }
  if (!strcmp(last + 1, "1-0"))
    p->result = 1.0f;
  else if (!strcmp(last + 1, "0-1"))
    p->result = 0.0f;
  else if (!strcmp(last + 1, "1/2-1/2"))
    p->result = 0.5f;
  else
    return 0;
  p->target = p->result;
  *last = 0;
  if (strlen(line) >= sizeof p->fen) return 0;
  strcpy(p->fen, line);
  return 1;
}

// Reads the positions of a file; with quiet_only, keeps only the quiet
// ones. Returns 0 when the file cannot be read.
int read_positions(const char *path, TUNE_SET *set, int quiet_only) {
  int refused;
  FILE *f = open_regular_file(path, "r", &refused);
  if (!f) {
    if (!refused) print("%s: file not found.\n", path);
    return 0;
  }
  int capacity = 1024, unreadable = 0, noisy = 0;
  set->count = 0;
  set->position = (TUNE_POSITION *)malloc((size_t)capacity * sizeof *set->position);
  char line[256];
  while (set->position && fgets(line, sizeof line, f)) {
    if (line[0] == '#' || line[0] == '\n') continue;
    TUNE_POSITION *p = &set->position[set->count];
    if (!parse_line(line, p) || !initialize_board(p->fen)) {
      unreadable++;
      continue;
    }
    if (quiet_only && (check_squares() || quiescence_score() != fresh_evaluate())) {
      noisy++;
      continue;
    }
    if (++set->count == capacity) {
      capacity *= 2;
      TUNE_POSITION *grown =
          (TUNE_POSITION *)realloc(set->position, (size_t)capacity * sizeof *set->position);
      if (!grown) break;
      set->position = grown;
    }
  }
  fclose(f);
  print("%s: %i positions", path, set->count);
  if (quiet_only) print(" (%i not quiet left out)", noisy);
  if (unreadable) print(", %i unreadable lines", unreadable);
  print("\n");
  return set->position != nullptr;
}

int add_coefficient(int e, float c) {
  if (coef_count == coef_capacity) {
    uint64_t capacity = coef_capacity ? coef_capacity * 2 : 1 << 20;
    uint16_t *ne = (uint16_t *)realloc(coef_element, capacity * sizeof *ne);
    if (ne) coef_element = ne;
    float *nv = (float *)realloc(coef_value, capacity * sizeof *nv);
    if (nv) coef_value = nv;
    if (!ne || !nv) return 0;
    coef_capacity = capacity;
  }
  coef_element[coef_count] = (uint16_t)e;
  coef_value[coef_count++] = c;
  return 1;
}

// The first-order expansion of every training position's evaluation at the
// live parameter values: the evaluation and the change per unit of each
// element, measured over a step of 16 (the blend and the halving of some
// terms truncate, so a unit step would read mostly rounding).
int expand(TUNE_SET *set) {
  const int step = 16;
  coef_count = 0;
  for (int i = 0; i < set->count; i++) {
    TUNE_POSITION *p = &set->position[i];
    initialize_board(p->fen);
    p->base = white_view(fresh_evaluate());
    p->first = (uint32_t)coef_count;
    for (int e = 0; e < element_count; e++) {
      int old = *element[e].value;
      set_element(&element[e], old + step);
      float changed = white_view(fresh_evaluate());
      set_element(&element[e], old);
      if (changed != p->base && !add_coefficient(e, (changed - p->base) / step)) {
        print("Out of memory for the expansion.\n");
        return 0;
      }
    }
    p->count = (uint32_t)(coef_count - p->first);
  }
  return 1;
}

double logistic(double k, double score) { return 1.0 / (1.0 + pow(10.0, -k * score / 400.0)); }

// Mean squared error of the logistic of each position's score against its
// target, or with against_result against the game's result. scores is one
// value per position, White's view; positions whose score is NAN (no
// reference score) are not counted.
double mean_error(const TUNE_SET *set, const float *scores, double k, int against_result) {
  double sum = 0;
  int counted = 0;
  for (int i = 0; i < set->count; i++) {
    if (std::isnan(scores[i])) continue;
    const TUNE_POSITION *p = &set->position[i];
    double d = logistic(k, scores[i]) - (against_result ? p->result : p->target);
    sum += d * d;
    counted++;
  }
  return counted ? sum / counted : 0;
}

// The scores of a set by the live parameters: the static evaluation
// (quiet training positions) or the quiescence search (held-out ones).
void score_set(const TUNE_SET *set, float *scores, int quiescence) {
  hash_clear();
  eval_caches_clear();
  for (int i = 0; i < set->count; i++) {
    initialize_board(set->position[i].fen);
    scores[i] = white_view(quiescence ? quiescence_score() : fresh_evaluate());
  }
}

// The scale of the logistic that fits the scores best, by golden-section
// search: the scores are centipawns, the targets (or results) game points.
double fit_scale(const TUNE_SET *set, const float *scores, int against_result) {
  double lo = 0.05, hi = 4.0;
  const double g = 0.6180339887;
  for (int i = 0; i < 60; i++) {
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (mean_error(set, scores, a, against_result) < mean_error(set, scores, b, against_result))
      hi = b;
    else
      lo = a;
  }
  return (lo + hi) / 2;
}

// With reference scores, the targets become result_weight x result +
// (1 - result_weight) x the logistic of the reference score, whose scale is
// fitted to the training positions' results. Returns the number of
// training positions with a reference score.
int blend_targets(TUNE_SET *train, TUNE_SET *check, float *scores, double result_weight) {
  int referenced = 0;
  for (int i = 0; i < train->count; i++) {
    scores[i] = train->position[i].reference;
    if (!std::isnan(scores[i])) referenced++;
  }
  if (!referenced) return 0;
  double k = fit_scale(train, scores, 1);
  print(
      "%i positions with a reference score, its logistic scale %.4f; target %.2f x result + "
      "%.2f x its logistic\n",
      referenced, k, result_weight, 1 - result_weight);
  TUNE_SET *sets[2] = {train, check};
  for (TUNE_SET *set : sets)
    for (int i = 0; i < set->count; i++) {
      TUNE_POSITION *p = &set->position[i];
      if (!std::isnan(p->reference))
        p->target =
            (float)(result_weight * p->result + (1 - result_weight) * logistic(k, p->reference));
    }
  return referenced;
}

// Leaves alone the elements whose coefficient is nonzero in fewer than
// the smaller of 200 positions and a hundredth of them: a weight seen in a
// handful of positions would be fitted to those positions' noise.
int freeze_rare_elements(const TUNE_SET *set) {
  int least = set->count / 100 < 200 ? set->count / 100 : 200, count = 0;
  int *touched = (int *)calloc((size_t)element_count, sizeof *touched);
  if (!touched) return 0;
  for (uint64_t j = 0; j < coef_count; j++) touched[coef_element[j]]++;
  for (int e = 0; e < element_count; e++) {
    frozen[e] = touched[e] < least;
    count += frozen[e];
  }
  free(touched);
  print("%i elements tuned, %i left alone (in fewer than %i positions)\n", element_count - count,
        count, least);
  return 1;
}

// Adam steps on the expansion. w holds the elements' values as real
// numbers, start their values at the expansion point, w0 the values the
// run began with, toward which a light ridge pulls elements the positions
// hardly touch.
void descend(const TUNE_SET *set, double k, double *w, const double *start, const double *w0,
             int steps, double rate) {
  const double ridge = 1e-8, beta1 = 0.9, beta2 = 0.999;
  double *m = (double *)calloc((size_t)element_count, sizeof *m);
  double *v = (double *)calloc((size_t)element_count, sizeof *v);
  double *grad = (double *)calloc((size_t)element_count, sizeof *grad);
  if (!m || !v || !grad) {
    free(m), free(v), free(grad);
    print("Out of memory for the gradient.\n");
    return;
  }
  const double slope = k * log(10.0) / 400.0;
  for (int t = 1; t <= steps; t++) {
    for (int e = 0; e < element_count; e++) grad[e] = 2 * ridge * (w[e] - w0[e]);
    double error = 0;
    for (int i = 0; i < set->count; i++) {
      const TUNE_POSITION *p = &set->position[i];
      double score = p->base;
      for (uint32_t j = p->first; j < p->first + p->count; j++)
        score += coef_value[j] * (w[coef_element[j]] - start[coef_element[j]]);
      double s = logistic(k, score), d = s - p->target;
      error += d * d;
      double g = 2 * d * s * (1 - s) * slope / set->count;
      for (uint32_t j = p->first; j < p->first + p->count; j++)
        grad[coef_element[j]] += g * coef_value[j];
    }
    for (int e = 0; e < element_count; e++) {
      if (frozen[e]) continue;
      m[e] = beta1 * m[e] + (1 - beta1) * grad[e];
      v[e] = beta2 * v[e] + (1 - beta2) * grad[e] * grad[e];
      double mh = m[e] / (1 - pow(beta1, t)), vh = v[e] / (1 - pow(beta2, t));
      w[e] -= rate * mh / (sqrt(vh) + 1e-12);
    }
    if (t % 100 == 0 || t == steps) print("  step %i: error %.6f\n", t, error / set->count);
  }
  free(m), free(v), free(grad);
}

// Writes the live parameters as "evalparam" lines: whole when the line
// stays short, otherwise in slices of 64 elements ("N@K"), so that every
// line fits in an input line of either build.
int write_params(const char *path) {
  FILE *f = fopen(path, "w");
  if (!f) {
    print("%s: %s\n", path, strerror(errno));
    return 0;
  }
  for (int p = 0; eval_parameter[p].value; p++) {
    const EVAL_PARAMETER *param = &eval_parameter[p];
    int n = param_element_count(param);
    if (param->dimensions == 0) {
      fprintf(f, "evalparam %d %d\n", p, param->value[0]);
      continue;
    }
    if (n <= 64) {
      fprintf(f, "evalparam %d ", p);
      for (int i = 0; i < n; i++) fprintf(f, " %d", param->value[i]);
      fprintf(f, "\n");
      continue;
    }
    for (int first = 0; first < n; first += 64) {
      fprintf(f, "evalparam %d@%d", p, first);
      for (int i = first; i < first + 64 && i < n; i++) fprintf(f, " %d", param->value[i]);
      fprintf(f, "\n");
    }
  }
  fclose(f);
  return 1;
}

// The error of a set against its targets and, when some positions carry a
// reference score, against the results alone too.
void report(const char *what, const TUNE_SET *set, float *scores, double k, int quiescence,
            int blended) {
  if (!set->count) return;
  score_set(set, scores, quiescence);
  print("%s: error %.6f over %i positions", what, mean_error(set, scores, k, 0), set->count);
  if (blended) print(" (against the results alone %.6f)", mean_error(set, scores, k, 1));
  print("\n");
}

}  // namespace

void tune_results(const char *train_path, const char *out_path, const char *check_path,
                  double result_weight) {
  TUNE_SET train = {}, check = {};
  front_end.engine_state = ENGINE_ANALYZING;
  hash_clear();
  eval_caches_clear();
  collect_elements();
  if (element && frozen && read_positions(train_path, &train, 1) &&
      (!check_path || read_positions(check_path, &check, 0))) {
    if (train.count == 0) {
      print("%s: no quiet positions.\n", train_path);
    } else {
      int most = train.count > check.count ? train.count : check.count;
      float *scores = (float *)malloc((size_t)most * sizeof *scores);
      double *w = (double *)malloc((size_t)element_count * sizeof *w);
      double *start = (double *)malloc((size_t)element_count * sizeof *start);
      double *w0 = (double *)malloc((size_t)element_count * sizeof *w0);
      if (scores && w && start && w0) {
        int blended = blend_targets(&train, &check, scores, result_weight) > 0;
        score_set(&train, scores, 0);
        // Kova's scale, like the reference's, is the one that best turns
        // scores into the games' results.
        double k = fit_scale(&train, scores, 1);
        print("logistic scale %.4f; %i elements\n", k, element_count);
        report("training set before", &train, scores, k, 1, blended);
        report("held-out set before", &check, scores, k, 1, blended);
        for (int e = 0; e < element_count; e++) w[e] = w0[e] = *element[e].value;
        const int passes = 3;
        for (int pass = 1; pass <= passes; pass++) {
          print("pass %i: expanding %i positions\n", pass, train.count);
          if (!expand(&train) || (pass == 1 && !freeze_rare_elements(&train))) break;
          for (int e = 0; e < element_count; e++) start[e] = *element[e].value;
          descend(&train, k, w, start, w0, 400, pass == 1 ? 1.0 : 0.5);
          for (int e = 0; e < element_count; e++) {
            long r = lround(w[e]);
            set_element(&element[e], (int)(r < -32768 ? -32768 : r > 32767 ? 32767 : r));
            w[e] = *element[e].value;
          }
          initialize_eval();
          report("training set", &train, scores, k, 1, blended);
        }
        report("held-out set after", &check, scores, k, 1, blended);
        if (write_params(out_path)) print("Tuned parameters written to %s\n", out_path);
      } else {
        print("Out of memory for the tuner.\n");
      }
      free(scores), free(w), free(start), free(w0);
    }
  }
  free(train.position);
  free(check.position);
  free(element), free(frozen);
  element = nullptr, frozen = nullptr;
  free(coef_element), free(coef_value);
  coef_element = nullptr, coef_value = nullptr;
  coef_count = coef_capacity = 0;
  hash_clear();
  initialize_board(nullptr);
  front_end.engine_state = ENGINE_IDLE;
}
