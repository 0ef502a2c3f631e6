// The switching rule shared by both switches: a four-valued state (0 off, 1 on, 2 off and
// 3 on inside the hysteresis band) settled by the Newton iterations.
#include <cmath>

#include "swdefs.h"

namespace {
void internalError(const char* what) { ENGprintf(stderr, "ERROR: (internal)  %s\n", what); }
}  // namespace

double SWnewState(SWkind kind, unsigned mode, double c, double T, double H, bool initOn, double old, double prev,
                  bool* changed) {
  *changed = false;
  if (mode & (MODEINITJCT | MODEINITFIX)) {
    if (initOn) return c > T + std::fabs(H) ? 1.0 : 3.0;
    return c < T - std::fabs(H) ? 0.0 : 2.0;
  }
  // The small-signal analyses keep the state of the operating point just solved: the
  // engine leaves the previous point's states unset after an operating point.
  if (mode & MODEINITSMSIG) return old;
  if (mode & MODEINITFLOAT) {
    double s;
    if (H > 0) {
      if (c > T + H)
        s = 1;
      else if (c < T - H)
        s = 0;
      else
        s = kind == SW_VOLTAGE ? old : prev;
    } else {
      if (c > T - H)
        s = 1;
      else if (c < T + H)
        s = 0;
      else if (prev == 2 || prev == 3)
        s = prev;
      else if (prev == 1)
        s = 2;
      else if (prev == 0)
        s = 3;
      else {
        internalError(kind == SW_VOLTAGE ? "bad value for previous state in swload"
                                         : "bad value for previous region in swload");
        s = 0;
      }
    }
    *changed = s != old;
    return s;
  }
  if (mode & (MODEINITTRAN | MODEINITPRED)) {
    if (H > 0) {
      if (c > T + H) return 1;
      if (c < T - H) return 0;
      return prev;
    }
    if (c > T - H) return 1;
    if (c < T + H) return 0;
    if (prev == 2 || prev == 3) return prev;
    if (kind == SW_VOLTAGE) return prev == 0 ? 1 : 0;
    if (prev == 1) return 2;
    if (prev == 0) return 3;
    internalError("bad value for previous region in cswload");
    return 0;
  }
  return old;
}

void SWtruncStep(SWkind kind, double s, double c, double cPrev, double T, double H, double delta, double* timeStep) {
  double margin = kind == SW_VOLTAGE ? 0.05 : 5e-5;
  double dc = c - cPrev;
  double limit = *timeStep;
  if (s != 0 && c > T - H && dc < 0)
    limit = ((T - H - c) * 0.75 - margin) / dc * delta;
  else if (s == 0 && c < T + H && dc > 0)
    limit = ((T + H - c) * 0.75 + margin) / dc * delta;
  if (limit < *timeStep) *timeStep = limit;
}
