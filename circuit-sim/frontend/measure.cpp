// Measurements over the vectors of the current plot: crossings (WHEN, TRIG/TARG), values at a
// position (FIND), window extremes, mean, peak to peak, RMS and integral; the meas command and
// the .meas cards of a circuit after a run.
#include "measure.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "alloc.h"
#include "card.h"
#include "commands.h"
#include "debug.h"
#include "dvec.h"
#include "ftstate.h"
#include "inp_number.h"
#include "numparam.h"
#include "simctl.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// Marks an AT or VAL that was not given. Tests compare with exact equality, so a user value equal
// to this one also reads as not given.
constexpr double kNotGiven = 1e99;
// NaN means no result. Each measurement starts from it, and callers test for it with isnan to
// report "out of interval".
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The codes function_type returns. ERR1 to ERR3 take 13 to 15 without names. MIN_AT and MAX_AT
// reuse the MIN and MAX scans but report the position instead of the value.
enum { AT_NONE = 0, AT_DELAY = 1, AT_FIND = 3, AT_WHEN = 4, AT_AVG = 5, AT_MIN = 6, AT_MAX = 7, AT_RMS = 8, AT_PP = 9,
       AT_INTEG = 10, AT_DERIV = 11, AT_ERR = 12, AT_MIN_AT = 16, AT_MAX_AT = 17 };

// One parsed side of a measurement (TRIG, TARG, WHEN, FIND or a window) together with its result.
// For rise, fall and cross, -1 means not given, -2 means LAST and a positive number is the count
// wanted. Outside dc, a `to` of 0 means the window has no upper end.
struct meas_request {
  std::string vector, vector2;
  std::string analysis;
  char vectype = 0, vectype2 = 0;
  int rise = -1, fall = -1, cross = -1;
  double val = 0, td = 0, from = 0, to = 0, at = kNotGiven;
  double measured = kNaN, measured_at = kNaN;
};

// Removes a single pair of double quotes, and only when both ends carry one. A lone '"' is left as
// it is.
std::string unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

bool eq_nocase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Unquotes the word, then looks it up without regard to case. Unknown words give 0. DELAY, TRIG
// and TARG all map to AT_DELAY, so any of them starts a delay measurement.
int function_type(const std::string& word) {
  std::string w = unquote(word);
  static const struct {
    const char* key;
    int code;
  } table[] = {{"DELAY", AT_DELAY}, {"TRIG", AT_DELAY}, {"TARG", AT_DELAY}, {"FIND", AT_FIND}, {"WHEN", AT_WHEN},
               {"AVG", AT_AVG},     {"MIN", AT_MIN},    {"MAX", AT_MAX},    {"RMS", AT_RMS},   {"PP", AT_PP},
               {"INTEG", AT_INTEG}, {"DERIV", AT_DERIV}, {"ERR", AT_ERR},   {"ERR1", 13},      {"ERR2", 14},
               {"ERR3", 15},        {"MIN_AT", AT_MIN_AT}, {"MAX_AT", AT_MAX_AT}};
  for (const auto& e : table)
    if (eq_nocase(w, e.key)) return e.code;
  return 0;
}

// Digits after the point in the %.*e reports, taken from the environment and 5 by default. atoi
// turns a value that is not a number into 0.
int precision() {
  const char* e = getenv("CORVANE_MEAS_PRECISION");
  return e && *e ? atoi(e) : 5;
}

// sp is handled like ac: complex data on a frequency scale.
bool is_ac(const std::string& an) { return eq_nocase(an, "ac") || eq_nocase(an, "sp"); }
bool is_dc(const std::string& an) { return eq_nocase(an, "dc"); }

// True only for a non-empty string made of digits alone, so a bare number is never accepted as a
// vector name.
bool plain_integer(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!isdigit((unsigned char)c)) return false;
  return true;
}

// Only in ac and sp. "vdb(out)" becomes name "v(out)" with type 'd': lp is 3 and n[1] is 'd'.
// "v(out)" is left unchanged because n[1] is '(', so the type stays 0 and value_at later reads the
// real part.
void split_vectype(const std::string& an, std::string* name, char* type) {
  if (!is_ac(an)) return;
  const std::string& n = *name;
  size_t lp = n.find('(');
  if (n.size() > 2 && (n[0] == 'v' || n[0] == 'V') && lp != std::string::npos && n[1] != '(') {
    *type = n[1];
    *name = "v" + n.substr(lp);
  }
}

// An empty name gives null without a lookup. Otherwise the plot is searched by name first, and
// vec_find_vi is tried second.
dvec* find_vec(const std::string& name) {
  if (name.empty()) return nullptr;
  dvec* v = vec_find_in_plot(name.c_str(), plot_cur);
  if (!v) v = vec_find_vi(name.c_str(), plot_cur);
  return v;
}

// The letter picks the part of the complex value. For re=3, im=4: 'm' gives 5, 'd' gives
// 20*log10(5) ≈ 13.98, 'i' gives 4, and any other letter, including 0, gives 3.
double complex_value(char letter, double re, double im) {
  switch (letter) {
    case 'd':
    case 'D':
      return 20.0 * std::log10(std::hypot(re, im));
    case 'i':
    case 'I':
      return im;
    case 'm':
    case 'M':
      return std::hypot(re, im);
    case 'p':
    case 'P': {
      char units[32] = "";
      // The phase is in radians, scaled to degrees only when the units variable reads "degree".
      bool degrees = cp_getvar("units", CP_STRING, units, sizeof units) && strcasecmp(units, "degree") == 0;
      return std::atan2(im, re) * (degrees ? 57.29577951308232 : 1.0);
    }
    default:
      return re;
  }
}

// Real vectors ignore the letter. Complex vectors outside ac and sp give their real part.
double value_at(const dvec* v, int i, char letter, const std::string& an) {
  if (isreal(v)) return v->v_realdata[i];
  if (is_ac(an)) return complex_value(letter, v->v_compdata[i].re, v->v_compdata[i].im);
  return v->v_compdata[i].re;
}

double scale_at(const dvec* s, int i) { return isreal(s) ? s->v_realdata[i] : s->v_compdata[i].re; }

// The scale the window kinds use, by analysis.
dvec* window_scale(const std::string& an) {
  // ac and sp always measure windows over frequency, and tran falls through to time.
  if (is_ac(an)) return find_vec("frequency");
  if (is_dc(an)) {
    // The first sweep vector found wins, in this order.
    for (const char* n : {"v-sweep", "i-sweep", "temp-sweep", "res-sweep"})
      if (dvec* s = find_vec(n)) return s;
    return nullptr;
  }
  return find_vec("time");
}

// Clears every field except the analysis. With `when` set, VAL starts as not given. In dc, the
// window opens to ±1e99 so sweeps that run downward or through negative values stay inside. Other
// analyses keep from=0 and to=0, which means from the start with no upper end.
void reset(meas_request* r, bool when) {
  std::string an = r->analysis;
  *r = meas_request{};
  r->analysis = an;
  if (when) r->val = kNotGiven;
  if (is_dc(an)) {
    r->from = -1e99;
    r->to = 1e99;
  }
}

// Parses with inp_parse_number and fails only when that reports an error. *out is untouched on
// failure.
bool read_value(const std::string& text, double* out) {
  const char* p = text.c_str();
  int err = 0;
  double v = inp_parse_number(&p, &err, 0);
  if (err) return false;
  *out = v;
  return true;
}

// Parameters from words[first, stop).
int parse_params(meas_request* r, const std::vector<std::string>& w, size_t first, size_t stop, std::string* err) {
  // Each word in [first, stop) must be NAME=VALUE or a bare LAST. A bare LAST sets CROSS=LAST.
  if (first >= stop) {
    *err = "bad syntax of\n";
    return 1;
  }
  for (size_t i = first; i < stop; i++) {
    const std::string& word = w[i];
    size_t eq = word.find('=');
    // The second test also rejects words made of '=' alone.
    if (eq == std::string::npos || word.find_first_not_of('=') == std::string::npos) {
      if (eq == std::string::npos && eq_nocase(word, "LAST")) {
        r->cross = -2;
        r->rise = r->fall = -1;
        continue;
      }
      *err = "bad syntax. equal sign missing ?\n";
      return 1;
    }
    std::string name = word.substr(0, eq), value = word.substr(eq + 1);
    double v = 0;
    // A value of LAST turns into -2, the LAST mark for RISE, FALL and CROSS.
    if (eq_nocase(value, "LAST"))
      v = -2;
    else if (!read_value(value, &v)) {
      *err = "bad syntax, cannot evaluate right hand side of " + name + "=" + value + "\n";
      return 1;
    }
    if (eq_nocase(name, "RISE")) {
      // Counts are rounded to the nearest integer (2.6 gives 3). Each of RISE, FALL and CROSS
      // clears the other two, so the last one given wins.
      r->rise = (int)std::floor(v + 0.5);
      r->fall = r->cross = -1;
    } else if (eq_nocase(name, "FALL")) {
      r->fall = (int)std::floor(v + 0.5);
      r->rise = r->cross = -1;
    } else if (eq_nocase(name, "CROSS")) {
      r->cross = (int)std::floor(v + 0.5);
      r->rise = r->fall = -1;
    } else if (eq_nocase(name, "VAL")) {
      r->val = v;
    } else if (eq_nocase(name, "TD")) {
      r->td = v;
    } else if (eq_nocase(name, "FROM")) {
      r->from = v;
    } else if (eq_nocase(name, "TO")) {
      r->to = v;
    } else if (eq_nocase(name, "AT")) {
      r->at = v;
    } else {
      *err = "no such parameter as '" + name + "'\n";
      return 1;
    }
  }
  // Runs after the parameters, so a section's vector names are checked once here.
  for (const std::string* n : {&r->vector, &r->vector2})
    if (!n->empty() && (plain_integer(*n) || !find_vec(*n))) {
      *err = "no such vector as '" + *n + "'\n";
      return 1;
    }
  // In dc the window limits are put in rising order, so FROM and TO may be given either way round.
  if (is_dc(r->analysis) && r->from > r->to) std::swap(r->from, r->to);
  return 0;
}

int parse_vector_section(meas_request* r, const std::vector<std::string>& w, size_t first, size_t stop,
                         const char* section, std::string* err) {
  // Clears the request first. The same request can therefore be filled by another section without
  // keeping old values.
  reset(r, false);
  if (first >= stop) {
    *err = std::string("bad syntax of '") + section + "'\n";
    return 1;
  }
  // A first word beginning with "at" (any case) is taken as a parameter. Any other first word is
  // the vector.
  if (strncasecmp(w[first].c_str(), "at", 2) != 0) {
    r->vector = unquote(w[first]);
    split_vectype(r->analysis, &r->vector, &r->vectype);
    first++;
    // A vector with no parameters returns at once with every count at -1 and AT not given. The
    // caller then reports that at, rise, fall or cross is missing.
    if (first >= stop) {
      if (!find_vec(r->vector) || plain_integer(r->vector)) {
        *err = "no such vector as '" + r->vector + "'\n";
        return 1;
      }
      return 0;
    }
  }
  return parse_params(r, w, first, stop, err);
}

int parse_when(meas_request* r, const std::vector<std::string>& w, size_t first, std::string* err) {
  // Clears the request and sets VAL to not given.
  reset(r, true);
  if (first >= w.size()) return 0;
  // The word has the form VEC=RHS. The right side is either a second vector, which makes this a
  // crossing of two vectors, or a number for VAL.
  const std::string& word = w[first];
  size_t eq = word.find('=');
  if (eq == std::string::npos || eq + 1 >= word.size()) {
    *err = "bad syntax\n";
    return 1;
  }
  r->vector = word.substr(0, eq);
  split_vectype(r->analysis, &r->vector, &r->vectype);
  std::string rhs = word.substr(eq + 1);
  std::string rhs_name = rhs;
  char t2 = 0;
  split_vectype(r->analysis, &rhs_name, &t2);
  if (!plain_integer(rhs) && find_vec(rhs_name)) {
    r->vector2 = rhs_name;
    r->vectype2 = t2;
  } else {
    // A leading sign is skipped so that "-1" is not taken for an operator.
    size_t s = (rhs[0] == '+' || rhs[0] == '-') ? 1 : 0;
    if (rhs.find_first_of("*/<>?:|&^!%\\", s) != std::string::npos) {
      *err = "Expressions like " + rhs + " are not supported.\n";
      return 1;
    }
    const char* p = rhs.c_str();
    int e = 0;
    double v = inp_parse_number(&p, &e, 0);
    // After the number, only the end of the text or a single trailing letter a, v, f or c is
    // accepted.
    if (e || !(*p == 0 || ((p[0] == 'a' || p[0] == 'v' || p[0] == 'f' || p[0] == 'c') && p[1] == 0))) {
      *err = std::string("Cannot evaluate ") + (e ? rhs.c_str() : p) + " \n";
      return 1;
    }
    r->val = v;
  }
  // When parameters follow, parse_params checks the vectors. Otherwise the check below does it.
  if (first + 1 < w.size()) return parse_params(r, w, first + 1, w.size(), err);
  for (const std::string* n : {&r->vector, &r->vector2})
    if (!n->empty() && (plain_integer(*n) || !find_vec(*n))) {
      *err = "no such vector as '" + *n + "'\n";
      return 1;
    }
  return 0;
}

// Finds where y - z changes sign, with z being VAL or the second vector. The first point inside
// the window is only kept. The second decides the starting side and whether the first interval
// already crossed. Each later change of side counts a rise or fall. The position is interpolated
// linearly in the last interval: with val 0.5, (1, 0) then (2, 1) gives 1.5.
void meas_when(meas_request* r) {
  dvec* v = find_vec(r->vector);
  dvec* v2 = r->vector2.empty() ? nullptr : find_vec(r->vector2);
  if (!v) {
    err_printf("Error: no such vector as %s.\n", r->vector.c_str());
    return;
  }
  if (!r->vector2.empty() && !v2) {
    err_printf("Error: no such vector as %s.\n", r->vector2.c_str());
    return;
  }
  dvec* s = plot_cur ? plot_cur->pl_scale : nullptr;
  if (!s) {
    err_printf("Error: no scale vector.\n");
    return;
  }
  if (s->v_length <= 0) {
    err_printf("Error: scale vector time, frequency or dc has no data.\n");
    return;
  }
  bool dc = is_dc(r->analysis), ac = is_ac(r->analysis);
  int seen = 0;
  int side = 0;  // 0 undetermined, 1 below, 2 not below
  int crosses = 0, rises = 0, falls = 0;
  bool found = false;
  double x0 = 0, y0 = 0, z0 = 0;
  // Only indices present in the scale and in each vector are read.
  int n = std::min(s->v_length, v->v_length);
  if (v2) n = std::min(n, v2->v_length);
  r->measured = kNaN;
  auto position = [&](double x1, double y1, double z1) {
    // For two vectors, this is where the two straight segments meet.
    if (v2) return x0 + (z0 - y0) * (x1 - x0) / ((y1 - y0) - (z1 - z0));
    return x0 + (r->val - y0) * (x1 - x0) / (y1 - y0);
  };
  for (int i = 0; i < n; i++) {
    double x = scale_at(s, i);
    double y = value_at(v, i, r->vectype, r->analysis);
    double z = v2 ? value_at(v2, i, r->vectype2, r->analysis) : r->val;
    if (dc) {
      // In dc, td is reused to hold the first sweep value, so a later point back at that value
      // restarts side detection like a second point.
      if (i == 0) r->td = x;
    } else if (ac) {
      // ac skips negative frequencies. tran skips everything before the TD delay.
      if (x < 0) continue;
    } else if (x < r->td) {
      continue;
    }
    if (!dc) {
      if (x < r->from) continue;
      // Outside dc the scale is taken to rise, so the first point past a nonzero TO ends the scan.
      if (r->to != 0 && x > r->to) break;
    } else if (x < r->from || x > r->to) {
      continue;
    }
    if (seen == 0) {
      seen = 1;
      x0 = x, y0 = y, z0 = z;
      continue;
    }
    if (seen == 1 || (dc && x == r->td)) {
      seen = 2;
      bool below = y < z;
      side = below ? 1 : 2;
      bool other = below ? y0 >= z0 : y0 < z0;
      if (other) {
        crosses = 1;
        if (below)
          falls = 1;
        else
          rises = 1;
      } else {
        crosses = 0;
      }
      x0 = x, y0 = y, z0 = z;
      continue;
    }
    bool crossed = false, takes_part = false;
    if (side == 1 && y >= z) {
      crosses++;
      rises++;
      side = 2;
      crossed = true;
      // When a LAST is given for the other direction, this crossing does not count toward it. For
      // example, a rising crossing is ignored under FALL=LAST.
      takes_part = r->fall != -2;
    } else if (side == 2 && y <= z) {
      crosses++;
      falls++;
      side = 1;
      crossed = true;
      takes_part = r->rise != -2;
    }
    // The counters start at 0, and -1 and -2 never equal them. Only explicit positive counts can
    // match here.
    if (r->cross == crosses || r->rise == rises || r->fall == falls) {
      r->measured = position(x, y, z);
      return;
    }
    if (crossed && takes_part) {
      // With no count given at all, the first crossing after the second point is the result.
      if (r->rise == -1 && r->fall == -1 && r->cross == -1) {
        r->measured = position(x, y, z);
        return;
      }
      // With LAST, the scan keeps overwriting the result and ends with the last crossing.
      if (r->cross == -2 || r->rise == -2 || r->fall == -2) {
        r->measured = position(x, y, z);
        found = true;
      }
    }
    x0 = x, y0 = y, z0 = z;
  }
  if (!found) r->measured = kNaN;
}

// Interpolates the vector at position p on the first scale segment that contains it. dc also
// accepts falling segments. For x from 1 to 2 and y from 10 to 30, p=1.25 gives 15. A segment of
// zero width gives its left value. When p is outside every segment, the result stays NaN but 0 is
// still returned; 1 means only that the vector or scale is missing.
int meas_find_at(meas_request* r, double p) {
  if (r->vector.empty()) {
    fprintf(stderr, "Error: Syntax error in meas line, missing vector\n");
    return 1;
  }
  dvec* v = find_vec(r->vector);
  if (!v) {
    err_printf("Error: no such vector as %s.\n", r->vector.c_str());
    return 1;
  }
  dvec* s = plot_cur ? plot_cur->pl_scale : nullptr;
  if (!s) {
    err_printf("Error: no such vector time, frequency or dc.\n");
    return 1;
  }
  if (s->v_length <= 0) {
    err_printf("Error: scale vector time, frequency or dc has no data.\n");
    return 1;
  }
  r->measured = kNaN;
  int n = std::min(s->v_length, v->v_length);
  bool dc = is_dc(r->analysis);
  for (int i = 1; i < n; i++) {
    double x0 = scale_at(s, i - 1), x1 = scale_at(s, i);
    double y0 = value_at(v, i - 1, r->vectype, r->analysis), y1 = value_at(v, i, r->vectype, r->analysis);
    if ((x0 <= p && p <= x1) || (dc && x1 <= p && p <= x0)) {
      r->measured = x1 == x0 ? y0 : y0 + (p - x0) * (y1 - y0) / (x1 - x0);
      return 0;
    }
  }
  return 0;
}

// The window kinds take their scale from window_scale by analysis, not from the plot's default
// scale as WHEN and FIND do. The three false returns each print their own message.
bool scale_for_window(meas_request* r, dvec** sv, dvec** vv) {
  if (r->vector.empty()) {
    err_printf("Syntax error in meas line\n");
    return false;
  }
  *vv = find_vec(r->vector);
  if (!*vv) {
    err_printf("Error: no such vector as %s.\n", r->vector.c_str());
    return false;
  }
  *sv = window_scale(r->analysis);
  if (!*sv) {
    err_printf("Error: meas %s ...\n", r->analysis.c_str());
    if (is_ac(r->analysis))
      err_printf(" no such scale vector as frequency.\n");
    else if (is_dc(r->analysis))
      err_printf(" no such scale vector as v-sweep, i-sweep, temp-sweep, or res-sweep.\n");
    else
      err_printf(" no such scale vector as time.\n");
    return false;
  }
  if ((*sv)->v_length <= 0) {
    err_printf("Error: scale vector time, frequency or ?-sweep has no data.\n");
    return false;
  }
  return true;
}

// Minimum (6), maximum (7) or average (5) over the window. A window without points leaves the
// result NaN: there is nothing to measure, so the measurement fails instead of giving 0.
void meas_minmax_avg(meas_request* r, int kind) {
  // Min and max use <= and >=, so among equal values the last point sets measured_at. The average
  // is the trapezoid area over the covered span: (0,0), (1,2), (2,2) gives area 3 over span 2, so
  // 1.5. A window holding a single point has span 0 and gives NaN.
  r->measured = r->measured_at = kNaN;
  dvec *s = nullptr, *v = nullptr;
  if (!scale_for_window(r, &s, &v)) return;
  int n = std::min(s->v_length, v->v_length);
  bool dc = is_dc(r->analysis);
  bool first = true;
  double area = 0, span = 0, x0 = 0, y0 = 0, last_x = kNaN;
  for (int i = 0; i < n; i++) {
    double x = scale_at(s, i);
    last_x = x;
    double y = value_at(v, i, r->vectype, r->analysis);
    if (!dc) {
      if (x < r->from) continue;
      if (r->to != 0 && x > r->to) break;
    } else if (x < r->from || x > r->to) {
      continue;
    }
    if (kind == AT_MIN || kind == AT_MAX) {
      if (first || (kind == AT_MIN ? y <= r->measured : y >= r->measured)) {
        r->measured = y;
        r->measured_at = x;
      }
    } else if (!first) {
      area += (y0 + y) / 2 * (x - x0);
      span += x - x0;
    }
    first = false;
    x0 = x;
    y0 = y;
  }
  if (kind == AT_AVG && !first) {
    r->measured = span != 0 ? area / span : kNaN;
    // The reported end is the last scale value the scan read.
    r->measured_at = last_x;
  }
}

// Relative equality within 100 epsilon of the larger magnitude. Equal values, including both zero,
// pass the first test.
bool almost_equal(double a, double b) {
  if (a == b) return true;
  double d = std::fabs(a - b);
  double scale = std::max(std::fabs(a), std::fabs(b));
  return d <= 100 * std::numeric_limits<double>::epsilon() * scale;
}

// Collects the window's points and places interpolated end points at FROM and TO. For RMS the
// values are squared. The integral uses the 3/8 rule over three equal steps, Simpson's rule over
// two equal steps, and the trapezoid rule otherwise. RMS is sqrt(integral / width): a constant 2
// over 0..4 gives sqrt(16/4) = 2.
void meas_rms_integ(meas_request* r, bool rms) {
  r->measured = r->measured_at = kNaN;
  dvec *s = nullptr, *v = nullptr;
  if (!scale_for_window(r, &s, &v)) return;
  int n = std::min(s->v_length, v->v_length);
  std::vector<double> xs, ys;
  xs.reserve(n);
  ys.reserve(n);
  double start = kNaN, end = kNaN;
  bool closed = false;
  for (int i = 0; i < n; i++) {
    double x = scale_at(s, i);
    double y = value_at(v, i, r->vectype, r->analysis);
    if (x < r->from) continue;
    if (r->to != 0 && x > r->to) {
      // When TO lands on this point, or this is the first point, the point is used as it is.
      // Otherwise a point is interpolated at TO: (1,0) and (2,10) with to=1.5 gives 5.
      if (almost_equal(x, r->to) || i == 0) {
        xs.push_back(x);
        ys.push_back(y);
      } else {
        double px = scale_at(s, i - 1), py = value_at(v, i - 1, r->vectype, r->analysis);
        xs.push_back(r->to);
        ys.push_back(py + (r->to - px) * (y - py) / (x - px));
      }
      end = xs.back();
      closed = true;
      break;
    }
    if (xs.empty()) {
      // A nonzero FROM that falls between samples gets an interpolated start point. FROM=0 starts
      // at the first point inside the window.
      if (r->from != 0 && i > 0 && !almost_equal(x, r->from)) {
        double px = scale_at(s, i - 1), py = value_at(v, i - 1, r->vectype, r->analysis);
        y = py + (r->from - px) * (y - py) / (x - px);
        x = r->from;
      }
      start = x;
      r->measured_at = x;
    }
    xs.push_back(x);
    ys.push_back(y);
  }
  if (xs.empty()) return;
  if (!closed) end = scale_at(s, n - 1);
  if (rms)
    for (double& y : ys) y *= y;
  size_t m = xs.size();
  // w[k] is the step from xs[k] to xs[k+1]. The bounds in the loop keep every rule inside the m
  // collected points.
  std::vector<double> w(m + 1, 0.0);
  for (size_t k = 0; k + 1 < m; k++) w[k] = xs[k + 1] - xs[k];
  double sum = 0;
  size_t k = 0;
  while (m >= 2 && k < m - 1) {
    if (k + 3 <= m - 1 && almost_equal(w[k], w[k + 1]) && almost_equal(w[k], w[k + 2])) {
      // Integral of y=x over 0, 1, 2, 3 with unit steps: 3*(0+3+6+3)/8 = 4.5.
      sum += 3 * w[k] * (ys[k] + 3 * ys[k + 1] + 3 * ys[k + 2] + ys[k + 3]) / 8;
      k += 3;
    } else if (k + 2 <= m - 1 && almost_equal(w[k], w[k + 1])) {
      sum += w[k] * (ys[k] + 4 * ys[k + 1] + ys[k + 2]) / 3;
      k += 2;
    } else {
      sum += w[k] * (ys[k] + ys[k + 1]) / 2;
      k += 1;
    }
  }
  // The window actually covered is written back into from and to for the report.
  r->from = start;
  r->to = end;
  if (rms)
    r->measured = end > start ? std::sqrt(sum / (end - start)) : kNaN;
  else
    r->measured = sum;
}

// quiet silences these messages. measure_after_run sets it for the stop check.
void report_error(bool quiet, const std::string& name, const std::string& kind, const char* label,
                  const std::string& msg) {
  if (quiet) return;
  fprintf(stderr, "\nError: measure  %s  %s(%s) : %s", name.c_str(), kind.c_str(), label, msg.c_str());
}

void emit(std::string* line, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into *line when a line is given, and prints otherwise. If formatting fails, the text is
// empty.
void emit(std::string* line, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* text = nullptr;
  if (vasprintf(&text, fmt, ap) < 0) text = nullptr;
  va_end(ap);
  if (line)
    *line = text ? text : "";
  else
    out_printf("%s", text ? text : "");
  free(text);
}

// One measurement statement. LINE: report line into it instead of printing.
int get_measure2(const std::vector<std::string>& words_in, double* result, std::string* line, bool quiet) {
  *result = 0;
  // Words are: analysis, result name, function, then the function's sections. Returns 0 with
  // *result set, or 1 after reporting the error.
  if (words_in.empty()) {
    printf("usage: measure .....\n");
    return 1;
  }
  if (!plot_cur || !plot_cur->pl_dvecs || !plot_cur->pl_scale) {
    err_printf("Error: no vectors available\n");
    return 1;
  }
  const char* tn = plot_cur->pl_typename ? plot_cur->pl_typename : "";
  // Only the prefix of the plot type is checked, so any plot type beginning with one of these four
  // is accepted.
  if (strncasecmp(tn, "tran", 4) != 0 && strncasecmp(tn, "ac", 2) != 0 && strncasecmp(tn, "dc", 2) != 0 &&
      strncasecmp(tn, "sp", 2) != 0) {
    err_printf("Error: measure limited to tran, dc, sp, or ac analysis\n");
    return 1;
  }
  int prec = precision();
  std::vector<std::string> w = words_in;
  // Only the analysis, the name and the function word are unquoted here.
  for (size_t i = 0; i < 3 && i < w.size(); i++) w[i] = unquote(w[i]);
  std::string name = w.size() > 1 ? w[1] : "";
  if (w.size() < 3) {
    fprintf(stderr, "\tmeasure '%s'  failed\nError: measure  %s  :\n\tinvalid num params\n", name.c_str(), name.c_str());
    return 1;
  }
  int kind = function_type(w[2]);
  if (kind == 0) {
    if (!quiet)
      printf("\tmeasure '%s'  failed\nError: measure  %s  :\n\tno such function as '%s'\n", name.c_str(), name.c_str(),
             w[2].c_str());
    return 1;
  }
  // DERIV and ERR to ERR3 are recognized but refused.
  if (kind == AT_DERIV || (kind >= AT_ERR && kind <= 15)) {
    fprintf(stderr, "\nError: measure  %s failed:\n\tfunction '%s' currently not supported\n\n", name.c_str(),
            w[2].c_str());
    return 1;
  }
  // Each holds the index of the last TARG or WHEN from word 3 on. 0 means absent, since neither
  // can stand at index 0.
  size_t targ = 0, when = 0;
  for (size_t i = 3; i < w.size(); i++) {
    if (eq_nocase(w[i], "targ")) targ = i;
    if (eq_nocase(w[i], "when")) when = i;
  }
  meas_request r1, r2;
  r1.analysis = r2.analysis = w[0];
  std::string err;
  const std::string& kw = w[2];
  switch (kind) {
    case AT_DELAY: {
      size_t stop = targ ? targ : w.size();
      if (parse_vector_section(&r1, w, 3, stop, "trig", &err)) {
        report_error(quiet, name, kw, "TRIG", err);
        return 1;
      }
      if (r1.rise == -1 && r1.fall == -1 && r1.cross == -1 && r1.at == kNotGiven) {
        report_error(quiet, name, kw, "TRIG", "at, rise, fall or cross must be given\n");
        return 1;
      }
      if (parse_vector_section(&r2, w, targ ? targ + 1 : w.size(), w.size(), "targ", &err)) {
        report_error(quiet, name, kw, "TARG", err);
        return 1;
      }
      if (r2.rise == -1 && r2.fall == -1 && r2.cross == -1 && r2.at == kNotGiven) {
        report_error(quiet, name, kw, "TARG", "at, rise, fall or cross must be given\n");
        return 1;
      }
      // A FROM given on only one side applies to both sides.
      if (r1.from != 0 && r2.from == 0) r2.from = r1.from;
      if (r2.from != 0 && r1.from == 0) r1.from = r2.from;
      double t1, t2;
      // An AT on a side fixes its position and skips the crossing search.
      if (r1.at != kNotGiven) {
        t1 = r1.at;
      } else {
        meas_when(&r1);
        t1 = r1.measured;
      }
      if (std::isnan(t1)) {
        report_error(quiet, name, kw, "TRIG", "out of interval\n");
        return 1;
      }
      if (r2.at != kNotGiven) {
        t2 = r2.at;
      } else {
        meas_when(&r2);
        t2 = r2.measured;
      }
      if (std::isnan(t2)) {
        report_error(quiet, name, kw, "TARG", "out of interval\n");
        return 1;
      }
      *result = t2 - t1;
      emit(line, "%-20s=  %e targ=  %e trig=  %e\n", name.c_str(), *result, t2, t1);
      return 0;
    }
    case AT_FIND: {
      // "FIND WHEN ..." names no vector to read. The WHEN part is still parsed so that its own
      // errors come first.
      if (w.size() > 3 && when == 3) {
        if (parse_when(&r2, w, 4, &err)) {
          report_error(quiet, name, kw, "WHEN", err);
          return 1;
        }
        fprintf(stderr, "Error: Syntax error in meas line, missing vector\n");
        return 1;
      }
      if (w.size() < 4) {
        report_error(quiet, name, kw, "FIND", "bad syntax of WHEN\n");
        return 1;
      }
      reset(&r1, false);
      r1.at = kNotGiven;
      r1.vector = unquote(w[3]);
      split_vectype(r1.analysis, &r1.vector, &r1.vectype);
      // FIND vec AT=x [params] or FIND vec WHEN .... The fourth word must be AT=value unless it is
      // WHEN.
      if (w.size() > 4 && 4 != when) {
        size_t eq = w[4].find('=');
        double at = 0;
        if (eq == std::string::npos || !eq_nocase(w[4].substr(0, eq), "AT") || !read_value(w[4].substr(eq + 1), &at)) {
          report_error(quiet, name, kw, "FIND", "bad syntax of WHEN\n");
          return 1;
        }
        r1.at = at;
        if (w.size() > 5 && when != 5 && parse_params(&r1, w, 5, w.size(), &err)) {
          report_error(quiet, name, kw, "FIND", err);
          return 1;
        }
      }
      double at = r1.at;
      if (at == kNotGiven) {
        if (!when) {
          report_error(quiet, name, kw, "FIND", "bad syntax of WHEN\n");
          return 1;
        }
        if (parse_when(&r2, w, when + 1, &err)) {
          report_error(quiet, name, kw, "WHEN", err);
          return 1;
        }
        meas_when(&r2);
        if (std::isnan(r2.measured)) {
          report_error(quiet, name, kw, "WHEN", "out of interval\n");
          return 1;
        }
        at = r2.measured;
      }
      if (meas_find_at(&r1, at)) return 1;
      if (std::isnan(r1.measured)) {
        report_error(quiet, name, kw, "FIND", "out of interval\n");
        return 1;
      }
      *result = r1.measured;
      emit(line, "%-20s=  %e\n", name.c_str(), *result);
      return 0;
    }
    case AT_WHEN: {
      if (parse_when(&r1, w, 3, &err)) {
        report_error(quiet, name, kw, "WHEN", err);
        return 1;
      }
      meas_when(&r1);
      if (std::isnan(r1.measured)) {
        report_error(quiet, name, kw, "WHEN", "out of interval\n");
        return 1;
      }
      *result = r1.measured;
      // Report lines for cards use the precision setting. The interactive output keeps %e.
      if (line)
        emit(line, "%-20s=   %.*e\n", name.c_str(), prec, *result);
      else
        emit(line, "%-20s=  %e\n", name.c_str(), *result);
      return 0;
    }
    case AT_AVG:
    case AT_MIN:
    case AT_MAX:
    case AT_MIN_AT:
    case AT_MAX_AT:
    case AT_PP:
    case AT_RMS:
    case AT_INTEG: {
      if (parse_vector_section(&r1, w, 3, w.size(), "trig", &err)) {
        report_error(quiet, name, kw, "TRIG", err);
        return 1;
      }
      if (kind == AT_RMS || kind == AT_INTEG) {
        meas_rms_integ(&r1, kind == AT_RMS);
        if (std::isnan(r1.measured)) {
          report_error(quiet, name, kw, "TRIG", "out of interval\n");
          return 1;
        }
        *result = r1.measured;
        if (line)
          emit(line, "%-20s=   %.*e from=  %.*e to=  %.*e\n", name.c_str(), prec, *result, prec, r1.from, prec, r1.to);
        else
          emit(line, "%-20s=  %.*e from=  %.*e to=  %.*e\n", name.c_str(), prec, *result, prec, r1.from, prec, r1.to);
        return 0;
      }
      if (kind == AT_PP) {
        // Min and max scan copies of r1, so neither overwrites the other's result.
        meas_request lo = r1, hi = r1;
        meas_minmax_avg(&lo, AT_MIN);
        meas_minmax_avg(&hi, AT_MAX);
        if (std::isnan(lo.measured) || std::isnan(hi.measured)) {
          report_error(quiet, name, kw, "TRIG", "out of interval\n");
          return 1;
        }
        *result = hi.measured - lo.measured;
        emit(line, "%-20s=  %e from=  %e to=  %e\n", name.c_str(), *result, r1.from, r1.to);
        return 0;
      }
      int k = kind == AT_AVG ? AT_AVG : (kind == AT_MIN || kind == AT_MIN_AT) ? AT_MIN : AT_MAX;
      meas_minmax_avg(&r1, k);
      if (std::isnan(r1.measured)) {
        report_error(quiet, name, kw, "TRIG", "out of interval\n");
        return 1;
      }
      if (kind == AT_AVG) {
        *result = r1.measured;
        // from= shows AT when one was given, otherwise FROM. to= shows the last scale value the
        // scan read.
        emit(line, "%-20s=  %e from=  %e to=  %e\n", name.c_str(), *result, r1.at != kNotGiven ? r1.at : r1.from,
             r1.measured_at);
      } else if (kind == AT_MIN || kind == AT_MAX) {
        *result = r1.measured;
        emit(line, "%-20s=  %e at=  %e\n", name.c_str(), *result, r1.measured_at);
      } else {
        *result = r1.measured_at;
        emit(line, "%-20s=  %e with=  %e\n", name.c_str(), *result, r1.measured);
      }
      return 0;
    }
    default:
      return 1;
  }
}

// Tokens by blanks and commas outside parentheses.
std::vector<std::string> tokens_of(const std::string& text) {
  // Splits on blanks and commas at parenthesis depth 0. "find v(a, b) at=1" gives "find", "v(a,
  // b)" and "at=1".
  std::vector<std::string> out;
  size_t i = 0, n = text.size();
  while (i < n) {
    while (i < n && (isspace((unsigned char)text[i]) || text[i] == ',')) i++;
    if (i >= n) break;
    size_t start = i;
    int depth = 0;
    while (i < n) {
      char c = text[i];
      if (c == '(') depth++;
      if (c == ')') depth--;
      if (depth <= 0 && (isspace((unsigned char)c) || c == ',')) break;
      i++;
    }
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

// Public entry for a word list that prints its result. *name receives the second word, the result
// name.
int measure_words(const std::vector<std::string>& words, double* result, std::string* name) {
  if (name) *name = words.size() > 1 ? words[1] : "";
  return get_measure2(words, result, nullptr, false);
}

namespace {
// A run writes the results file afresh with its first measured analysis; the later analyses
// of the same run add theirs to it.
bool g_results_file_started = false;
}  // namespace

// Resets the flag, so the next measured analysis starts the results file afresh.
void measure_begin_run() { g_results_file_started = false; }

// Checks whether any .meas card with at least four tokens names this analysis, ignoring case. t[0]
// is the card keyword and t[1] the analysis.
bool measure_cards_for(const char* an) {
  circinfo* ci = ft_curckt;
  if (!ci || !an) return false;
  for (card* c = ci->ci_measCards; c; c = c->next) {
    std::vector<std::string> t = tokens_of(c->line);
    if (t.size() >= 4 && strcasecmp(t[1].c_str(), an) == 0) return true;
  }
  return false;
}

// With check_only, the cards for AN run quietly, and the first failing card returns false.
// Otherwise there are two passes. The first runs every ordinary card, defines each success as a
// numparam value and collects its report line. The second prints in card order and evaluates param
// and expr cards there, after every measured value exists. Returns false if any card failed.
bool measure_after_run(const char* an, bool check_only) {
  int prec = precision();
  std::string what = an ? an : "";
  // AN is lowercased, but card analysis names are compared with == against it. Card names must
  // therefore be lowercase to be measured.
  for (char& c : what) c = (char)tolower((unsigned char)c);
  if (ft_batch && ft_batch_rawfile) {
    // The vectors went to the raw file, so there is nothing to measure. For the stop check
    // of a running transient this means "not fulfilled": the run must not end early.
    if (check_only) return false;
    err_printf("\nNo .measure possible in batch mode (-b) with -r rawfile set!\n");
    err_printf("Remove rawfile and use .print or .plot or\n");
    err_printf("select interactive mode (optionally with .control section) instead.\n\n");
    return true;
  }
  circinfo* ci = ft_curckt;
  if (cp_isset("autostop") && (!ci || !ci->ci_measCards)) {
    err_printf("\nWarning: No .meas commands found!\n");
    err_printf("  Option autostop is not available, ignored!\n\n");
    cp_remvar("autostop");
    return false;
  }
  FILE* outfile = nullptr;
  if (!check_only) {
    char name[1001] = "";
    if (cp_getvar("measoutfile", CP_STRING, name, sizeof name)) {
      // The first analysis of a run truncates the file, and later analyses append to it.
      outfile = fopen(name, g_results_file_started ? "a" : "w");
      g_results_file_started = true;
      if (!outfile) fprintf(stderr, " Warning: Could not open file %s\n", name);
    }
  }
  // Writes to the output and, when open, to the results file.
  auto both = [&](const char* fmt, auto... args) {
    out_printf(fmt, args...);
    if (outfile) fprintf(outfile, fmt, args...);
  };
  // Without cards there is nothing to measure, which counts as success.
  if (!ci || !ci->ci_measCards) {
    if (!check_only) out_printf("\n");
    if (outfile) fclose(outfile);
    return true;
  }
  bool header = false, ok = true;
  std::vector<std::string> results;
  auto known = [](const std::string& a) { return a == "tran" || a == "ac" || a == "dc" || a == "sp"; };
  for (card* c = ci->ci_measCards; c; c = c->next) {
    std::vector<std::string> t = tokens_of(c->line);
    if (t.size() < 4) {
      err_printf("\nWarning: Incomplete measurement statement in line\n    %s\nignored!\n", c->line.c_str());
      continue;
    }
    if (!known(t[1])) {
      if (!check_only) {
        err_printf("Error: unrecognized analysis type '%s' for the following .meas statement on line %d:\n",
                   t[1].c_str(), (int)c->linenum);
        err_printf("       %s\n", c->line.c_str());
      }
      continue;
    }
    if (t[1] != what) continue;
    // The header names the analysis whose results are measured now.
    if (!header && !check_only) {
      header = true;
      const char* title = what == "tran" ? "Transient" : what == "dc" ? "DC" : what == "ac" ? "AC" : "SP";
      both("\n  Measurements for %s Analysis\n\n", title);
    }
    if (t[3].rfind("param", 0) == 0 || t[3].rfind("expr", 0) == 0) continue;
    std::vector<std::string> words;
    for (size_t i = 1; i < t.size(); i++) {
      // "at=" followed by "1" becomes "at=1". A trailing "=" with no token after it ends the word
      // list.
      if (!t[i].empty() && t[i].back() == '=') {
        if (i + 1 >= t.size()) break;
        words.push_back(t[i] + t[i + 1]);
        i++;
      } else {
        words.push_back(t[i]);
      }
    }
    double value = 0;
    std::string line;
    // check_only passes quiet, so stop checks print nothing.
    int r = words.empty() ? 1 : get_measure2(words, &value, &line, check_only);
    if (check_only) {
      if (r) return false;
      continue;
    }
    if (r) {
      fprintf(stderr, " %s failed!\n\n", c->line.c_str());
      ok = false;
    } else {
      // The result becomes a numparam real under the card's name, where param and expr cards
      // evaluated later can read it.
      nupa_define_real(t[2].c_str(), value);
    }
    // An empty entry keeps failed cards in step with the second pass, which walks the same cards
    // with the same filters.
    results.push_back(r ? std::string() : line);
  }
  if (check_only) return true;
  size_t next = 0;
  for (card* c = ci->ci_measCards; c; c = c->next) {
    std::vector<std::string> t = tokens_of(c->line);
    if (t.size() < 4 || !known(t[1]) || t[1] != what) continue;
    if (t[3].rfind("param", 0) == 0 || t[3].rfind("expr", 0) == 0) {
      both("%-20s=", t[2].c_str());
      // The card is evaluated on a copy, so the stored card text is left unchanged.
      card* copy = card_new(c->line, c->linenum, 0, nullptr);
      bool evaluated = nupa_eval_card(copy) != 0;
      double v = 0;
      bool got = false;
      if (evaluated) {
        std::vector<std::string> e = tokens_of(copy->line);
        for (size_t i = 3; i < e.size(); i++) {
          // Looks for the token beginning with the parameter's name (t[3] up to '='). Its value
          // follows the '=' or, when the token ends in '=', is the next token.
          if (e[i].rfind(t[3].substr(0, t[3].find('=')), 0) != 0) continue;
          std::string value = e[i].back() == '=' ? (i + 1 < e.size() ? e[i + 1] : "") : e[i].substr(e[i].find('=') + 1);
          got = read_value(value, &v);
          if (!got) err_printf("Error: Bad value.\n");
          break;
        }
      }
      card_free_list(copy);
      if (got) {
        both("  %.*e\n", prec, v);
        nupa_define_real(t[2].c_str(), v);
      } else {
        both("   failed\n");
        ok = false;
      }
      continue;
    }
    if (next < results.size()) both("%s", results[next++].c_str());
  }
  both("\n");
  fflush(stdout);
  if (outfile) fclose(outfile);
  return ok;
}

// Interactive meas. With no words it shows the vectors instead. Values that name a one-element
// real vector are replaced by that vector's value as %e text. LAST and numbers stay as written.
// The result is stored through let as a vector named after the second word.
void com_meas(wordlist* words) {
  if (!words) {
    com_display(nullptr);
    return;
  }
  std::vector<std::string> w;
  for (wordlist* x = words; x; x = x->wl_next) w.emplace_back(x->wl_word);
  auto substitute = [](const std::string& value, std::string* out) {
    if (eq_nocase(value, "LAST")) return false;
    double d;
    if (read_value(value, &d)) return false;
    dvec* v = find_vec(value);
    if (!v || !isreal(v) || v->v_length != 1 || v->v_numdims > 1) return false;
    char buf[64];
    snprintf(buf, sizeof buf, "%e", v->v_realdata[0]);
    *out = buf;
    return true;
  };
  for (size_t i = 0; i < w.size(); i++) {
    std::string& s = w[i];
    // Covers the split form "name=" followed by its value in the next word.
    if (!s.empty() && s.back() == '=') {
      if (i + 1 >= w.size()) {
        char* j = wordlist_join(words);
        fprintf(stderr, "\nError: meas failed due to missing token in \n    meas %s \n\n", j);
        tfree(j);
        return;
      }
      std::string repl;
      if (substitute(w[i + 1], &repl)) w[i + 1] = repl;
      i++;
    } else if (size_t eq = s.find('='); eq != std::string::npos) {
      std::string repl;
      if (substitute(s.substr(eq + 1), &repl)) s = s.substr(0, eq + 1) + repl;
    }
  }
  if (w.size() < 2) {
    char* j = wordlist_join(words);
    printf(" meas %s failed!\n   unspecified output var name\n\n", j);
    tfree(j);
    return;
  }
  double result = 0;
  if (get_measure2(w, &result, nullptr, false)) {
    char* j = wordlist_join(words);
    printf(" meas %s failed!\n\n", j);
    tfree(j);
    return;
  }
  char text[512];
  snprintf(text, sizeof text, "%s = %e", w[1].c_str(), result);
  wordlist* l = wordlist_from_string(text);
  com_let(l);
  wordlist_free(l);
}

// Collects the node and branch names that a .meas card reads so they are saved for its analysis.
// Analyses other than DC and AC count as TRAN. Only the word after each function keyword is
// examined. Returns false when it yields no names.
bool meas_save_vectors(const std::string& card_text) {
  std::vector<std::string> t = tokens_of(card_text);
  if (t.size() < 2) return false;
  std::string an = t[1];
  for (char& c : an) c = (char)toupper((unsigned char)c);
  if (an != "DC" && an != "AC" && an != "TRAN") an = "TRAN";
  std::vector<std::string> names;
  auto take = [&](const std::string& var) {
    // Accepts only v(...) or i(...) forms, with any letters before the parenthesis: "vdb(out)"
    // gives "out", "i(v1)" gives "v1#branch", and "v(a,b)" gives both "a" and "b".
    if (var.size() < 3 || !strchr("vViI", var[0])) return;
    size_t lp = var.find('('), rp = var.find(')');
    if (lp == std::string::npos || rp == std::string::npos || rp < lp) return;
    std::string inner = var.substr(lp + 1, rp - lp - 1);
    if (var[0] == 'i' || var[0] == 'I') {
      names.push_back(inner + "#branch");
      return;
    }
    size_t comma = inner.find(',');
    if (comma == std::string::npos) {
      names.push_back(inner);
    } else {
      names.push_back(inner.substr(0, comma));
      names.push_back(inner.substr(comma + 1));
    }
  };
  for (size_t i = 2; i + 1 < t.size(); i++) {
    if (!function_type(t[i])) continue;
    std::string next = t[i + 1];
    size_t eq = next.find('=');
    // For "v(out)=0.5" both sides are tried. A number yields no name.
    if (eq != std::string::npos) {
      take(next.substr(0, eq));
      take(next.substr(eq + 1));
    } else {
      take(next);
    }
  }
  if (names.empty()) return false;
  wordlist *head = nullptr, *tail = nullptr;
  for (const std::string& n : names) wordlist_append_word(&head, &tail, copy_string(n.c_str()));
  save_for_analysis(head, an.c_str());
  wordlist_free(head);
  return true;
}
