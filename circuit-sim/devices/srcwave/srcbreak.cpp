// Breakpoints of the source time functions: the voltage source keeps a threshold and plans
// its next corner ahead; the current source places the next corner while the present time
// point is itself a breakpoint.
#include <cmath>

#include "fft.h"
#include "rng.h"
#include "srcwave.h"

namespace {

// coeff returns coefficient i when present. coeffNz also falls back to the default when that
// coefficient is 0.
inline double coeff(const SRCwave* w, int i, double dflt) { return w->order > i ? w->coeffs[i] : dflt; }
inline double coeffNz(const SRCwave* w, int i, double dflt) {
  return (w->order > i && w->coeffs[i] != 0.0) ? w->coeffs[i] : dflt;
}

// params[2] scales and params[3] offsets the draw. Types 1 to 4 draw uniform, gaussian,
// exponential and poisson values; any other type gives 0.
void drawRandom(trrandom_state* s) {
  double p1 = s->params[2], p2 = s->params[3];
  switch (s->rndType) {
    case 1: s->value = p2 + p1 * rand_uniform_signed(); break;
    case 2: s->value = p2 + p1 * rand_gauss(); break;
    case 3: s->value = p2 + rand_exponential(p1); break;
    case 4: s->value = p2 + rand_poisson(p1); break;
    default: s->value = 0.0; break;
  }
}

void freeNoiseTables(const char* who) {
  if (ENGcvdebug()) ENGprintf(stdout, "%s: free fft tables\n", who);
  fft_free();
}

// Equal within 3 units in the last place.
inline bool same(double a, double b) { return almost_equal_ulps(a, b, 3) != 0; }

struct Pulse {
  double td, tr, tf, pw, per, limit, shift;
};
// Rise and fall default to the print step, and width and period to the stop time, when missing or
// 0.
Pulse pulseOf(const SRCwave* w, const CKTcircuit* ckt) {
  Pulse p;
  p.td = coeff(w, 2, 0.0);
  p.tr = coeffNz(w, 3, ckt->CKTprintStep);
  p.tf = coeffNz(w, 4, ckt->CKTprintStep);
  p.pw = coeffNz(w, 5, ckt->CKTstopTime);
  p.per = coeffNz(w, 6, ckt->CKTstopTime);
  if (SRCpulsePhaseMode()) {
    // The eighth value is a phase: no count limit, the time is shifted instead.
    p.limit = 1e99;
    p.shift = SRCpulseShift(w, p.per);
  } else {
    // A count in coefficient 7 limits the pulse train. For example, 3 periods of 1e-6 stop the
    // breaks beyond local time 3e-6.
    p.limit = (w->order > 7 && w->coeffs[7] > 0) ? w->coeffs[7] * p.per : 1e99;
    p.shift = 0.0;
  }
  return p;
}

}  // namespace

// Runs only in transient modes. B is the time before which no new break is planned. Each planned
// break is stored less the gap, so the time point that lands on it passes the t >= B test.
int SRCvoltageBreaks(SRCwave* w, CKTcircuit* ckt) {
  if (!(ckt->CKTmodeWord & (MODETRAN | MODETRANOP))) return OK;
  double t = ckt->CKTcurTime;
  double gap = ckt->CKTbreakMinGap;
  double& B = w->breakThreshold;
  int err = OK;
  switch (w->function) {
    case SRC_PULSE: {
      Pulse p = pulseOf(w, ckt);
      // tp is the time since the delay, folded into one period.
      double tp = t - p.td + p.shift;
      if (tp > p.limit) break;
      if (tp >= p.per) tp -= std::floor(tp / p.per) * p.per;
      if (t < B) break;
      // m = tp + gap selects the next corner beyond the gap. For example, with tr = 1e-9, pw =
      // 5e-9 and tp = 2e-9, d = 6e-9 - 2e-9 = 4e-9.
      double m = tp + gap, d;
      if (m < 0) d = -tp;
      else if (p.tr > m) d = p.tr - tp;
      else if (p.tr + p.pw > m) d = p.tr + p.pw - tp;
      else if (p.tr + p.pw + p.tf > m) d = p.tr + p.pw + p.tf - tp;
      else d = p.per - tp;
      B = t + d;
      err = CKTaddBreak(ckt, B);
      B -= gap;
      break;
    }
    case SRC_PWL: {
      // Coefficients are (time, value) pairs; with fewer than two there is nothing to plan.
      if (t < B || w->order < 2) break;
      const double* c = w->coeffs;
      int points = w->order / 2;
      double tlast = c[2 * (points - 1)];
      double tp = t - w->td;
      // Past the last point without repeat, the threshold moves to the stop time. With repeat, tp
      // is folded into the span from the repeat point to the last point.
      if (tp > tlast) {
        if (!w->repeatGiven) {
          B = ckt->CKTstopTime;
          break;
        }
        double tr = c[w->repeatIndex], span = tlast - tr;
        tp = tr + (tp - tr) - std::floor((tp - tr) / span) * span;
      }
      for (int k = 0; k < points; k++) {
        if (c[2 * k] > tp + gap) {
          // The first point beyond tp + gap is translated back to circuit time by adding t - tp.
          B = c[2 * k] + t - tp;
          err = CKTaddBreak(ckt, B);
          B -= gap;
          break;
        }
      }
      break;
    }
    // Nothing is planned when both the sample step and the telegraph amplitude are 0; at t = 0 the
    // FFT tables are freed.
    case SRC_TRNOISE: {
      trnoise_state* s = w->trnoise;
      if (!s || (s->TS == 0.0 && s->RTSAM == 0.0)) break;
      if (t == 0.0) freeNoiseTables("VSRC");
      if (s->TS > 0 && t >= B) {
        // A negative B marks the first break, placed at TS; later breaks step by TS.
        B = B < 0 ? s->TS : B + s->TS;
        err = CKTaddBreak(ckt, B);
        B -= gap;
        if (err) break;
      }
      // Telegraph noise draws a capture time and an emission time exponentially. The break goes at
      // capture, then at emission once t is within the gap of capture; at or past emission a new
      // pair is drawn.
      if (s->RTSAM > 0) {
        if (t == 0.0) {
          s->RTScapTime = rand_exponential(s->RTSCAPT);
          s->RTSemTime = s->RTScapTime + rand_exponential(s->RTSEMT);
          err = CKTaddBreak(ckt, s->RTScapTime);
        } else {
          if (std::fabs(t - s->RTScapTime) <= gap) err = CKTaddBreak(ckt, s->RTSemTime);
          if (!err && t >= s->RTSemTime - gap) {
            s->RTScapTime = t + rand_exponential(s->RTSCAPT);
            s->RTSemTime = s->RTScapTime + rand_exponential(s->RTSEMT);
            err = CKTaddBreak(ckt, s->RTScapTime);
          }
        }
      }
      break;
    }
    case SRC_TRRANDOM: {
      trrandom_state* s = w->trrandom;
      if (!s) break;
      double ts = s->params[0], td = s->params[1];
      // With a delay, the first break is at td; after that, each step of ts adds a break and draws
      // a new value.
      if (t == 0.0 && td > 0) {
        err = CKTaddBreak(ckt, td);
        B = td;
      } else if (t >= B) {
        B = B < 0 ? ts : B + ts;
        err = CKTaddBreak(ckt, B);
        B -= gap;
        drawRandom(s);
      }
      break;
    }
    default:
      break;
  }
  return err;
}

// Breaks are added only while the present time point is a breakpoint: the code finds the corner t
// sits on and adds the following one.
int SRCcurrentBreaks(SRCwave* w, CKTcircuit* ckt) {
  if (!(ckt->CKTmodeWord & (MODETRAN | MODETRANOP))) return OK;
  double t = ckt->CKTcurTime;
  bool atBreak = ckt->CKTatBreakpoint != 0;
  int err = OK;
  switch (w->function) {
    case SRC_PULSE: {
      Pulse p = pulseOf(w, ckt);
      double tp = t - p.td + p.shift;
      if (tp > p.limit) break;
      // The corners below are placed relative to the shifted delay.
      p.td -= p.shift;  // the corners below are placed relative to the shifted delay
      double base = 0.0;
      if (tp >= p.per) {
        base = std::floor(tp / p.per) * p.per;
        tp -= base;
      }
      if (!atBreak) break;
      // Corners are matched within 1e-7 of the pulse width.
      double eps = 1e-7 * p.pw;
      double td = p.td, tr = p.tr, pw = p.pw, tf = p.tf, per = p.per;
      double at = -1;
      if (tp <= 0 || tp >= tr + pw + tf) {
        if (std::fabs(tp) <= eps) at = base + td + tr;
        else if (std::fabs(tr + pw + tf - tp) <= eps) at = base + per + td;
        else if (tp == -td) at = base + td;
        else if (std::fabs(per - tp) <= eps) at = base + td + tr + per;
      } else if (tp < tr) {
        if (std::fabs(tp) <= eps) at = base + td + tr;
        else if (std::fabs(tp - tr) <= eps) at = base + td + tr + pw;
      } else if (tp <= tr + pw) {
        if (std::fabs(tp - tr) <= eps) at = base + td + tr + pw;
        else if (std::fabs(tr + pw - tp) <= eps) at = base + td + tr + pw + tf;
      } else {
        if (std::fabs(tp - tr - pw) <= eps) at = base + td + tr + pw + tf;
        else if (std::fabs(tp - tr - pw - tf) <= eps) at = base + td + per;
      }
      // at stays -1 when t matches no corner, and then no break is added.
      if (at >= 0) err = CKTaddBreak(ckt, at);
      break;
    }
    case SRC_PWL: {
      const double* c = w->coeffs;
      int points = w->order / 2;
      if (points < 1) break;
      // Before the first point, a break at the first point is requested.
      if (t < c[0]) {
        CKTaddBreak(ckt, c[0]);  // the result does not matter here
        break;
      }
      // An order of 3 or less holds a single point, with no next point to place.
      if (w->order <= 3) break;
      // When t equals a point's time, the next point becomes the break.
      for (int k = 0; k + 1 < points; k++)
        if (same(c[2 * k], t)) {
          err = CKTaddBreak(ckt, c[2 * k + 2]);
          break;
        }
      break;
    }
    case SRC_TRNOISE: {
      trnoise_state* s = w->trnoise;
      if (!s || (s->TS == 0.0 && s->RTSAM == 0.0)) break;
      if (t == 0.0) freeNoiseTables("ISRC");
      if (atBreak && s->TS > 0) {
        // n is the nearest multiple of TS. For example, TS = 1e-9 and t = 3e-9 give n = 3 and a
        // break at 4e-9.
        long n = static_cast<long>(std::floor(t / s->TS + 0.5));
        if (same(n * s->TS, t)) err = CKTaddBreak(ckt, (n + 1) * s->TS);
        if (err) break;
      }
      if (s->RTSAM > 0) {
        if (t == 0.0) {
          s->RTScapTime = rand_exponential(s->RTSCAPT);
          s->RTSemTime = s->RTScapTime + rand_exponential(s->RTSEMT);
          if (atBreak) err = CKTaddBreak(ckt, s->RTScapTime);
        } else if (same(s->RTScapTime, t)) {
          err = CKTaddBreak(ckt, s->RTSemTime);
        } else if (same(s->RTSemTime, t)) {
          s->RTScapTime = t + rand_exponential(s->RTSCAPT);
          s->RTSemTime = s->RTScapTime + rand_exponential(s->RTSEMT);
          if (atBreak) err = CKTaddBreak(ckt, s->RTScapTime);
        }
      }
      break;
    }
    case SRC_TRRANDOM: {
      trrandom_state* s = w->trrandom;
      if (!s) break;
      double ts = s->params[0], td = s->params[1];
      double tp = t - td;
      if (tp < 0 || !atBreak || ts <= 0) break;
      // The same rounding, offset by td. For example, ts = 1e-6, td = 2e-6 and t = 5e-6 give n =
      // 3, a break at 6e-6 and a fresh value.
      long n = static_cast<long>(std::floor(tp / ts + 0.5));
      if (same(n * ts, tp)) {
        err = CKTaddBreak(ckt, (n + 1) * ts + td);
        drawRandom(s);
      }
      break;
    }
    default:
      break;
  }
  return err;
}
