// What expression trees compute: the operators, the function table and the symbolic
// derivative rules.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cktdefs.h"
#include "compat.h"
#include "enghooks.h"
#include "parse_tree.h"
#include "rng.h"

// Set by PTeval to 1e-20 times gmin; every divisor in pt_apply_operator is pushed away from zero
// by it, and PTF_PWR uses it as a zero base when newcompat.ps is set.
double pt_division_guard = 0.0;

namespace {

struct pt_function {
  const char* name;
  int number;
};
// Searched by name in this order.
constexpr pt_function kFunctions[] = {
    {"abs", PTF_ABS},     {"acos", PTF_ACOS},   {"acosh", PTF_ACOSH}, {"asin", PTF_ASIN},
    {"asinh", PTF_ASINH}, {"atan", PTF_ATAN},   {"atanh", PTF_ATANH}, {"cos", PTF_COS},
    {"cosh", PTF_COSH},   {"exp", PTF_EXP},     {"ln", PTF_LN},       {"log", PTF_LN},
    {"log10", PTF_LOG10}, {"sgn", PTF_SGN},     {"sin", PTF_SIN},     {"sinh", PTF_SINH},
    {"sqrt", PTF_SQRT},   {"tan", PTF_TAN},     {"tanh", PTF_TANH},   {"u", PTF_USTEP},
    {"uramp", PTF_URAMP}, {"ceil", PTF_CEIL},   {"floor", PTF_FLOOR}, {"nint", PTF_NINT},
    {"-", PTF_UMINUS},    {"u2", PTF_USTEP2},   {"pwl", PTF_PWL},     {"pwl_derivative", PTF_PWL_DERIVATIVE},
    {"eq0", PTF_EQ0},     {"ne0", PTF_NE0},     {"gt0", PTF_GT0},     {"lt0", PTF_LT0},
    {"ge0", PTF_GE0},     {"le0", PTF_LE0},     {"pow", PTF_POW},     {"pwr", PTF_PWR},
    {"min", PTF_MIN},     {"max", PTF_MAX},     {"ddt", PTF_DDT},
};

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double y) { return y < 0 ? -std::floor(-y + 0.5) : std::floor(y + 0.5); }

// Compares Y with its nearest integer through almost_equal_ulps with a tolerance of 10.
bool near_integer(double y) { return almost_equal_ulps(std::nearbyint(y), y, 10) != 0; }

// The power rule depends on compatibility flags. With hs, a negative base uses the rounded
// exponent ((-2)^2.4 becomes (-2)^2 = 4) and a zero base gives 0. With lt, a negative base needs a
// near-integer exponent, otherwise the result is 0. By default the base's sign is dropped: (-2)^3
// gives 8.
double pt_power(double x, double y) {
  if (newcompat.hs) {
    if (x < 0) return std::pow(x, round_half_away(y));
    if (x == 0) return 0;
    return std::pow(x, y);
  }
  if (newcompat.lt) {
    if (x >= 0) return std::pow(x, y);
    return near_integer(y) ? std::pow(x, round_half_away(y)) : 0;
  }
  return std::pow(std::fabs(x), y);
}

// Binary search over point indices 0..m, m = n/2-1, ending with hi = lo+1 since pwl needs at least
// two points. Points at x = 0, 1, 2 and x = 1.5 give lo 1, hi 2; x outside the range gets the
// first or last segment, so it extrapolates.
void pwl_segment(const pt_pwl_table* t, double x, int* lo_out, int* hi_out) {
  int m = t->n / 2 - 1;
  const double* v = t->v.data();
  int lo = 0, hi = m;
  bool ascending = v[2] > v[0];
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (ascending ? x < v[2 * mid] : x > v[2 * mid]) hi = mid;
    else lo = mid;
  }
  *lo_out = lo;
  *hi_out = hi;
}

// Advances the history only when simulation time has moved forward, so repeated calls at one time
// return the cached result. Time 0 records X and gives 0, outside transient analysis the result is
// 0, and the first two new time points give 0.
double ddt_value(double x, pt_ddt_state* h) {
  CKTcircuit* ckt = ENGcurrentCircuit;
  double time = ckt ? ckt->CKTcurTime : 0.0;
  if (time == 0) {
    h->x_prev = x;
    return 0;
  }
  if (!ckt || !(ckt->CKTmodeWord & MODETRAN)) return 0;
  if (time > h->t_now) {
    h->t_prev2 = h->t_prev;
    h->x_prev2 = h->x_prev;
    h->t_prev = h->t_now;
    h->x_prev = h->x_now;
    h->t_now = time;
    h->x_now = x;
    if (h->count > 1) {
      h->result = (h->x_now - h->x_prev) / (h->t_prev - h->t_prev2);
    } else {
      h->result = 0;
      h->x_prev = x;
    }
    ++h->count;
    return h->result;
  }
  return h->result;
}

}  // namespace

// Exact, case-sensitive match; PTmkFuncNamed lowercases before calling.
int pt_function_number(const char* name) {
  for (const auto& f : kFunctions)
    if (std::strcmp(f.name, name) == 0) return f.number;
  return -1;
}

// The first row for a number wins, so PTF_LN prints as "ln", never "log".
const char* pt_function_name(int number) {
  for (const auto& f : kFunctions)
    if (f.number == number) return f.name;
  return nullptr;
}

double pt_apply_operator(int kind, double x, double y) {
  switch (kind) {
    case PTN_ADD: return x + y;
    case PTN_SUB: return x - y;
    case PTN_MUL: return x * y;
    case PTN_DIV: {
      // Zero counts as positive and moves to +guard, so with a nonzero guard x/0 becomes x/1e-32;
      // only a zero guard reaches HUGE_VAL, which eval_node reports.
      y = y >= 0 ? y + pt_division_guard : y - pt_division_guard;
      if (y == 0) return HUGE_VAL;
      return x / y;
    }
    case PTN_POW: return pt_power(x, y);
    default: return 0;
  }
}

double pt_apply_function2(int number, double x, double y) {
  switch (number) {
    case PTF_POW:
      if (newcompat.lt) {
        // Under lt, a zero base gives 0 even for a negative exponent.
        if (x == 0) return 0;
        if (x > 0) return std::pow(x, y);
        return near_integer(y) ? std::pow(x, round_half_away(y)) : 0;
      }
      return std::pow(std::fabs(x), y);
    case PTF_PWR:
      if (x == 0 && y < 0 && newcompat.ps) x = pt_division_guard;
      // Sign-preserving power: pwr(-8, 1/3) gives -2.
      return x < 0 ? -std::pow(-x, y) : std::pow(x, y);
    case PTF_MIN: return y < x ? y : x;
    case PTF_MAX: return x > y ? x : y;
    default: return 0;
  }
}

double pt_apply_function(int number, double x, void* data) {
  constexpr double two_pi = 2 * M_PI;
  switch (number) {
    case PTF_ABS: return std::fabs(x);
    case PTF_ACOS: return std::acos(x);
    case PTF_ACOSH: return std::acosh(x);
    case PTF_ASIN: return std::asin(x);
    case PTF_ASINH: return std::asinh(x);
    case PTF_ATAN: return std::atan(x);
    case PTF_ATANH: return std::atanh(x);
    case PTF_COSH: return std::cosh(x);
    case PTF_SINH: return std::sinh(x);
    case PTF_TANH: return std::tanh(x);
    // Whole periods come off first; trunc keeps arguments beyond the int range defined.
    case PTF_COS: return std::cos(x - std::trunc(x / two_pi) * two_pi);
    case PTF_SIN: return std::sin(x - std::trunc(x / two_pi) * two_pi);
    case PTF_TAN: return std::tan(x - std::trunc(x / M_PI) * M_PI);
    case PTF_EXP:
      // Under ps the growth is linear above 14, with the derivative matching that slope; otherwise
      // the value is capped at 1e99.
      if (newcompat.ps) return x > 14 ? (x - 14 + 1) * 1202604.284 : std::exp(x);
      return x > 227.9559242 ? 1e99 : std::exp(x);
    // A negative argument returns HUGE_VAL, which eval_node reports; zero returns the finite -1e99
    // and passes.
    case PTF_LN: return x < 0 ? HUGE_VAL : (x == 0 ? -1e99 : std::log(x));
    case PTF_LOG10: return x < 0 ? HUGE_VAL : (x == 0 ? -1e99 : std::log10(x));
    case PTF_SQRT: return x < 0 ? HUGE_VAL : std::sqrt(x);
    case PTF_SGN: return x > 0 ? 1 : (x < 0 ? -1 : 0);
    // The unit step is 0.5 at exactly 0; u2 ramps from 0 to 1 over [0, 1], and NaN gives 1.
    case PTF_USTEP: return x < 0 ? 0 : (x > 0 ? 1 : 0.5);
    case PTF_USTEP2: return x <= 0 ? 0 : (x > 1 || std::isnan(x) ? 1 : x);
    case PTF_URAMP: return x < 0 ? 0 : x;
    case PTF_UMINUS: return -x;
    case PTF_EQ0: return x == 0 ? 1 : 0;
    case PTF_NE0: return x != 0 ? 1 : 0;
    case PTF_GT0: return x > 0 ? 1 : 0;
    case PTF_LT0: return x < 0 ? 1 : 0;
    case PTF_GE0: return x >= 0 ? 1 : 0;
    case PTF_LE0: return x <= 0 ? 1 : 0;
    case PTF_CEIL: return std::ceil(x);
    case PTF_FLOOR: return std::floor(x);
    // nearbyint follows the current rounding mode, so under the default mode 2.5 gives 2.
    case PTF_NINT: return std::nearbyint(x);
    case PTF_PWL: {
      auto* t = static_cast<pt_pwl_table*>(data);
      int lo, hi;
      pwl_segment(t, x, &lo, &hi);
      const double* v = t->v.data();
      // Linear interpolation, or extrapolation, on the segment: points (0,0) and (1,10) give 5 at
      // x = 0.5 and 20 at x = 2.
      return v[2 * lo + 1] + (x - v[2 * lo]) * (v[2 * hi + 1] - v[2 * lo + 1]) / (v[2 * hi] - v[2 * lo]);
    }
    case PTF_PWL_DERIVATIVE: {
      auto* t = static_cast<pt_pwl_table*>(data);
      int lo, hi;
      pwl_segment(t, x, &lo, &hi);
      const double* v = t->v.data();
      return (v[2 * hi + 1] - v[2 * lo + 1]) / (v[2 * hi] - v[2 * lo]);
    }
    case PTF_DDT: return ddt_value(x, static_cast<pt_ddt_state*>(data));
    default: return 0;
  }
}

namespace {

// Derivative builders route through PTmkBinary and PTmkFunc so results fold as built: d(3*x)/dx
// becomes add(mul(0, x), mul(3, 1)), then add(0, 3), then 3.
PTnode* k(double v) { return PTmkConst(v); }
PTnode* add(PTnode* a, PTnode* b) { return PTmkBinary(PTN_ADD, a, b); }
PTnode* sub(PTnode* a, PTnode* b) { return PTmkBinary(PTN_SUB, a, b); }
PTnode* mul(PTnode* a, PTnode* b) { return PTmkBinary(PTN_MUL, a, b); }
PTnode* dv(PTnode* a, PTnode* b) { return PTmkBinary(PTN_DIV, a, b); }
PTnode* pw(PTnode* a, PTnode* b) { return PTmkBinary(PTN_POW, a, b); }
PTnode* fn(int n, PTnode* a) { return PTmkFunc(n, a); }
PTnode* fn2(int n, PTnode* a, PTnode* b) { return PTmkFunc(n, PTmkBinary(PTN_LIST, a, b)); }
PTnode* cond(PTnode* c, PTnode* a, PTnode* b) { return PTmkBinary(PTN_COND, c, PTmkBinary(PTN_LIST, a, b)); }

// Builds a pwl_derivative node sharing the point table of a pwl node.
PTnode* pwl_derivative_of(PTnode* pwl_node) {
  PTnode* a = pwl_node->left;
  // A constant argument folds to the slope of its segment.
  if (a->type == PTN_CONST) return k(pt_apply_function(PTF_PWL_DERIVATIVE, a->constant, pwl_node->data));
  PTnode* n = new PTnode;
  n->type = PTN_FUNC;
  n->func_number = PTF_PWL_DERIVATIVE;
  n->name = "pwl_derivative";
  n->left = a;
  a->use_count++;
  // The table is borrowed, not copied; free_tree deletes it only with the pwl node.
  n->data = pwl_node->data;
  return n;
}

}  // namespace

// Returns an unattached tree, or null when no rule applies; null then propagates through every
// builder above it. Subtrees of P are reused and gain references rather than being copied.
PTnode* PTderive(PTnode* p, int i) {
  if (!p) return nullptr;
  switch (p->type) {
    case PTN_CONST: case PTN_TIME: case PTN_TEMP: case PTN_FREQ: return k(0);
    case PTN_VAR: return k(p->var_index == i ? 1 : 0);
    case PTN_ADD: return add(PTderive(p->left, i), PTderive(p->right, i));
    case PTN_SUB: return sub(PTderive(p->left, i), PTderive(p->right, i));
    case PTN_MUL: return add(mul(PTderive(p->left, i), p->right), mul(p->left, PTderive(p->right, i)));
    case PTN_DIV:
      // Quotient rule, with the denominator squared through the power node.
      return dv(sub(mul(PTderive(p->left, i), p->right), mul(p->left, PTderive(p->right, i))), pw(p->right, k(2)));
    case PTN_POW: {
      PTnode* a = p->left;
      PTnode* b = p->right;
      // Constant exponent: c * a^(c-1) * a', where the power function follows the compatibility
      // flags; x^3 gives 3*pwr(x, 2).
      if (b->type == PTN_CONST) {
        int f = (newcompat.hs || newcompat.lt) ? PTF_POW : PTF_PWR;
        return mul(mul(k(b->constant), fn2(f, a, k(b->constant - 1))), PTderive(a, i));
      }
      // Constant base: a^b * b' * ln|a|.
      if (a->type == PTN_CONST) return mul(pw(a, b), mul(PTderive(b, i), fn(PTF_LN, fn(PTF_ABS, a))));
      return mul(pw(a, b), add(mul(b, dv(PTderive(a, i), a)), mul(PTderive(b, i), fn(PTF_LN, fn(PTF_ABS, a)))));
    }
    // The condition is reused as is; only the branches are differentiated.
    case PTN_COND: return cond(p->left, PTderive(p->right->left, i), PTderive(p->right->right, i));
    case PTN_FUNC: break;
    default:
      std::fprintf(stderr, "Error: bad node type %d\n", p->type);
      return nullptr;
  }
  PTnode* a = p->left;
  int f = p->func_number;
  if (f >= PTF_POW && f <= PTF_MAX) {
    if (!a || a->type != PTN_LIST) return nullptr;
    PTnode* x = a->left;
    PTnode* y = a->right;
    switch (f) {
      case PTF_POW:
        if (y->type == PTN_CONST) return mul(mul(k(y->constant), fn2(PTF_PWR, x, k(y->constant - 1))), PTderive(x, i));
        if (x->type == PTN_CONST) return mul(fn2(PTF_POW, x, y), mul(PTderive(y, i), fn(PTF_LN, fn(PTF_ABS, x))));
        return mul(fn2(PTF_POW, x, y), add(mul(y, dv(PTderive(x, i), x)), mul(PTderive(y, i), fn(PTF_LN, fn(PTF_ABS, x)))));
      case PTF_PWR:
        if (y->type == PTN_CONST) return mul(mul(k(y->constant), fn2(PTF_POW, x, k(y->constant - 1))), PTderive(x, i));
        return mul(fn2(PTF_PWR, x, y), add(mul(y, dv(PTderive(x, i), x)), mul(PTderive(y, i), fn(PTF_LN, fn(PTF_ABS, x)))));
      // Ties go to the y branch for both min and max.
      case PTF_MIN: return cond(fn(PTF_LT0, sub(x, y)), PTderive(x, i), PTderive(y, i));
      default: return cond(fn(PTF_GT0, sub(x, y)), PTderive(x, i), PTderive(y, i));
    }
  }
  // A one-argument function given a list has no derivative.
  if (a && a->type == PTN_LIST) return nullptr;
  PTnode* d;
  switch (f) {
    case PTF_ACOS: d = dv(k(-1), fn(PTF_SQRT, sub(k(1), pw(a, k(2))))); break;
    case PTF_ACOSH: d = dv(k(1), fn(PTF_SQRT, sub(pw(a, k(2)), k(1)))); break;
    case PTF_ASIN: d = dv(k(1), fn(PTF_SQRT, sub(k(1), pw(a, k(2))))); break;
    case PTF_ASINH: d = dv(k(1), fn(PTF_SQRT, add(pw(a, k(2)), k(1)))); break;
    case PTF_ATAN: d = dv(k(1), add(pw(a, k(2)), k(1))); break;
    case PTF_ATANH: d = dv(k(1), sub(k(1), pw(a, k(2)))); break;
    case PTF_COS: d = fn(PTF_UMINUS, fn(PTF_SIN, a)); break;
    case PTF_COSH: d = fn(PTF_SINH, a); break;
    case PTF_EXP:
      // Under ps, above 14 the derivative is the constant slope of the linear branch.
      d = newcompat.ps ? cond(fn(PTF_GT0, sub(a, k(14))), k(1202604.284), fn(PTF_EXP, a)) : fn(PTF_EXP, a);
      break;
    case PTF_LN: d = dv(k(1), a); break;
    case PTF_LOG10: d = dv(k(0.4342944819032518), a); break;
    case PTF_SIN: d = fn(PTF_COS, a); break;
    case PTF_SINH: d = fn(PTF_COSH, a); break;
    case PTF_SQRT: d = dv(k(1), mul(k(2), fn(PTF_SQRT, a))); break;
    case PTF_TAN: d = add(k(1), pw(fn(PTF_TAN, a), k(2))); break;
    case PTF_TANH: d = sub(k(1), pw(fn(PTF_TANH, a), k(2))); break;
    case PTF_UMINUS: d = k(-1); break;
    case PTF_ABS: d = fn(PTF_SGN, a); break;
    case PTF_URAMP: d = fn(PTF_USTEP, a); break;
    case PTF_USTEP2: d = sub(fn(PTF_USTEP, a), fn(PTF_USTEP, sub(a, k(1)))); break;
    case PTF_PWL: d = pwl_derivative_of(p); break;
    // Piecewise-constant functions, and ddt, differentiate to 0.
    case PTF_SGN: case PTF_USTEP: case PTF_PWL_DERIVATIVE: case PTF_EQ0: case PTF_NE0: case PTF_GT0:
    case PTF_LT0: case PTF_GE0: case PTF_LE0: case PTF_CEIL: case PTF_FLOOR: case PTF_NINT: case PTF_DDT:
      d = k(0);
      break;
    default:
      std::fprintf(stderr, "Internal Error: bad function # %d\n", f);
      return nullptr;
  }
  // Chain rule: when a' folds to 0, the whole result folds to 0.
  return mul(d, PTderive(a, i));
}
