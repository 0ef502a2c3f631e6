/*
 * Polynomial fitting and evaluation, and on top of them the vector functions interpolate, deriv,
 * integ and group_delay. ft_polyfit solves for the polynomial through d+1 points and checks the
 * result, ft_polyeval and ft_poly_deriv evaluate and differentiate its coefficients, and
 * ft_interpolate slides a fitted window along an old scale to fill values on a new one. The cx_
 * functions fetch the old and new scales through fe_plot_scale, take their degrees from the shell
 * variables polydegree and dpolydegree, and return a tmalloc block with its length in *NL and its
 * type in *NT, or null after a message on standard error.
 */
#include "interp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "alloc.h"
#include "cx.h"
#include "frontend_services.h"
#include "settings.h"
#include "vec_angles.h"

// Finds C[0..D] of the polynomial through the D+1 points (X, Y) by solving the Vandermonde system.
// SCRATCH must hold (D+1)*(D+2) doubles. Returns false for a zero pivot or when the result misses
// a given point.
bool ft_polyfit(const double* x, const double* y, double* c, int d, double* scratch) {
  if (d == 0) {
    c[0] = y[0];
    return true;
  }
  if (d == 1) {
    // For a line, the slope is (y1-y0)/(x1-x0) and the intercept is y at x = 0; for example (1,3)
    // and (3,7) give c = {1, 2}.
    c[0] = (y[0] * x[1] - y[1] * x[0]) / (x[1] - x[0]);
    c[1] = (y[1] - y[0]) / (x[1] - x[0]);
    return true;
  }
  // Row i holds 1, x_i, x_i^2, ... so that A times C equals Y.
  const int n = d + 1;
  double* a = scratch;        // n x n, row by row
  double* b = scratch + n * n;  // right-hand side
  std::memset(c, 0, sizeof(double) * static_cast<size_t>(n));
  std::memset(scratch, 0, sizeof(double) * static_cast<size_t>(n * (n + 1)));
  for (int i = 0; i < n; ++i) {
    double p = 1.0;
    for (int k = 0; k < n; ++k, p *= x[i]) a[i * n + k] = p;
    b[i] = y[i];
  }
  // Elimination with partial pivoting.
  for (int col = 0; col < n; ++col) {
    // The row with the largest magnitude in this column becomes the pivot, which limits round-off
    // growth.
    int piv = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r * n + col]) > std::fabs(a[piv * n + col])) piv = r;
    if (piv != col) {
      for (int k = 0; k < n; ++k) std::swap(a[piv * n + k], a[col * n + k]);
      std::swap(b[piv], b[col]);
    }
    const double pv = a[col * n + col];
    // A zero pivot after the row swap means the remaining columns are dependent, for example two
    // equal abscissae.
    if (pv == 0.0) return false;
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r * n + col] / pv;
      if (f == 0.0) continue;
      for (int k = col; k < n; ++k) a[r * n + k] -= f * a[col * n + k];
      b[r] -= f * b[col];
    }
  }
  // Back elimination clears the entries above the diagonal.
  for (int col = n - 1; col > 0; --col)
    for (int r = col - 1; r >= 0; --r) {
      // Rows above have already had their later columns cleared, so only B changes; A is upper
      // triangular with only the diagonal left in use by the final division.
      const double f = a[r * n + col] / a[col * n + col];
      a[r * n + col] = 0.0;
      b[r] -= f * b[col];
    }
  for (int k = 0; k < n; ++k) c[k] = b[k] / a[k * n + k];
  // Accepts the fit only if every point is reproduced within 0.001 absolute and within 0.1% of the
  // larger of |v| and 0.001.
  for (int i = 0; i < n; ++i) {
    const double v = ft_polyeval(x[i], c, d);
    const double diff = std::fabs(v - y[i]);
    if (diff > 0.001) return false;
    const double big = std::fabs(v) > 0.001 ? std::fabs(v) : 0.001;
    if (diff / big > 0.001) return false;
  }
  return true;
}

double ft_polyeval(double x, const double* c, int d) {
  if (!c) return 0.0;
  // Horner's rule: c = {1, 2, 3} at x = 2 gives 3, then 3*2+2 = 8, then 8*2+1 = 17.
  double v = c[d];
  for (int k = d - 1; k >= 0; --k) v = v * x + c[k];
  return v;
}

void ft_poly_deriv(double* c, int d) {
  // In place, and c[d] is left unchanged, so callers evaluate the result with degree d-1; for
  // example {1, 2, 3} becomes {2, 6, 3}, read as 2 + 6x.
  for (int k = 0; k < d; ++k) c[k] = (k + 1) * c[k + 1];
}

int ft_interpolate_segment(const double* c, int degree, double* ndata, int last, const double* nscale, int nlen,
                           double limit, int sign) {
  // Fills new points after LAST while they have not passed LIMIT in the direction SIGN, and
  // returns the last index filled (LAST itself when none).
  for (int k = last + 1; k < nlen && sign * nscale[k] <= sign * limit; ++k) {
    ndata[k] = ft_polyeval(nscale[k], c, degree);
    last = k;
  }
  return last;
}

namespace {

// Fits the window, lowering the degree while the fit fails. EVERY_SECOND selects the refit
// rule (the first point used moves up on every second lowering) over the first-fit rule
// (it moves up whenever the lowered degree is odd). Returns the degree used, 0 on failure.
int fit_window(const double* xw, const double* yw, int d, double* coeffs, double* scratch, bool every_second) {
  int first = 0;
  int deg = d;
  // For example d = 3: the first-fit rule tries degree 2 on points 0..2 and then degree 1 on
  // points 1..2, while the refit rule moves up only on the second lowering, so degree 1 also
  // starts at point 1.
  for (int lowered = 0; !ft_polyfit(xw + first, yw + first, coeffs, deg, scratch); ) {
    --deg;
    ++lowered;
    if (every_second ? (lowered % 2 == 0) : (deg % 2 == 1)) ++first;
    if (deg <= 0) return 0;
  }
  // Coefficients are in absolute abscissae, so moving the first point needs no shift.
  return deg;
}

}  // namespace

bool ft_interpolate(const double* y, double* ndata, const double* x, int n, const double* xn, int m, int d) {
  // Needs at least two old and two new points, and a degree from 1 to the old length.
  if (n < 2 || m < 2) {
    std::fprintf(stderr, "Error: lengths too small to interpolate.\n");
    return false;
  }
  if (d < 1 || n < d) {
    std::fprintf(stderr, "Error: degree is %d, can't interpolate.\n", d);
    return false;
  }
  // The direction comes from the first pair of distinct abscissae: -1 for a falling scale, and 1
  // otherwise, including when all are equal.
  int s = 1;
  for (int i = 1; i < n; ++i)
    if (x[i] != x[i - 1]) {
      s = x[i] < x[i - 1] ? -1 : 1;
      break;
    }
  // H is the middle index of the d+1 point window: each fit fills new points only up to the
  // window's middle abscissa, except at the ends.
  const int h = (d + 1) / 2;
  std::vector<double> xw(static_cast<size_t>(d + 1)), yw(static_cast<size_t>(d + 1));
  std::vector<double> coeffs(static_cast<size_t>(d + 1)), scratch(static_cast<size_t>((d + 1) * (d + 2)));

  // E is the first window's start, advanced while the first new point lies beyond the window's
  // middle, but never past n-d, so the window keeps d+1 old points.
  int e = 0;
  while (e < n - d && s * xn[0] > s * x[e + h]) ++e;

  // Fill the first window, separating repeated abscissae.
  int i = e, w = 0;
  while (w <= d) {
    if (i >= n) {
      std::fprintf(stderr, "Error: too few points to calculate polynomial\n");
      return false;
    }
    // A repeat of the window's first abscissa replaces its value; a later repeat nudges the
    // previous abscissa back by 0.1% of its gap to the one before, for example 1, 2, 2 becoming 1,
    // 1.999, 2 when rising.
    if (w > 0 && x[i] == xw[w - 1]) {
      if (w == 1) {
        yw[0] = y[i++];
        continue;
      }
      xw[w - 1] -= s * 0.001 * (xw[w - 1] - xw[w - 2]);
    }
    xw[w] = x[i];
    yw[w] = y[i];
    ++w;
    ++i;
  }
  int deg = fit_window(xw.data(), yw.data(), d, coeffs.data(), scratch.data(), false);
  if (deg == 0) {
    std::fprintf(stderr, "ft_interpolate: Internal Error.\n");
    return false;
  }
  // LAST = -1 makes the first segment start at new index 0, covering new points that lie before
  // the old scale.
  int last = ft_interpolate_segment(coeffs.data(), deg, ndata, -1, xn, m, xw[h], s);

  // Each step drops the oldest window point and appends the next old point, stopping early once
  // every new point is filled.
  for (; i < n && last < m - 1; ++i) {
    const double dropped = xw[0];
    for (int k = 0; k < d; ++k) {
      xw[k] = xw[k + 1];
      yw[k] = yw[k + 1];
    }
    xw[d] = x[i];
    yw[d] = y[i];
    // D is at least 1 here; for D = 1 the point just dropped serves as the neighbour for the
    // nudge.
    if (xw[d] == xw[d - 1]) {
      const double before = d >= 2 ? xw[d - 2] : dropped;
      xw[d - 1] -= s * 0.001 * (xw[d - 1] - before);
    }
    // A refit is made only near the end of the data or when the window's middle has reached the
    // next unfilled new point; otherwise the window just slides.
    if (i >= n - d || s * xw[h] >= s * xn[last + 1]) {
      deg = fit_window(xw.data(), yw.data(), d, coeffs.data(), scratch.data(), true);
      if (deg == 0) {
        std::fprintf(stderr, "ft_interpolate: Internal Error.\n");
        return false;
      }
      last = ft_interpolate_segment(coeffs.data(), deg, ndata, last, xn, m, xw[h], s);
    }
  }
  // The last fit extends to the final old abscissa.
  last = ft_interpolate_segment(coeffs.data(), deg, ndata, last, xn, m, x[n - 1], s);
  // A new point beyond the old range gets the last old value at the final index only; points
  // between that index and LAST stay as written.
  if (last < m - 1) ndata[m - 1] = y[n - 1];
  return true;
}

// ---- vector functions ----

namespace {

// For a complex scale only the real part is used.
double scale_at(const cx_scale_view& v, int i) { return v.real ? v.realdata[i] : v.compdata[i].re; }

// Checks that each step keeps the direction of the first: strictly rising, or never rising.
bool monotonic(const double* x, int n) {
  if (n < 2) return true;
  const bool rising = x[1] > x[0];
  for (int i = 1; i < n; ++i) {
    if (rising ? !(x[i] > x[i - 1]) : (x[i] > x[i - 1])) return false;
  }
  return true;
}

// Derivative of Y over X by sliding polynomial windows of degree D, group by group.
// Returns false only for a scale too short for the data.
void deriv_real(const double* y, const double* x, double* out, int n, int groups_of, int d, bool count_from_group) {
  std::vector<double> coeffs(static_cast<size_t>(d + 1)), scratch(static_cast<size_t>((d + 1) * (d + 2)));
  // Each group of GROUPS_OF points is differentiated on its own, and a group with D or fewer
  // points gets zeros.
  for (int base = 0; base < n; base += groups_of) {
    const int g = n - base < groups_of ? n - base : groups_of;
    if (g <= d) {
      for (int k = 0; k < g; ++k) out[base + k] = 0.0;
      continue;
    }
    int next = 0;  // first group point not yet computed
    // The window for J holds points J-D..J; its derivative is used for every point up to J - D/2,
    // so the points near each window's middle come from it. For example D = 2: points 0 and 1 use
    // window 0..2, and point 2 uses window 1..3.
    for (int j = d; j < g; ++j) {
      const int lo = base + j - d;
      if (!ft_polyfit(x + lo, y + lo, coeffs.data(), d, scratch.data()))
        std::fprintf(stderr, "ft_polyfit @ %d failed\n", count_from_group ? j : base + j);
      ft_poly_deriv(coeffs.data(), d);
      for (; next <= j - d / 2; ++next) out[base + next] = ft_polyeval(x[base + next], coeffs.data(), d - 1);
    }
    // The group's tail points use the last window's derivative.
    for (; next < g; ++next) out[base + next] = ft_polyeval(x[base + next], coeffs.data(), d - 1);
  }
}

int derivative_degree() {
  // The shell variable dpolydegree gives the degree, with 2 when unset and at least 1.
  int d = 2;
  if (!fe_var_int("dpolydegree", &d)) d = 2;
  return d < 1 ? 1 : d;
}

// The scale's values as reals for N elements; false (after a message) when it is too short.
bool scale_values(const cx_scale_view& v, int n, std::vector<double>& x, const char* fn) {
  if (v.length < n) {
    std::fprintf(stderr, "Error: %s: the scale is shorter than the vector\n", fn);
    return false;
  }
  x.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = scale_at(v, i);
  return true;
}

}  // namespace

void* cx_interpolate(void* data, int16_t type, int length, int* nl, int16_t* nt, plot* pl, plot* newpl, int grouping) {
  // Only the whole vector can be interpolated: a grouping of 0 or of the full length.
  if (grouping != 0 && grouping != length) {
    std::fprintf(stderr, "Error: interpolation of multi-dimensional vectors is currently not supported\n");
    return nullptr;
  }
  cx_scale_view os{}, ns{};
  if (!fe_plot_scale(pl, &os) || !fe_plot_scale(newpl, &ns)) {
    std::fprintf(stderr, "Internal error: cx_interpolate: bad scale\n");
    return nullptr;
  }
  if (!ns.real) {
    std::fprintf(stderr, "Error: new scale has complex data\n");
    return nullptr;
  }
  if (!os.real) {
    std::fprintf(stderr, "Error: old scale has complex data\n");
    return nullptr;
  }
  if (length != os.length) {
    std::fprintf(stderr, "Error: lengths don't match\n");
    return nullptr;
  }
  if (type != VF_REAL) {
    std::fprintf(stderr, "Error: argument has complex data\n");
    return nullptr;
  }
  if (!monotonic(os.realdata, os.length)) {
    std::fprintf(stderr, "Error: old scale not monotonic\n");
    return nullptr;
  }
  if (!monotonic(ns.realdata, ns.length)) {
    std::fprintf(stderr, "Error: new scale not monotonic\n");
    return nullptr;
  }
  int degree = 1;
  // The shell variable polydegree gives the degree, with 1 when unset; ft_interpolate rejects
  // degrees outside 1..length.
  if (!fe_var_int("polydegree", &degree)) degree = 1;
  // The result has the new scale's length and is freed here if interpolation fails.
  double* out = TMALLOC(double, ns.length);
  if (!ft_interpolate(static_cast<const double*>(data), out, os.realdata, length, ns.realdata, ns.length, degree)) {
    tfree(out);
    return nullptr;
  }
  *nl = ns.length;
  *nt = VF_REAL;
  return out;
}

void* cx_deriv(void* data, int16_t type, int length, int* nl, int16_t* nt, plot* pl, plot* newpl, int grouping) {
  cx_scale_view os{}, ns{};
  if (!fe_plot_scale(pl, &os) || !fe_plot_scale(newpl, &ns)) {
    std::fprintf(stderr, "Internal error: cx_deriv: bad scale\n");
    return nullptr;
  }
  std::vector<double> x;
  if (!scale_values(os, length, x, "deriv")) return nullptr;
  const int d = derivative_degree();
  // A grouping of 0 or less treats the whole vector as one group.
  const int g = grouping > 0 ? grouping : length;
  if (length == 0) {
    *nl = 0;
    return nullptr;
  }
  if (type == VF_REAL) {
    double* out = TMALLOC(double, length);
    deriv_real(static_cast<const double*>(data), x.data(), out, length, g, d, false);
    *nl = length;
    *nt = VF_REAL;
    return out;
  }
  const cx_complex* in = static_cast<const cx_complex*>(data);
  std::vector<double> re(static_cast<size_t>(length)), im(static_cast<size_t>(length));
  std::vector<double> dre(static_cast<size_t>(length)), dim(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) re[i] = in[i].re, im[i] = in[i].im;
  // A complex vector is differentiated by parts: real and imaginary separately over the same
  // scale.
  deriv_real(re.data(), x.data(), dre.data(), length, g, d, true);
  deriv_real(im.data(), x.data(), dim.data(), length, g, d, true);
  cx_complex* out = TMALLOC(cx_complex, length);
  for (int i = 0; i < length; ++i) out[i] = {dre[i], dim[i]};
  *nl = length;
  *nt = VF_COMPLEX;
  return out;
}

void* cx_integ(void* data, int16_t type, int length, int* nl, int16_t* nt, plot* pl, plot* newpl, int grouping) {
  cx_scale_view os{}, ns{};
  if (!fe_plot_scale(pl, &os) || !fe_plot_scale(newpl, &ns)) {
    std::fprintf(stderr, "Internal error: cx_integ: bad scale\n");
    return nullptr;
  }
  if (type != VF_REAL) {
    std::fprintf(stderr, "Error: Function integ is not supported for complex data\n");
    return nullptr;
  }
  std::vector<double> x;
  if (!scale_values(os, length, x, "integ")) return nullptr;
  const double* y = static_cast<const double*>(data);
  double* out = TMALLOC(double, length);
  // Cumulative trapezoid rule: for example y = 1 and 3 at x = 0 and 2 add (1+3)*2/2 = 4 to the
  // previous value.
  for (int k = 1; k < length; ++k) out[k] = out[k - 1] + (y[k] + y[k - 1]) * (x[k] - x[k - 1]) / 2.0;
  *nl = length;
  *nt = VF_REAL;
  return out;
}

void* cx_group_delay(void* data, int16_t type, int length, int* nl, int16_t* nt, plot* pl, plot* newpl,
                     int grouping) {
  cx_scale_view os{};
  // The old scale must be named frequency.
  if (!fe_plot_scale(pl, &os) || !os.name || std::strcmp(os.name, "frequency") != 0) {
    std::fprintf(stderr, "Internal error: cx_group_delay: need frequency based complex vector.\n");
    return nullptr;
  }
  if (type != VF_COMPLEX) {
    std::fprintf(stderr, "Signal must be complex to calculate group delay\n");
    return nullptr;
  }
  std::vector<double> x;
  if (!scale_values(os, length, x, "group_delay")) return nullptr;
  if (length == 0) {
    *nl = 0;
    return nullptr;
  }
  const cx_complex* in = static_cast<const cx_complex*>(data);
  std::vector<double> phase(static_cast<size_t>(length));
  double prev = 0.0;
  for (int i = 0; i < length; ++i) {
    const double t = std::atan2(in[i].im, in[i].re);
    // Each phase is unwrapped against the previous one before angle_out converts it to the output
    // unit.
    prev = i == 0 ? t : unwrap_step(t, prev);
    phase[static_cast<size_t>(i)] = angle_out(prev);
  }
  double* out = TMALLOC(double, length);
  deriv_real(phase.data(), x.data(), out, length, grouping > 0 ? grouping : length, derivative_degree(), false);
  // Group delay is minus the phase slope over angular frequency: per hertz this is a factor of
  // -1/360 for degrees and -1/(2*pi) for radians.
  const double k = angle_unit_degrees ? -0.002777777777777778 : -0.15915494309189535;
  for (int i = 0; i < length; ++i) out[i] *= k;
  // Gives the plot's first vector the type code 1, which the header lists as time.
  fe_set_first_vector_type(pl, 1);
  *nl = length;
  *nt = VF_REAL;
  return out;
}
