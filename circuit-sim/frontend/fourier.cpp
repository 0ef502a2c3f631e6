// Fourier analysis: the last period of a waveform resampled onto an even grid, a discrete
// Fourier sum per harmonic, a table with the distortion and result vectors.
#include "fourier.h"

#include <cmath>
#include <cstring>

#include "alloc.h"
#include "dvec.h"
#include "interp.h"
#include "lexer.h"
#include "streams.h"
#include "variables.h"
#include "veclimit.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// Numbers the saved result vectors across calls and starts at 1, so the first successful call
// names its first vector's results thd11 and fourier11. Only a call that ends without error moves
// it on, so the call after a failed one reuses the same number.
int call_counter = 1;

// Gives the numdgt variable when it is set and positive, and otherwise 0, which callers read as
// "use the default width or precision".
int numdgt_setting() {
  int n = 0;
  return cp_getvar("numdgt", CP_NUM, &n, 0) && n > 0 ? n : 0;
}

// Formats one table cell with %g at numdgt significant digits, or 6 when numdgt is unset. A
// negative value gets one digit fewer, so its minus sign does not widen the cell. For example,
// -1.23456789 at the default becomes "-1.2346".
std::string num(double v) {
  int d = numdgt_setting();
  int prec = d > 0 ? d : 6;
  if (v < 0) prec--;
  char buf[64];
  snprintf(buf, sizeof buf, "%.*g", prec, v);
  return buf;
}

// Allocates a real, permanent vector of LENGTH values under a copy of NAME. The caller fills
// v_realdata, sets v_plot and registers it with vec_new.
dvec* result_vector(const std::string& name, int length) {
  dvec* v = dvec_create(copy_string(name.c_str()), SV_NOTYPE, static_cast<short>(DV_REAL | DV_PERMANENT), length,
                        nullptr);
  return v;
}

}  // namespace

// Returns 1 on any early check that fails, on a bad interpolation, or when the time span is
// shorter than one period. A vector whose length differs from the scale, or that is not real, is
// reported and skipped without failing the call.
int fourier_analysis(const std::vector<std::string>& words, plot* pl) {
  char zero[32];
  // Sets the column width. "%1.1e" of 0.0 prints "0.0e+00", which is 7 characters, so the first
  // two terms add 0, or 1 where the C library prints a three-digit exponent. The width is then
  // numdgt+5, or 11 when numdgt is unset.
  int w = (int)snprintf(zero, sizeof zero, "%1.1e", 0.0) - 7 + (numdgt_setting() > 0 ? numdgt_setting() + 5 : 11);
  if (!pl || !pl->pl_scale) {
    err_printf("Error: no vectors loaded.\n");
    return 1;
  }
  int nfreqs = 10, degree = 1, gridsize = 200;
  // Each setting falls back to its default when it is unset or out of range: at least one
  // harmonic, a degree of at least 0, and at least one grid point.
  if (!cp_getvar("nfreqs", CP_NUM, &nfreqs, 0) || nfreqs < 1) nfreqs = 10;
  if (!cp_getvar("polydegree", CP_NUM, &degree, 0) || degree < 0) degree = 1;
  if (!cp_getvar("fourgridsize", CP_NUM, &gridsize, 0) || gridsize < 1) gridsize = 200;
  // Both counts must pass cx_length_ok before any buffer of that size is allocated.
  if (!cx_length_ok(nfreqs, "fourier (nfreqs)") || !cx_length_ok(gridsize, "fourier (fourgridsize)")) return 1;
  bool nosave = cp_isset("fournosave");
  dvec* scale = pl->pl_scale;
  if (!isreal(scale)) {
    err_printf("Error: fourier needs real time scale\n");
    return 1;
  }
  if (words.empty()) return 1;
  const char* p = words[0].c_str();
  double f0 = 0;
  // The fundamental must parse and be positive, because the period is taken as 1/f0.
  if (numparse(&p, false, &f0) < 0 || f0 <= 0) {
    err_printf("Error: bad fundamental freq %s\n", words[0].c_str());
    return 1;
  }
  wordlist *head = nullptr, *tail = nullptr;
  // Only the words after the fundamental are expressions; they are rebuilt into a wordlist for the
  // parser.
  for (size_t i = 1; i < words.size(); i++) wordlist_append_word(&head, &tail, copy_string(words[i].c_str()));
  plot_make_current(pl);
  pnode* names = ft_words_to_pnodes(head, true);
  wordlist_free(head);
  if (!names) {
    // An expression that does not parse is a failure of the command.
    return 1;
  }
  int result = 0;
  int vec_counter = 1;
  // The loop stops at the first hard failure because result is non-zero. Skipped vectors leave
  // result at 0.
  for (pnode* pn = names; pn && result == 0; pn = pn->pn_next) {
    dvec* d = ft_evaluate(pn);
    for (dvec* v = d; v; v = v->v_chain) {
      if (v->v_length != scale->v_length) {
        err_printf("Error: lengths don't match: %d, %d\n", v->v_length, scale->v_length);
        continue;
      }
      if (!isreal(v)) {
        err_printf("Error: %s isn't real!\n", v->v_name);
        continue;
      }
      std::vector<double> x;
      int n = gridsize;
      // A positive degree resamples the last full period onto an even grid. Degree 0 instead uses
      // every raw sample as it stands, whatever the time span.
      if (degree > 0) {
        double tmin = scale->v_realdata[0], tmax = tmin;
        for (int i = 0; i < scale->v_length; i++) {
          tmin = std::fmin(tmin, scale->v_realdata[i]);
          tmax = std::fmax(tmax, scale->v_realdata[i]);
        }
        double period = 1.0 / f0;
        // At least one whole period of the fundamental must lie inside the scale's range.
        if (period > tmax - tmin) {
          err_printf("Error: wavelength longer than time span\n");
          result = 1;
          break;
        }
        // Takes the last period of the scale. For a scale from 0 to 10 ms and f0 = 1 kHz, start is
        // 9 ms and span is 1 ms. When the period equals the whole span, start is tmin.
        double start = period < tmax - tmin ? tmax - period : tmin;
        double span = tmax - start;
        std::vector<double> grid(n);
        // Grid points run from start up to, but not including, tmax. With the example above and
        // 200 points, they go from 9 ms to 9.995 ms in 5 µs steps, so the endpoint is not counted
        // twice as the start of the next period.
        for (int i = 0; i < n; i++) grid[i] = start + i * span / n;
        x.assign(n, 0.0);
        if (!ft_interpolate(v->v_realdata, x.data(), scale->v_realdata, v->v_length, grid.data(), n, degree)) {
          err_printf("Error: can't interpolate\n");
          result = 1;
          break;
        }
      } else {
        x.assign(v->v_realdata, v->v_realdata + v->v_length);
        n = v->v_length;
      }
      std::vector<double> freq(nfreqs), mag(nfreqs), phase(nfreqs), nmag(nfreqs), nphase(nfreqs);
      // Computes a plain discrete Fourier sum per harmonic: ps against sine and qs against cosine.
      // Harmonic 0 is the mean. Other harmonics are scaled by 2/n. The phase is atan2(cos part,
      // sin part), so a pure sine sampled from its zero gives 0° and a cosine gives 90°.
      for (int k = 0; k < nfreqs; k++) {
        double ps = 0, qs = 0;
        for (int i = 0; i < n; i++) {
          double a = 2.0 * M_PI * k * i / n;
          ps += x[i] * std::sin(a);
          qs += x[i] * std::cos(a);
        }
        if (k == 0) {
          freq[0] = 0;
          mag[0] = qs / n;
          phase[0] = nmag[0] = nphase[0] = 0;
        } else {
          double a = 2 * ps / n, b = 2 * qs / n;
          freq[k] = k * f0;
          mag[k] = std::sqrt(a * a + b * b);
          phase[k] = std::atan2(b, a) * 180.0 / M_PI;
        }
      }
      // Normalises each harmonic to the fundamental, giving 0 when the fundamental is 0. THD
      // counts harmonics 2 and up. For example, normalised magnitudes 0.03 and 0.04 give
      // sqrt(0.0025) = 5 %. With nfreqs of 1 or 2, THD is 0.
      double thd = 0;
      for (int k = 1; k < nfreqs; k++) {
        nmag[k] = mag[1] != 0 ? mag[k] / mag[1] : 0;
        nphase[k] = phase[k] - phase[1];
        if (k >= 2) thd += nmag[k] * nmag[k];
      }
      thd = 100.0 * std::sqrt(thd);
      out_printf("Fourier analysis for %s:\n", v->v_name);
      // The reported grid size is n, which is the raw sample count when the degree is 0.
      out_printf("  No. Harmonics: %d, THD: %g %%, Gridsize: %d, Interpolation Degree: %d\n\n", nfreqs, thd, n, degree);
      out_printf("Harmonic %-*s %-*s %-*s %-*s %-*s\n", w, "Frequency", w, "Magnitude", w, "Phase", w, "Norm. Mag", w,
                 "Norm. Phase");
      out_printf("-------- %-*s %-*s %-*s %-*s %-*s\n", w, "---------", w, "---------", w, "-----", w, "---------", w,
                 "-----------");
      for (int k = 0; k < nfreqs; k++)
        out_printf(" %-4d    %-*s %-*s %-*s %-*s %-*s\n", k, w, num(freq[k]).c_str(), w, num(mag[k]).c_str(), w,
                   num(phase[k]).c_str(), w, num(nmag[k]).c_str(), w, num(nphase[k]).c_str());
      out_printf("\n");
      if (!nosave) {
        // The name joins the call number and vector number with no separator; call 1, vector 2
        // gives thd12.
        dvec* t = result_vector("thd" + std::to_string(call_counter) + std::to_string(vec_counter), 1);
        t->v_realdata[0] = thd;
        t->v_plot = pl;
        vec_new(t);
        // Saves a 3 × nfreqs array stored row by row: frequencies, then magnitudes, then phases.
        // The normalised columns are printed but not saved.
        dvec* f = result_vector("fourier" + std::to_string(call_counter) + std::to_string(vec_counter), 3 * nfreqs);
        for (int k = 0; k < nfreqs; k++) {
          f->v_realdata[k] = freq[k];
          f->v_realdata[nfreqs + k] = mag[k];
          f->v_realdata[2 * nfreqs + k] = phase[k];
        }
        f->v_numdims = 2;
        f->v_dims[0] = 3;
        f->v_dims[1] = nfreqs;
        f->v_plot = pl;
        vec_new(f);
        // Advances only for vectors that were saved, so fournosave leaves numbering untouched.
        vec_counter++;
      }
    }
  }
  // The parsed expressions are released only after every vector has been evaluated, including when
  // the loop ended on an error.
  pnode_release(names);
  if (result == 0) call_counter++;
  return result;
}

// Rejects a missing plot here; fourier_analysis itself also rejects a plot without a scale.
int fourier_dotcards(const std::vector<std::string>& words, plot* pl) {
  if (!pl) return 1;
  return fourier_analysis(words, pl);
}

// Does nothing without a current plot. The command's words are copied into strings, and the
// analysis result is not used.
void com_fourier(wordlist* words) {
  if (!plot_cur) return;
  std::vector<std::string> w;
  for (wordlist* x = words; x; x = x->wl_next) w.emplace_back(x->wl_word);
  fourier_analysis(w, plot_cur);
}
