// The spectrum commands fft, psd and spec: frequency-domain plots of transient waveforms.
#include <strings.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "fft.h"
#include "lexer.h"
#include "spectral.h"
#include "streams.h"
#include "variables.h"
#include "veclimit.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// Builds the plot's date string from the current local time; strftime writes into a 64-byte
// buffer, which this layout stays well under.
std::string now_text() {
  time_t t = time(nullptr);
  char buf[64];
  struct tm tmv;
  localtime_r(&t, &tmv);
  strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
  return buf;
}

// The accepted input vectors of the expressions in WORDS (evaluated in the current plot).
std::vector<dvec*> inputs(wordlist* words, const dvec* scale, bool spec, pnode** trees) {
  // Vectors whose length differs from the time scale, complex vectors and vectors of time type are
  // left out, each with its own message except the time ones. The parse trees go back through
  // *trees so the caller can release them only after it has copied what it needs.
  std::vector<dvec*> out;
  *trees = ft_words_to_pnodes(words, true);
  for (pnode* pn = *trees; pn; pn = pn->pn_next) {
    // One expression can yield a chain of vectors through v_chain, and each link is checked on its
    // own.
    for (dvec* v = ft_evaluate(pn); v; v = v->v_chain) {
      if (v->v_length != scale->v_length) {
        if (spec)
          err_printf("Error: lengths don't match: %d, %d\n", v->v_length, scale->v_length);
        else
          err_printf("Error: lengths of %s vectors don't match: %d, %d\n", v->v_name, v->v_length, scale->v_length);
        continue;
      }
      if (!isreal(v)) {
        err_printf("Error: %s isn't real!\n", v->v_name);
        continue;
      }
      // Time-typed vectors are dropped without a message, so asking for the scale itself gives no
      // result.
      if (v->v_type == SV_TIME) continue;
      out.push_back(v);
    }
  }
  return out;
}

// Pairs a new spectrum plot with its frequency scale, so the caller can fill the scale and attach
// its result vectors to the plot.
struct spectrum_plot {
  plot* pl;
  dvec* freq;
};

// Takes the title from the plot at the head of plot_list before the new one is pushed, or an empty
// title when there is none. The new plot becomes current, and a real frequency vector of LENGTH
// points becomes its scale; the caller fills in its values.
spectrum_plot make_plot(const char* name, int length) {
  plot* before = plot_list;
  plot* pl = plot_create("spectrum");
  pl->pl_title = copy_string(before && before->pl_title ? before->pl_title : "");
  pl->pl_name = copy_string(name);
  pl->pl_date = copy_string(now_text().c_str());
  pl->pl_xdim = pl->pl_ydim = -1;
  plot_push(pl);
  plot_make_current(pl);
  dvec* f = dvec_create(copy_string("frequency"), SV_FREQUENCY, static_cast<short>(DV_REAL | DV_PRINT | DV_PERMANENT),
                        length, nullptr);
  f->v_plot = pl;
  vec_new(f);
  pl->pl_scale = f;
  return {pl, f};
}

// fft, psd and spec all need a current plot whose scale is real and of time type. On success
// *scale points to that scale.
bool time_scale(const char* cmd, dvec** scale) {
  if (!plot_cur || !plot_cur->pl_scale) {
    err_printf("Error: no vectors loaded.\n");
    return false;
  }
  *scale = plot_cur->pl_scale;
  if (!isreal(*scale) || (*scale)->v_type != SV_TIME) {
    err_printf("Error: %s needs real time scale\n", cmd);
    return false;
  }
  return true;
}

// fft and psd share everything up to the powers.
void fft_like(wordlist* words, bool psd, int average) {
  dvec* scale;
  if (!time_scale("fft", &scale)) return;
  int n = scale->v_length;
  if (n < 1) return;
  const double* t = scale->v_realdata;
  double tmax = t[n - 1], span = t[n - 1] - t[0];
  // N is the smallest power of two not below n, and m is its exponent, for example n = 1000 gives
  // N = 1024, m = 10 and 24 zeros of padding.
  int N = 1, m = 0;
  while (N < n) {
    N <<= 1;
    m++;
  }
  // One-sided spectrum from DC to Nyquist, for example 513 bins when N = 1024.
  int L = N / 2 + 1;
  char wname[513] = "hanning";
  // The window stays "hanning" unless the variable specwindow is set.
  cp_getvar("specwindow", CP_STRING, wname, sizeof wname);
  int order = 2;
  // An unset order, or one of 1 or less, becomes 2.
  if (!cp_getvar("specwindoworder", CP_NUM, &order, 0) || order <= 1) order = 2;
  pnode* trees = nullptr;
  std::vector<dvec*> vecs = inputs(words, scale, false, &trees);
  if (vecs.empty()) {
    pnode_release(trees);
    return;
  }
  std::vector<double> win(n);
  // The window covers only the n real samples, because the padded ones are zero anyway. When
  // fft_window_fill reports failure the command ends here.
  if (!fft_window_fill(wname, win.data(), t, n, tmax, span, order)) {
    pnode_release(trees);
    return;
  }
  // The data and short names are copied so they stay usable after pnode_release below.
  std::vector<std::vector<double>> inputs_copy;
  for (dvec* v : vecs) inputs_copy.emplace_back(v->v_realdata, v->v_realdata + n);
  std::vector<std::string> names;
  for (dvec* v : vecs) {
    char* s = vec_short_name(v);
    names.emplace_back(s);
    tfree(s);
  }
  pnode_release(trees);
  const char* tag = psd ? "PSD" : "FFT";
  spectrum_plot sp = make_plot(psd ? "PSD" : "Spectrum", L);
  // Bin j lies at j/span*n/N Hz; with span 1e-3 s, n = 1000 and N = 1024, bin 1 is
  // 1/1e-3*1000/1024 = 976.5625 Hz.
  for (int j = 0; j < L; j++) sp.freq->v_realdata[j] = j / span * n / N;
  out_printf("%s: Time span: %g s, input length: %d, zero padding: %d\n", tag, span, n, N - n);
  out_printf("%s: Frequency resolution: %g Hz, output length: %d\n", tag, 1.0 / span, L);
  std::vector<double> buf(N);
  fft_init(m);
  for (size_t k = 0; k < inputs_copy.size(); k++) {
    // Windowed samples fill the first n places and the rest is zero padding.
    for (int i = 0; i < N; i++) buf[i] = i < n ? inputs_copy[k][i] * win[i] : 0.0;
    // The transform works in place. The code below reads buf[0] as DC, buf[1] as the real Nyquist
    // term, and buf[2i], buf[2i+1] as the real and imaginary parts of bin i.
    fft_real_forward(buf.data(), m, 1);
    dvec* r = dvec_create(copy_string(names[k].c_str()), SV_NOTYPE, static_cast<short>(DV_COMPLEX | DV_PERMANENT), L,
                          nullptr);
    r->v_plot = sp.pl;
    cx_complex* out = r->v_compdata;
    if (!psd) {
      // Amplitudes are divided by N/2 and DC is halved once more. For N = 1, D is set to 1 instead
      // of 0.5.
      double D = N / 2.0;
      if (N == 1) D = 1;
      out[0] = {buf[0] / D * 0.5, 0};
      if (N > 3)
        for (int i = 1; i < N / 2; i++) out[i] = {buf[2 * i] / D, buf[2 * i + 1] / D};
      if (N > 1) out[N / 2] = {buf[1] / D, 0};
    } else {
      std::vector<double> P(L, 0.0);
      // Power per bin is |X|^2/N^2, doubled for the inner bins, which stand for both signs of
      // frequency; DC and Nyquist are not doubled.
      double NN = (double)N * N;
      P[0] = buf[0] * buf[0] / NN;
      double sum = P[0];
      if (N > 3)
        for (int i = 1; i < N / 2; i++) {
          P[i] = 2 * (buf[2 * i] * buf[2 * i] + buf[2 * i + 1] * buf[2 * i + 1]) / NN;
          sum += P[i];
          // Once the running sum becomes infinite the loop stops, and the remaining inner bins
          // stay at zero.
          if (sum > DBL_MAX) break;
        }
      if (N > 1) {
        P[N / 2] = buf[1] * buf[1] / NN;
        sum += P[N / 2];
      }
      double fmax = sp.freq->v_realdata[L - 1];
      out_printf("Total noise power up to Nyquist frequency %5.3e Hz: %e V^2 (or A^2), \nNoise voltage or current: %e V (or A)\n",
                 fmax, sum, std::sqrt(sum));
      // Moving average over `average` bins with half-width h. With average = 5, h = 2 and L = 513:
      // i = 0 sums bins 0..1, i = 1 sums 0..2, i = 2..510 sum i-2..i+2, i = 511 sums 510..512 and
      // i = 512 sums 511..512. With average = 1, each bin stands alone.
      int h = average / 2;
      for (int i = 0; i < L; i++) {
        double s = 0;
        int from, count;
        if (i < h) {
          from = 0;
          count = h + i;
        } else if (i <= L - h - 1) {
          from = i - h;
          count = average;
        } else {
          int q = i - (L - h);
          count = 2 * h - 1 - q;
          from = L - count;
        }
        // Falls back to the single bin i when the edge formula gives no bins.
        if (count < 1) {
          from = i;
          count = 1;
        }
        for (int j = from; j < from + count && j < L; j++) s += P[j];
        double smoothed = s / count;
        // Divides by fmax/L, close to the bin width, to give power per hertz; a zero fmax yields
        // zeros.
        out[i] = {fmax != 0 ? smoothed * L / fmax : 0.0, 0};
      }
    }
    vec_new(r);
  }
}

// D is the distance of a sample from the last time point and W the window length, so u runs from
// -1 to 0 inside the window. "none" gives 1 everywhere. Past W, known names give 0 and unknown
// ones clear *ok. At the centre u = -0.5: hanning gives 1-cos(-pi) = 2 and triangle gives 2-|0| =
// 2, while both fall to 0 at u = 0 and u = -1.
double window_value(const char* name, double d, double W, double u, int order, bool* ok) {
  *ok = true;
  if (strcmp(name, "none") == 0) return 1;
  if (d > W) {
    if (strcmp(name, "rectangular") && strcmp(name, "hanning") && strcmp(name, "cosine") && strcmp(name, "hamming") &&
        strcmp(name, "triangle") && strcmp(name, "bartlet") && strcmp(name, "blackman") && strcmp(name, "gaussian"))
      *ok = false;
    return 0;
  }
  if (strcmp(name, "rectangular") == 0) return 1;
  if (strcmp(name, "hanning") == 0 || strcmp(name, "cosine") == 0) return 1 - std::cos(2 * M_PI * u);
  if (strcmp(name, "hamming") == 0) return 1 - 0.8518518518518519 * std::cos(2 * M_PI * u);
  if (strcmp(name, "triangle") == 0 || strcmp(name, "bartlet") == 0) return 2 - std::fabs(4 * u + 2);
  if (strcmp(name, "blackman") == 0)
    return 1 - 1.1904761904761905 * std::cos(2 * M_PI * u) + 0.1904761904761905 * std::cos(4 * M_PI * u);
  if (strcmp(name, "gaussian") == 0) {
    // ORDER is the gaussian's shape parameter g, and v runs from 1 to -1 across the window.
    double g = order, v = 1 - 2 * d / W;
    return std::exp(-0.5 * g * v * v) / ((0.5 - std::erfc(std::sqrt(g))) * std::sqrt(2 * M_PI / g));
  }
  *ok = false;
  return 0;
}

// True when numparse accepts W, which it reports with a non-negative return.
bool number_of(const char* w, double* out) {
  const char* p = w;
  return numparse(&p, false, out) >= 0;
}

}  // namespace

// An average of 1 makes the PSD smoothing a no-op; fft never reaches it.
void com_fft(wordlist* words) { fft_like(words, false, 1); }

// The first word is always taken off the expression list, even when it is not a whole number of at
// least 1; in that case the count is 1.
void com_psd(wordlist* words) {
  double a = 0;
  int average = 1;
  if (!number_of(words->wl_word, &a) || a != std::floor(a) || a < 1)
    out_printf("Number of averaged data points:  1\n");
  else
    average = (int)a;
  fft_like(words->wl_next, true, average);
}

// Expects start, stop and step frequencies, then expressions. The spectrum is computed directly at
// each requested frequency instead of through an FFT.
void com_spec(wordlist* words) {
  dvec* scale;
  if (!time_scale("spec", &scale)) return;
  int n = scale->v_length;
  const double* t = scale->v_realdata;
  double tmax = t[n - 1], span = t[n - 1] - t[0];
  wordlist* w = words;
  double f1, f2, df;
  if (!number_of(w->wl_word, &f1) || f1 < 0) {
    err_printf("Error: bad start freq %s\n", w->wl_word);
    return;
  }
  w = w->wl_next;
  if (!number_of(w->wl_word, &f2) || f2 <= f1) {
    err_printf("Error: bad stop freq %s\n", w->wl_word);
    return;
  }
  w = w->wl_next;
  if (!number_of(w->wl_word, &df) || df > f2 - f1) {
    err_printf("Error: bad step freq %s\n", w->wl_word);
    return;
  }
  w = w->wl_next;
  // For example, n = 1000 samples over 1e-3 s allow at most 500 kHz.
  if (f2 > n * 0.5 / span) {
    err_printf("Error: nyquist limit exceeded, try stop freq less than %e Hz\n", (n / 2) / span);
    return;
  }
  // The window is the longest whole number of step periods that fits in the span, with the factor
  // absorbing rounding. For example, df = 1e4 and span 2.5e-4 give trunc(2.5) = 2 and W = 2e-4 s;
  // df*span below 1 gives W = 0.
  double W = std::trunc(df * span * 1.000000000001) / df;
  if (W <= 0) {
    err_printf("Error: time span limits step freq to %1.1e Hz\n", 1 / span);
    return;
  }
  // The start is moved down to a multiple of the step.
  f1 = std::trunc(f1 / df * 1.000000000001) * df;
  if (!cx_length_ok(std::trunc((f2 - f1) / df + 1.0) + 1, "spec")) return;
  // For example, f1 = 0, f2 = 1000 and df = 300 give trunc(4.33) = 4 points (0, 300, 600, 900).
  // Because 1000 > 900, L becomes 5, and the last point lies at 1200 Hz.
  int L = (int)std::trunc((f2 - f1) / df + 1.0);
  if (f2 > (L - 1) * df + f1) L++;
  char wname[513] = "hanning";
  cp_getvar("specwindow", CP_STRING, wname, sizeof wname);
  int order = 2;
  if (!cp_getvar("specwindoworder", CP_NUM, &order, 0) || order <= 1) order = 2;
  std::vector<double> win(n);
  // An unknown window name ends the command before any expression is evaluated.
  for (int i = 0; i < n; i++) {
    bool ok;
    double d = tmax - t[i];
    win[i] = window_value(wname, d, W, (t[i] - tmax) / W, order, &ok);
    if (!ok) {
      err_printf("Warning: unknown window type %s\n", wname);
      return;
    }
  }
  pnode* trees = nullptr;
  std::vector<dvec*> vecs = inputs(w, scale, true, &trees);
  if (vecs.empty()) {
    pnode_release(trees);
    return;
  }
  std::vector<std::vector<double>> xs;
  std::vector<std::string> names;
  std::vector<int> types;
  for (dvec* v : vecs) {
    xs.emplace_back(v->v_realdata, v->v_realdata + n);
    char* s = vec_short_name(v);
    names.emplace_back(s);
    tfree(s);
    types.push_back(v->v_type);
  }
  pnode_release(trees);
  std::vector<double> time(t, t + n);
  spectrum_plot sp = make_plot("Spectrum", L);
  std::vector<dvec*> results;
  std::vector<double> mean(xs.size(), 0.0);
  for (size_t k = 0; k < xs.size(); k++) {
    dvec* r = dvec_create(copy_string(names[k].c_str()), types[k], static_cast<short>(DV_COMPLEX | DV_PERMANENT), L,
                          nullptr);
    r->v_plot = sp.pl;
    results.push_back(r);
    // The windowed mean skips sample 0 and divides by n-1, just as the sums below do.
    for (int i = 1; i < n; i++) mean[k] += xs[k][i] * win[i] / (n - 1);
  }
  bool trace = cp_isset("spectrace");
  for (int k = 0; k < L; k++) sp.freq->v_realdata[k] = df * k + f1;
  // When the start is 0 Hz, point 0 is not transformed; it is set to the mean afterwards.
  for (int k = (f1 == 0 ? 1 : 0); k < L; k++) {
    double f = df * k + f1;
    // Progress goes to the error stream with a carriage return, and the line is blanked when the
    // loop ends.
    if (trace) err_printf("spec: %e Hz: \r", f);
    for (size_t v = 0; v < xs.size(); v++) {
      double re = 0, im = 0;
      for (int i = 1; i < n; i++) {
        // Each sample's deviation from the mean is windowed, scaled by 2/(n-1) and correlated with
        // cos and sin at its own time, so uneven time steps are used as they are.
        double a = (xs[v][i] - mean[v]) * 2 * win[i] / (n - 1);
        double ph = 2 * M_PI * time[i] * f;
        re += a * std::cos(ph);
        im += a * std::sin(ph);
      }
      results[v]->v_compdata[k] = {re, im};
    }
  }
  if (trace) err_printf("                           \r");
  if (f1 == 0)
    for (size_t v = 0; v < xs.size(); v++) results[v]->v_compdata[0] = {mean[v], 0};
  for (dvec* r : results) vec_new(r);
}
