// Source time functions: storage and values.
#include "srcwave.h"

#include <cmath>
#include <cstring>

#include "alloc.h"
#include "rng.h"
#include "compat_modes.h"

namespace {

// MDI warnings: printed once per process for each source side.
bool mdiLimitedWarned[2] = {false, false};
bool mdiZeroWarned[2] = {false, false};

// Yields the stored value at index i when the vector has more than i entries, otherwise the
// default; an explicit 0 is kept.
inline double coeff(const SRCwave* w, int i, double dflt) { return w->order > i ? w->coeffs[i] : dflt; }
// A coefficient that falls back when missing or given as 0.
inline double coeffNz(const SRCwave* w, int i, double dflt) {
  // Rise, fall, width, period and the FM carrier use this so that a 0 behaves like an omitted
  // value and never reaches a divisor.
  return (w->order > i && w->coeffs[i] != 0.0) ? w->coeffs[i] : dflt;
}

double pulseValue(const SRCwave* w, const CKTcircuit* ckt, double t) {
  double v1 = w->coeffs[0], v2 = w->coeffs[1];
  double td = coeff(w, 2, 0.0);
  double tr = coeffNz(w, 3, ckt->CKTprintStep);
  double tf = coeffNz(w, 4, ckt->CKTprintStep);
  double pw = coeffNz(w, 5, ckt->CKTstopTime);
  double per = coeffNz(w, 6, ckt->CKTstopTime);
  // Time measured from the end of the delay; before the delay the function holds the first value.
  double tp = t - td;
  if (SRCpulsePhaseMode()) {
    // In phase mode the shift from SRCpulseShift is at most 0, so a positive phase moves the
    // waveform earlier.
    tp += SRCpulseShift(w, per);
  } else {
    // A positive eighth value counts pulses: with per = 1e-3 and a count of 3, every time past
    // 3e-3 after the delay returns v1. Without it the limit is effectively unbounded.
    double limit = (w->order > 7 && w->coeffs[7] > 0) ? w->coeffs[7] * per : 1e99;
    if (tp > limit) return v1;  // the pulses have stopped
  }
  // Folds the time into one period: per = 1e-3 and tp = 2.5e-3 give 0.5e-3. A tp exactly equal to
  // per is not folded and is handled by the tests below.
  if (tp > per) tp -= std::floor(tp / per) * per;
  // Covers the delay and a point folded exactly onto a period start.
  if (tp <= 0) return v1;
  if (tp < tr) return v1 + (v2 - v1) * tp / tr;
  // The flat top spans from the end of the rise to the start of the fall, both ends included.
  if (tp <= tr + pw) return v2;
  if (tp < tr + pw + tf) return v2 + (v1 - v2) * (tp - tr - pw) / tf;
  return v1;
}

}  // namespace

bool SRCpulsePhaseMode() {
  return newcompat.xs;
}

double SRCpulseShift(const SRCwave* w, double per) {
  // Without an eighth value there is no phase, so there is no shift.
  if (w->order < 8) return 0.0;
  // The phase in degrees becomes a fraction of a period and is then pulled into (-per, 0]: phase
  // 90 with per 4 gives 1, then -3. Phase 360 gives 0. A negative phase is already at most 0 and
  // skips the loop.
  double s = std::fmod(w->coeffs[7] / 360.0, 1.0) * per;
  while (s > 0) s -= per;
  return s;
}

namespace {

double sineValue(const SRCwave* w, const CKTcircuit* ckt, double t) {
  double vo = w->coeffs[0], va = w->coeffs[1];
  // The default frequency gives one cycle over the whole run.
  double freq = coeffNz(w, 2, 1.0 / ckt->CKTstopTime);
  double td = coeff(w, 3, 0.0), theta = coeff(w, 4, 0.0);
  double phase = coeff(w, 5, 0.0) * M_PI / 180.0;
  double tp = t - td;
  // Before the delay the output stays at the starting point of the sine, so there is no jump when
  // it starts.
  if (tp <= 0) return vo + va * std::sin(phase);
  return vo + va * std::sin(2 * M_PI * freq * tp + phase) * std::exp(-theta * tp);
}

double expValue(const SRCwave* w, const CKTcircuit* ckt, double t) {
  double v1 = w->coeffs[0], v2 = w->coeffs[1];
  double step = ckt->CKTprintStep;
  double td1 = coeffNz(w, 2, step);
  double tau1 = coeffNz(w, 3, step);
  // The fall starts one print step after the rise starts unless it is given.
  double td2 = coeffNz(w, 4, td1 + step);
  double tau2 = coeffNz(w, 5, step);
  if (t <= td1) return v1;
  double v = v1 + (v2 - v1) * (1 - std::exp(-(t - td1) / tau1));
  if (t <= td2) return v;
  // The fall is added to the value the rise has reached, so an unfinished rise carries into the
  // fall.
  return v + (v1 - v2) * (1 - std::exp(-(t - td2) / tau2));
}

double sffmValue(const SRCwave* w, const CKTcircuit* ckt, double t, SRCside side, const char* name) {
  double vo = w->coeffs[0], va = w->coeffs[1];
  // Uses coeff, not coeffNz, so an explicit 0 modulation frequency is kept.
  double fm = coeff(w, 2, 5.0 / ckt->CKTstopTime);
  double fc = coeffNz(w, 4, 500.0 / ckt->CKTstopTime);
  double mdi;
  // With four or fewer values the index defaults to 90 and is capped at fc/fm. For example, fc =
  // 1e6 and fm = 1e5 cap it at 10.
  if (w->order < 4) {
    mdi = 90.0;
    if (fc / fm < 90.0) {
      mdi = fc / fm;
      // side indexes the once-per-process flags: 0 for voltage, 1 for current.
      if (!mdiLimitedWarned[side]) {
        ENGprintf(stderr, "Warning: MDI in %s limited to FC/FM\n", name);
        mdiLimitedWarned[side] = true;
      }
    }
  } else {
    // A given index is clamped into [0, fc/fm], with a separate one-time warning for each bound.
    mdi = w->coeffs[3];
    if (mdi > fc / fm) {
      mdi = fc / fm;
      if (!mdiLimitedWarned[side]) {
        ENGprintf(stderr, "Warning: MDI in %s limited to FC/FM\n", name);
        mdiLimitedWarned[side] = true;
      }
    } else if (mdi < 0) {
      mdi = 0;
      if (!mdiZeroWarned[side]) {
        ENGprintf(stderr, "Warning: MDI in %s set to 0\n", name);
        mdiZeroWarned[side] = true;
      }
    }
  }
  double tp = t, phm, phc;
  // Only the voltage side has a delay at index 5, which moves its phases to 6 and 7. Before that
  // delay it outputs 0, not vo. The current side has no delay and starts at t = 0.
  if (side == SRC_VOLTAGE) {
    tp = t - coeff(w, 5, 0.0);
    phm = coeff(w, 6, 0.0);
    phc = coeff(w, 7, 0.0);
    if (tp <= 0) return 0.0;
  } else {
    phm = coeff(w, 5, 0.0);
    phc = coeff(w, 6, 0.0);
  }
  phm *= M_PI / 180.0;
  phc *= M_PI / 180.0;
  return vo + va * std::sin(2 * M_PI * fc * tp + phc + mdi * std::sin(2 * M_PI * fm * tp + phm));
}

double amValue(const SRCwave* w, const CKTcircuit* ckt, double t) {
  double vo = w->coeffs[0], va = w->coeffs[1];
  double ma = coeff(w, 2, 1.0);
  double fm = coeff(w, 3, 5.0 / ckt->CKTstopTime);
  double fc = coeff(w, 4, 500.0 / ckt->CKTstopTime);
  double td = coeff(w, 5, 0.0);
  double phm = coeff(w, 6, 0.0) * M_PI / 180.0, phc = coeff(w, 7, 0.0) * M_PI / 180.0;
  double tp = t - td;
  // Before the delay the output is 0, not the offset.
  if (tp <= 0) return 0.0;
  // The modulation varies the carrier amplitude around va; ma scales the sine term.
  return vo + (va + ma * std::sin(2 * M_PI * fm * tp + phm)) * std::sin(2 * M_PI * fc * tp + phc);
}

double pwlVoltage(const SRCwave* w, double t) {
  const double* c = w->coeffs;
  // Time-value pairs; an odd trailing value is ignored.
  int points = w->order / 2;
  // The whole table is shifted by the voltage source's PWL delay td.
  double tp = t - w->td;
  if (c[0] >= tp) return c[1];
  double tlast = c[2 * (points - 1)];
  if (tp > tlast) {
    // With no repeat the last value is held after the last point.
    if (!w->repeatGiven) return c[2 * (points - 1) + 1];
    double tr = c[w->repeatIndex];
    double span = tlast - tr;
    // Maps tp back into [tr, tlast]. For points at 0,1,2,3 with repeat at 1, span is 2 and tp = 6
    // gives 1 + 5 - 2*2 = 2.
    tp = tr + (tp - tr) - std::floor((tp - tr) / span) * span;
  }
  // The first segment whose end time reaches tp is interpolated. A zero-length segment gives its
  // later value, so an equal time pair makes a step.
  for (int k = 1; k < points; k++) {
    double t0 = c[2 * (k - 1)], t1 = c[2 * k];
    if (t1 >= tp) {
      double v0 = c[2 * (k - 1) + 1], v1 = c[2 * k + 1];
      if (t1 == t0) return v1;
      return v0 + (v1 - v0) * (tp - t0) / (t1 - t0);
    }
  }
  return c[2 * (points - 1) + 1];
}

double pwlCurrent(const SRCwave* w, double t) {
  const double* c = w->coeffs;
  int points = w->order / 2;
  // The current variant has no delay or repeat. Before the first point it holds the first value.
  if (t < c[0]) return c[1];
  for (int k = 0; k + 1 < points; k++) {
    double t0 = c[2 * k], t1 = c[2 * k + 2];
    // A time exactly on a point gives that point's value. Only times strictly inside a segment are
    // interpolated, so zero-length segments are passed over.
    if (t == t0) return c[2 * k + 1];
    if (t > t0 && t < t1) return c[2 * k + 1] + (c[2 * k + 3] - c[2 * k + 1]) * (t - t0) / (t1 - t0);
  }
  return c[2 * (points - 1) + 1];
}

double trnoiseValue(SRCwave* w, CKTcircuit* ckt, double t) {
  trnoise_state* s = w->trnoise;
  // With no noise state the function contributes nothing.
  if (!s) return 0.0;
  double v = 0.0;
  // A call at time 0 marks that state. The next call at a later time restarts sample generation
  // from the first sample by setting top to 0.
  if (t == 0.0) {
    w->noiseAtZero = true;
    w->failed = false;
  } else {
    if (w->noiseAtZero) {
      w->noiseAtZero = false;
      s->top = 0;
    }
    if (s->TS != 0.0) {
      // n is the index of the sample interval holding t. Samples are generated until n is
      // available; if generation fails, failed is set and 0 is returned.
      uint64_t n = static_cast<uint64_t>(std::floor(t / s->TS));
      while (static_cast<uint64_t>(s->top) <= n)
        if (trnoise_step(s, ckt) < 0) {
          w->failed = true;
          return 0.0;
        }
      // value is a four-slot ring indexed by sample number mod 4. A sample more than four behind
      // top has been overwritten, and the process is ended.
      if (n + 4 < static_cast<uint64_t>(s->top)) {
        ENGprintf(stderr, "ouch, trying to fetch from the past %d %d\n", static_cast<int>(n), static_cast<int>(s->top));
        ENGterminate(1);
      }
      double a = s->value[n % 4];
      while (static_cast<uint64_t>(s->top) <= n + 1)
        if (trnoise_step(s, ckt) < 0) {
          w->failed = true;
          return 0.0;
        }
      if (n + 5 < static_cast<uint64_t>(s->top)) {
        ENGprintf(stderr, "ouch, trying to fetch from the past %d %d\n", static_cast<int>(n + 1),
                  static_cast<int>(s->top));
        ENGterminate(1);
      }
      double b = s->value[(n + 1) % 4];
      // Linear interpolation between samples n and n+1. With TS = 1e-9 and t = 2.5e-9, n = 2 and
      // the weight of b is 0.5.
      v = a + (b - a) * (t / s->TS - static_cast<double>(n));
    }
  }
  // The RTS amplitude is added from the capture time onward, also at t = 0 and when TS is 0.
  if (s->RTSAM > 0 && t >= s->RTScapTime) v += s->RTSAM;
  return v;
}

}  // namespace

void SRCfree(SRCwave* w) {
  tfree(w->coeffs);
  // Clears each pointer after release, so the struct holds no released address.
  w->coeffs = nullptr;
  trnoise_free(w->trnoise);
  w->trnoise = nullptr;
  tfree(w->trrandom);
  w->trrandom = nullptr;
}

int SRCsetFunction(SRCwave* w, int kind, const IFvalue* value, const char* name, SRCside side) {
  int n = value->v.numValue;
  bool needsTwo = kind != SRC_TRNOISE && kind != SRC_TRRANDOM;
  // Rejected before anything in w is changed. Only the noise kinds accept fewer than two values,
  // including none.
  if (needsTwo && n < 2) return E_BADPARM;
  w->function = kind;
  w->funcGiven = true;
  // The previous vector is replaced by a copy owned by w. The caller's vector is not kept.
  tfree(w->coeffs);
  w->coeffs = n > 0 ? TMALLOC(double, n) : nullptr;
  if (n > 0) memcpy(w->coeffs, value->v.vec.rVec, sizeof(double) * n);
  w->order = n;
  w->coeffsGiven = true;
  // Reads a stored value with a default when the vector is too short.
  auto c = [&](int i, double d) { return i < n ? w->coeffs[i] : d; };
  switch (kind) {
    case SRC_PWL:
      for (int k = 2; k < n; k += 2) {
        // Compares each time with the next. A non-increasing pair only warns and is still stored.
        if (w->coeffs[k - 2] >= w->coeffs[k])
          ENGprintf(stderr, "Warning : %s %s has non-increasing PWL time points.\n",
                    side == SRC_VOLTAGE ? "voltage source" : "current source", name);
      }
      break;
    case SRC_TRNOISE: {
      double na = c(0, 0.0), ts = c(1, 0.0), nalpha = c(2, 0.0);
      // The 1/f amplitude counts only with a nonzero exponent, and the RTS times only with a
      // nonzero RTS amplitude.
      double namp = nalpha != 0.0 ? c(3, 0.0) : 0.0;
      double rtsam = c(4, 0.0);
      double rtscapt = rtsam != 0.0 ? c(5, 0.0) : 0.0;
      double rtsemt = rtsam != 0.0 ? c(6, 0.0) : 0.0;
      // Any previous noise state is released before a new one is made.
      trnoise_free(w->trnoise);
      w->trnoise = trnoise_new(na, ts, nalpha, namp, rtsam, rtscapt, rtsemt);
      break;
    }
    case SRC_TRRANDOM: {
      tfree(w->trrandom);
      // The first value is truncated to an integer; the fourth defaults to 1.
      w->trrandom = trrandom_new(static_cast<int>(c(0, 0.0)), c(1, 0.0), c(2, 0.0), c(3, 1.0), c(4, 0.0));
      break;
    }
    default:
      break;
  }
  return OK;
}

int SRCsetRepeat(SRCwave* w, double r) {
  // A value below -0.5, such as -1, turns repeat off, as does a table with no pairs.
  if (r < -0.5 || !w->coeffs || w->order < 2) {
    w->repeatGiven = false;
    return OK;
  }
  w->repeatGiven = true;
  w->repeatTime = r;
  int points = w->order / 2;
  double tlast = w->coeffs[2 * (points - 1)];
  // The repeat start must equal a stored time exactly and lie before the last one. For times
  // 0,1,2,3: r = 1 gives repeatIndex 2, r = 3 reports it is not smaller, and r = 1.5 reports no
  // match.
  for (int k = 0; k < points; k++) {
    w->repeatIndex = 2 * k;
    if (w->coeffs[2 * k] == r) {
      if (r < tlast) return OK;
      break;
    }
  }
  if (r >= tlast)
    ENGprintf(stderr,
              "ERROR: repeat start time value %g for pwl voltage source must be smaller than final time point "
              "given!\n",
              r);
  else
    ENGprintf(stderr, "ERROR: repeat start time value %g for pwl voltage source does not match any time point given!\n",
              r);
  return E_PARMVAL;
}

double SRCvalue(SRCwave* w, CKTcircuit* ckt, double t, SRCside side, const char* name, double dc, bool dcGiven) {
  switch (w->function) {
    case SRC_PULSE: return pulseValue(w, ckt, t);
    case SRC_SINE: return sineValue(w, ckt, t);
    case SRC_EXP: return expValue(w, ckt, t);
    case SRC_SFFM: return sffmValue(w, ckt, t, side, name);
    case SRC_AM: return amValue(w, ckt, t);
    // The voltage and current PWL variants differ in delay, repeat, and handling of zero-length
    // segments.
    case SRC_PWL: return side == SRC_VOLTAGE ? pwlVoltage(w, t) : pwlCurrent(w, t);
    // Only the noise and random kinds add the DC value here; the other time functions ignore it,
    // and an unknown function gives the DC value.
    case SRC_TRNOISE: return trnoiseValue(w, ckt, t) + (dcGiven ? dc : 0.0);
    case SRC_TRRANDOM: return (w->trrandom ? w->trrandom->value : 0.0) + (dcGiven ? dc : 0.0);
    default: return dc;
  }
}

bool SRCtimeZeroValue(const SRCwave* w, double* value) {
  if (!w->coeffs || w->order < 1) return false;
  switch (w->function) {
    // These kinds take their first stored value as the time-zero value.
    case SRC_PULSE: case SRC_SINE: case SRC_EXP: case SRC_SFFM: *value = w->coeffs[0]; return true;
    case SRC_PWL: case SRC_AM:
      // PWL and AM take the second stored value and need at least two values.
      if (w->order < 2) return false;
      *value = w->coeffs[1];
      return true;
    case SRC_TRNOISE: case SRC_TRRANDOM: case 9: return false;
    default: *value = w->coeffs[0]; return true;
  }
}

void SRCaskCoeffs(const SRCwave* w, IFvalue* value) {
  value->v.numValue = w->order;
  // The caller receives a fresh array of order values, separate from w->coeffs.
  value->v.vec.rVec = w->order > 0 ? TMALLOC(double, w->order) : nullptr;
  if (w->order > 0) memcpy(value->v.vec.rVec, w->coeffs, sizeof(double) * w->order);
}
