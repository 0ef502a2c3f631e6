// The numeric evaluator of parameter expressions: one left-to-right scan with an accumulator
// per precedence level, recursion for parentheses and function arguments.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compat.h"
#include "numparam.h"
#include "rng.h"

namespace {

// function_number returns the index in this list plus one, so apply_function's case numbers follow
// its order: "sqr" is 1 and "nint" is 35. A result of 0 means the word is not a function.
constexpr const char* kFunctions[] = {
    "sqr",   "sqrt",  "sin",   "cos",         "exp",    "ln",   "arctan", "abs",  "pow",
    "pwr",   "max",   "min",   "int",         "log",    "log10", "sinh",  "cosh", "tanh",
    "ternary_fcn", "agauss", "sgn", "gauss",  "unif",   "aunif", "limit", "ceil", "floor",
    "asin",  "acos",  "atan",  "asinh",       "acosh",  "atanh", "tan",   "nint"};
constexpr int kFunctionCount = (int)(sizeof kFunctions / sizeof kFunctions[0]);

int function_number(const std::string& w) {
  for (int i = 0; i < kFunctionCount; ++i)
    if (w == kFunctions[i]) return i + 1;
  return 0;
}

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double y) { return y < 0 ? -std::floor(-y + 0.5) : std::floor(y + 0.5); }

// Backs the '^' and "**" operators, with three behaviours chosen by the newcompat flags. With hs,
// a negative base uses the rounded exponent, so (-2)^2.6 gives -8, and a zero base gives 0. With
// lt, a negative base needs an exponent within 10 ulps of a whole number, or the result is 0.
// Otherwise the base's absolute value is used, so (-2)^3 gives 8.
double power(double x, double y) {
  if (newcompat.hs) {
    if (x < 0) return std::pow(x, round_half_away(y));
    if (x == 0) return 0;
    return std::pow(x, y);
  }
  if (newcompat.lt) {
    if (x >= 0) return std::pow(x, y);
    if (almost_equal_ulps(std::nearbyint(y), y, 10)) return std::pow(x, round_half_away(y));
    return 0;
  }
  return std::pow(std::fabs(x), y);
}

// a is the first argument, b the middle one (only with three arguments) and u the last;
// one-argument functions use u. For example, max(3,7) gives 7, and ternary_fcn(c,x,y) gives x when
// c is nonzero and y otherwise. "pow" uses std::pow directly, unlike '^'. "log", like "ln", is the
// natural logarithm.
double apply_function(int f, double a, double b, double u) {
  switch (f) {
    case 1: return u * u;
    case 2: return std::sqrt(u);
    case 3: return std::sin(u);
    case 4: return std::cos(u);
    case 5: return std::exp(u);
    case 6: return std::log(u);
    case 7: return std::atan(u);
    case 8: return std::fabs(u);
    case 9: return std::pow(a, u);
    case 10: return std::pow(std::fabs(a), u);
    case 11: return u > a ? u : a;
    case 12: return u < a ? u : a;
    case 13: return std::trunc(u);
    case 14: return std::log(u);
    case 15: return std::log10(u);
    case 16: return std::sinh(u);
    case 17: return std::cosh(u);
    case 18: return std::tanh(u);
    case 19: return a != 0 ? b : u;
    // Returns a unchanged when b or u is not positive. Otherwise it adds a Gaussian draw scaled by
    // b/u, and case 22 scales by b*a/u.
    case 20: return (b <= 0 || u <= 0) ? a : a + rand_gauss() * (b / u);
    case 21: return u > 0 ? 1 : (u == 0 ? 0 : -1);
    case 22: return (b <= 0 || u <= 0) ? a : a + rand_gauss() * (b * a / u);
    case 23: return a + u * a * rand_uniform_signed();
    case 24: return a + rand_uniform_signed() * u;
    case 25: return rand_uniform_signed() > 0 ? a + u : a - u;
    case 26: return std::ceil(u);
    case 27: return std::floor(u);
    case 28: return std::asin(u);
    case 29: return std::acos(u);
    case 30: return std::atan(u);
    case 31: return std::asinh(u);
    case 32: return std::acosh(u);
    case 33: return std::atanh(u);
    case 34: return std::tan(u);
    case 35: return std::nearbyint(u);
    default: return u;
  }
}

// A smaller level binds tighter, and 0 means the character is not an operator. reduce folds every
// level up to the new operator's level first, so equal levels evaluate left to right: 8-3-2 gives
// 3, and 2^3^2 gives 64.
int level_of(char op) {
  switch (op) {
    case '^': return 2;
    case '*': case '/': case '%': case '\\': return 3;
    case '+': case '-': return 4;
    case '=': case '<': case '>': case '#': case 'L': case 'G': return 5;
    case 'A': return 6;
    case 'O': return 7;
    case ':': return 8;
    case '?': return 9;
    default: return 0;
  }
}

// Reads one operator at S; returns its code and the characters taken, 0 for none.
char read_operator(const char* s, const char* e, int* taken) {
  // Two-character operators are checked first. "!=" and "<>" become '#', "<=" becomes 'L', ">="
  // becomes 'G', "**" becomes '^', "&&" becomes 'A' and "||" becomes 'O'. A single '&' or '|' is
  // not an operator.
  char c = *s, n = s + 1 < e ? s[1] : '\0';
  *taken = 2;
  if (c == '!' && n == '=') return '#';
  if (c == '<' && n == '>') return '#';
  if (c == '<' && n == '=') return 'L';
  if (c == '>' && n == '=') return 'G';
  if (c == '*' && n == '*') return '^';
  if (c == '=' && n == '=') return '=';
  if (c == '&' && n == '&') return 'A';
  if (c == '|' && n == '|') return 'O';
  *taken = 1;
  // strchr also matches the string's terminator, so the check on c keeps a NUL from counting as an
  // operator.
  if (std::strchr("^*/%\\+-=<>:?!", c) && c) return c;
  return 0;
}

}  // namespace

// x is the left operand held at a level, and y is the right one. ' ' means no operator is pending,
// so y passes through. '%' keeps the sign of x, so 7%-3 gives 1. '\' is the whole part of |x/y|,
// so -7\2 gives 3. Comparisons and logic give 1 or 0.
double nupa_apply_operator(char op, double x, double y) {
  switch (op) {
    case ' ': return y;
    case '^': return power(x, y);
    case '*': return x * y;
    case '/': return x / y;
    case '%': return x - std::trunc(x / y) * y;
    case '\\': return std::trunc(std::fabs(x / y));
    case '+': return x + y;
    case '-': return x - y;
    case '=': return x == y ? 1 : 0;
    case '<': return x < y ? 1 : 0;
    case '>': return x > y ? 1 : 0;
    case '#': return x != y ? 1 : 0;
    case 'L': return x <= y ? 1 : 0;
    case 'G': return x >= y ? 1 : 0;
    case 'A': return (x != 0 && y != 0) ? 1 : 0;
    case 'O': return (x != 0 || y != 0) ? 1 : 0;
    default: return x;
  }
}

namespace {

// acc[0] holds the latest operand, and acc[k] with oper[k] hold the left operand and pending
// operator at level k. top is the highest level used, where the final result ends up. For "2*3+4",
// '+' folds 2*3 into acc[4] as 6, and the end adds 4 to give 10.
struct formula_state {
  double acc[10] = {0};
  char oper[10] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  int top = 0;
};

// Reduces levels 1 .. L and stores OP at level L (op 0: the end of the text).
void reduce(formula_state& st, int l, char op) {
  // Carries the operand upward level by level, applying each pending operator to the value coming
  // from below and clearing the slot.
  int k = 1;
  while (k <= l) {
    // A ':' at level k under a '?' picks the branch of a conditional. A nonzero or NaN condition
    // keeps the value before the ':' (acc[k]); otherwise it keeps the value after it (acc[k-1]).
    // The pair is then consumed, and once a branch has been picked the stored operator becomes
    // 'x'.
    if (k < l && st.oper[k] == ':' && (st.oper[k + 1] == '?' || st.oper[k + 1] == 'x')) {
      if (st.oper[k + 1] == 'x') {
        op = 'x';
      } else if (st.acc[k + 1] != 0 || std::isnan(st.acc[k + 1])) {
        st.acc[k + 1] = st.acc[k];
        op = 'x';
      } else {
        st.acc[k + 1] = st.acc[k - 1];
      }
      st.acc[k - 1] = 0;
      st.acc[k] = 0;
      st.oper[k] = ' ';
      st.oper[k + 1] = ' ';
      k += 2;
      continue;
    }
    st.acc[k] = nupa_apply_operator(st.oper[k], st.acc[k], st.acc[k - 1]);
    st.oper[k] = ' ';
    st.acc[k - 1] = 0;
    ++k;
  }
  if (op) st.oper[l] = op;
  if (st.top < l) st.top = l;
}

}  // namespace

namespace {

// Deepest nesting of parentheses and function arguments evaluated: every level is one more
// recursive call, and deeper text would overflow the stack.
constexpr int kMaxFormulaNesting = 1000;
// Set when the limit was hit: the enclosing levels then end without a message of their own.
bool g_too_deep = false;

// Evaluates the text from s up to e, without trailing blanks. Any error prints its message, sets
// *err and returns 1.0. *err is only ever set, never cleared, so the argument errors in one call
// build up through sub_err.
double formula_at(nupa_dictionary* d, const char* s, const char* e, bool* err, int nesting) {
  while (e > s && (unsigned char)e[-1] <= ' ') --e;
  auto whole = [&] { return std::string(s, e); };
  if (s >= e) {
    nupa_message(d, " Expression err: %s\n", whole().c_str());
    *err = true;
    return 1.0;
  }
  if (nesting > kMaxFormulaNesting) {
    nupa_message(d, " Expression nested deeper than %d levels\n", kMaxFormulaNesting);
    g_too_deep = true;
    *err = true;
    return 1.0;
  }
  formula_state st;
  // state is 0 at the start or after a function name, 1 after an operand, 2 after a binary
  // operator and 3 after a '!'. A leading '-' in state 0 is an ordinary minus against the zero in
  // acc[0], so "-3" gives -3.
  int state = 0, operands = 0, pending_fn = 0;
  long nots = 0;  // pending '!' operators: only their count matters, so any run fits
  bool negate = false, error = false, ended = false;
  const char* p = s;

  // An operand that follows another operand is an error. Each pending '!' maps zero to 1 and
  // anything else to 0, so "!!5" gives 1.
  auto take_operand = [&](double v) {
    if (state == 1) {
      nupa_message(d, " Misplaced operator\n");
      error = true;
      return;
    }
    ++operands;
    for (; nots > 0; --nots) v = (v == 0) ? 1.0 : 0.0;  // NaN gives 0 as well
    st.acc[0] = v;
    state = 1;
  };

  while (!error && p < e) {
    char c = *p;
    if (c == '(') {
      // Finds the matching ')' and the commas at depth 1. The text before the first comma becomes
      // a, everything between the first and last comma becomes b, and the part after the last
      // comma becomes u. Without a function, "(1,2)" yields 2.
      int depth = 1;
      const char* q = p + 1;
      const char* first_comma = nullptr;
      const char* last_comma = nullptr;
      for (; q < e; ++q) {
        if (*q == '(') ++depth;
        else if (*q == ')') {
          if (--depth == 0) break;
        } else if (*q == ',' && depth == 1) {
          if (!first_comma) first_comma = q;
          last_comma = q;
        }
      }
      if (q >= e) {
        nupa_message(d, "Closing \")\" not found.\n");
        error = true;
        break;
      }
      double a = 1.0, b = 0.0, u = 0.0;
      bool sub_err = false;
      if (first_comma) {
        a = formula_at(d, p + 1, first_comma, &sub_err, nesting + 1);
        if (last_comma != first_comma) b = formula_at(d, first_comma + 1, last_comma, &sub_err, nesting + 1);
        u = formula_at(d, last_comma + 1, q, &sub_err, nesting + 1);
      } else {
        u = formula_at(d, p + 1, q, &sub_err, nesting + 1);
      }
      if (sub_err && g_too_deep) {
        *err = true;
        return 1.0;
      }
      if (sub_err) error = true;
      double v = pending_fn ? apply_function(pending_fn, a, b, u) : u;
      pending_fn = 0;
      p = q + 1;
      if (!error) take_operand(v);
      continue;
    }
    // After a function name, only blanks may come before the '('.
    if (pending_fn) {
      if ((unsigned char)c <= ' ') {
        ++p;
        continue;
      }
      break;  // a function name not followed by '(' ends the scan as an error
    }
    if (nupa_is_letter(c)) {
      const char* q = p;
      while (q < e && (nupa_is_ident(*q) || *q == '.')) ++q;
      std::string word(p, q);
      p = q;
      int fn = function_number(word);
      if (fn) {
        if (state == 1) {
          nupa_message(d, " Misplaced operator\n");
          error = true;
          break;
        }
        pending_fn = fn;
        state = 0;
        continue;
      }
      const nupa_entry* en = nupa_find(d, word);
      double v = 0.0;
      if (en && en->kind == nupa_type::REAL) {
        v = en->value;
      } else {
        nupa_message(d, "Undefined parameter [%s]\n", word.c_str());
        error = true;
      }
      if (!error) take_operand(v);
      continue;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      // The text is copied because s..e is not NUL-terminated, and strtod needs a terminated
      // string.
      std::string rest(p, e);
      double v = 0;
      const char* rs = rest.c_str();
      char* endp = nullptr;
      if (rs[0] == '0' && (rs[1] == 'x' || rs[1] == 'X')) {
        v = 0;
        endp = const_cast<char*>(rs) + 1;
      } else {
        v = std::strtod(rs, &endp);
      }
      if (endp == rs) {
        nupa_message(d, "Number format error: \"%s\"\n", rs);
        error = true;
        break;
      }
      const char* q = p + (endp - rs);
      double scale = 1.0;
      // The first letter after the number is a scale suffix, in either case. "meg" means 1e6,
      // while a lone 'm' means 1e-3. The rest of the letters are then skipped, so "10pF" gives
      // 1e-11.
      if (q < e) {
        char u = (char)std::toupper((unsigned char)*q);
        switch (u) {
          case 'A': scale = 1e-18; break;
          case 'F': scale = 1e-15; break;
          case 'P': scale = 1e-12; break;
          case 'N': scale = 1e-9; break;
          case 'U': scale = 1e-6; break;
          case 'M':
            scale = (e - q >= 3 && std::toupper((unsigned char)q[1]) == 'E' && std::toupper((unsigned char)q[2]) == 'G')
                        ? 1e6
                        : 1e-3;
            break;
          case 'K': scale = 1e3; break;
          case 'G': scale = 1e9; break;
          case 'T': scale = 1e12; break;
          default: break;
        }
      }
      while (q < e && std::isalpha((unsigned char)*q)) ++q;
      p = q;
      v *= scale;
      // negate is used only by a number literal. If it is still set when the scan ends, the
      // formula is rejected.
      if (negate) {
        v = -v;
        negate = false;
      }
      take_operand(v);
      continue;
    }
    if ((unsigned char)c <= ' ') {
      ++p;
      continue;
    }
    int taken = 0;
    char op = read_operator(p, e, &taken);
    if (!op) {
      nupa_message(d, "Syntax error: letter [%c]\n", c);
      error = true;
      break;
    }
    p += taken;
    // A '!' after an operand is misplaced. Otherwise it is counted, and state 3 then accepts only
    // another '!' or an operand.
    if (op == '!') {
      if (state == 1) {
        nupa_message(d, " Misplaced operator\n");
        error = true;
        break;
      }
      ++nots;
      state = 3;
      continue;
    }
    if (state == 3) {
      nupa_message(d, " Misplaced operator\n");
      error = true;
      break;
    }
    // Right after a binary operator, only '-' is accepted, and it is kept as the sign of the next
    // number.
    if (state == 2) {
      if (op == '-') {
        negate = true;
        continue;
      }
      nupa_message(d, " Misplaced operator\n");
      error = true;
      break;
    }
    reduce(st, level_of(op), op);
    state = 2;
  }
  // A normal end needs the text fully read, an operand last and no function name waiting for its
  // '('.
  if (!error && p >= e && state == 1 && !pending_fn) {
    reduce(st, st.top, 0);
    ended = true;
  }
  double result = st.acc[st.top];
  if (ended && operands > 0) {
    if (negate) {
      nupa_message(d, " Problem with formula eval -- wrongly determined negation!\n");
      *err = true;
      return 1.0;
    }
    if (!std::isfinite(result)) {
      // A NaN or infinite parameter would poison every value computed from it.
      nupa_message(d, " Expression result is not a finite number: %s\n", whole().c_str());
      *err = true;
      return 1.0;
    }
    return result;
  }
  nupa_message(d, " Expression err: %s\n", whole().c_str());
  if (negate) nupa_message(d, " Problem with formula eval -- wrongly determined negation!\n");
  *err = true;
  return 1.0;
}

}  // namespace

double Formula(nupa_dictionary* d, const char* s, const char* e, bool* err) {
  // Reset on each top-level call, so an earlier depth overflow does not cut this evaluation short.
  g_too_deep = false;
  return formula_at(d, s, e, err, 0);
}
