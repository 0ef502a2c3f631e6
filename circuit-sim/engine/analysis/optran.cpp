// The transient operating point: a short pseudo-transient from the initial guess (with the
// sources optionally ramped up) whose end point becomes the operating point, and the
// `optran` command that configures it.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"
#include "rng.h"
#include "tranutil.h"
#include "wordlist.h"

namespace {

OptranSettings settings = {true, false, false, 1, 1, 1, 1e-8, 1e-6, 0.0};

// The pseudo-transient's own breakpoint list.
double* breaks = nullptr;
// Sorted ascending breakpoint times for the pseudo-transient. OPTRANrun seeds it with 0 and the
// final time, and OPTRANclearBreak never lets it shrink below two entries, so breaks[0] and
// breaks[1] can always be read during a run.
int breakCount = 0;

// Called on every exit path of OPTRANrun, so each run starts from an empty list.
void freeBreaks() {
  tfree(breaks);
  breaks = nullptr;
  breakCount = 0;
}

// Accepts only a whole decimal word that fits a 32-bit int. A null or empty word, trailing text
// such as "12x", or an out-of-range value returns false and leaves *out untouched.
bool parseInt(const char* word, int* out) {
  if (!word || !*word) return false;
  char* end = nullptr;
  // errno is cleared first so that an ERANGE left over from earlier code is not mistaken for an
  // overflow here.
  errno = 0;
  long v = strtol(word, &end, 10);
  if (*end || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

// A SPICE number: sign, digits, fraction, exponent and a scale suffix; the cursor moves past
// what was read.
double parse_spice_number(const char** cursor, int* error) {
  const char* s = *cursor;
  char* end = nullptr;
  double v = strtod(s, &end);
  // The first-character test rejects words that strtod would still accept, such as ones with
  // leading whitespace or spelled-out infinities.
  if (end == s || (*s != '+' && *s != '-' && *s != '.' && (*s < '0' || *s > '9'))) {
    *error = 1;
    return 0;
  }
  // Handles a d exponent, e.g. "2d3": strtod stops at 'd' with 2, strtol reads 3, and the result
  // is 2000. If no digits follow the 'd', the cursor stays on it.
  if (*end == 'd' || *end == 'D') {  // exponent written with d
    char* e2 = nullptr;
    long ex = strtol(end + 1, &e2, 10);
    if (e2 != end + 1) {
      v *= std::pow(10.0, static_cast<double>(ex));
      end = e2;
    }
  }
  static const struct {
    const char* suffix;
    double scale;
  } scales[] = {{"meg", 1e6}, {"mil", 25.4e-6}, {"t", 1e12}, {"g", 1e9}, {"k", 1e3}, {"m", 1e-3},
                {"u", 1e-6},  {"n", 1e-9},      {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18}};
  for (const auto& sc : scales) {
    size_t len = strlen(sc.suffix);
    if (strncasecmp(end, sc.suffix, len) == 0) {
      v *= sc.scale;
      end += len;
      break;
    }
  }
  *error = 0;
  *cursor = end;
  return v;
}

void commandError() { ENGprintf(stderr, "Error in command 'optran'\n"); }

// Expects six words: three integers (op iteration on/off, gmin steps, source steps), then step,
// final time and ramp time. Integers go straight into the task only when a task is given and
// nothing is pending; otherwise they go into settings. An error midway keeps whatever was stored
// before it and leaves settings.given unchanged.
void parseWords(TSKtask* task, const wordlist* words) {
  settings.off = false;
  const wordlist* w = words;
  // Advancing through w only when it is non-null turns a short word list into commandError instead
  // of a null dereference.
  for (int i = 0; i < 3; i++, w = w ? w->wl_next : nullptr) {
    int v = 0;
    if (!w || !parseInt(w->wl_word, &v)) {
      commandError();
      return;
    }
    bool toTask = !settings.pending && task;
    if (i == 0) {
      if (toTask) {
        // A nonzero first integer enables op iteration, so TSK_NOOPITER is cleared. Settings hold
        // the inverse in noopiter.
        if (v)
          task->TSKflags &= static_cast<unsigned char>(~TSK_NOOPITER);
        else
          task->TSKflags |= TSK_NOOPITER;
      } else {
        settings.noopiter = v ? 0 : 1;
      }
    } else if (i == 1) {
      if (toTask)
        task->TSKnumGminSteps = v;
      else
        settings.gminsteps = v;
    } else {
      if (toTask)
        task->TSKnumSrcSteps = v;
      else
        settings.srcsteps = v;
    }
  }
  double values[3];
  for (int i = 0; i < 3; i++, w = w ? w->wl_next : nullptr) {
    if (!w || !w->wl_word) {
      commandError();
      return;
    }
    int error = 0;
    const char* word = w->wl_word;
    const char* cursor = word;
    double v = parse_spice_number(&cursor, &error);
    // Trailing text after a number is an error, except on the third word when what is left
    // contains "uic".
    if (error || (*cursor && !(i == 2 && strstr(cursor, "uic")))) {
      commandError();
      return;
    }
    values[i] = v;
    if (i == 0) settings.step = v;
    if (i == 1) settings.finalTime = v;
    if (i == 2) settings.rampTime = v;
  }
  if (values[0] > values[1]) {
    ENGprintf(stderr, "Error: Optran step size larger than final time.\n");
    commandError();
    return;
  }
  // Clamps the step to a fiftieth of the final time. For example, final time 1e-6 and step 1e-7:
  // 1e-7 > 2e-8, so the step becomes 2e-8. The check uses the unclamped values[0], while
  // settings.step holds the clamped value.
  if (values[0] > values[1] / 50) {
    settings.step = values[1] / 50;
    ENGprintf(stdout, "Note: Optran step size set to %e, (stepsize = finaltime / 50).\n", settings.step);
  }
  if (values[2] > values[1]) {
    ENGprintf(stderr, "Error: Optran ramp time larger than final time.\n");
    commandError();
    return;
  }
  // A zero step turns the pseudo-transient off, and OPTRANrun then returns at once.
  if (settings.step == 0) settings.off = true;
  settings.given = true;
}

}  // namespace

OptranSettings* OPTRANsettings() { return &settings; }

// With a task and no words, settings from an earlier parse are copied into the task and pending is
// cleared. With a task and words, the words are parsed into the task. Without a task, the values
// are parsed into settings and marked pending until a task call applies them.
void com_optran(TSKtask* task, const wordlist* words) {
  // errno is saved and restored because the number parsers change it.
  int savedErrno = errno;
  if (task) {
    if (!words) {
      if (settings.given) {
        if (settings.noopiter)
          task->TSKflags |= TSK_NOOPITER;
        else
          task->TSKflags &= static_cast<unsigned char>(~TSK_NOOPITER);
        task->TSKnumGminSteps = settings.gminsteps;
        task->TSKnumSrcSteps = settings.srcsteps;
        settings.pending = false;
      }
      return;
    }
    parseWords(task, words);
  } else {
    // Once settings have been given and applied, later calls without a task are ignored.
    if (settings.given && !settings.pending) return;
    if (!words) {
      ENGprintf(stderr, "Warning: syntax error with command 'optran'!\n");
      ENGprintf(stderr, "    Command ingnored\n");
      return;
    }
    if (!settings.given) settings.pending = true;
    parseWords(nullptr, words);
  }
  errno = savedErrno;
}

// Drops the front breakpoint. With two or fewer entries the array is not shrunk: the second entry
// moves to the front and the final time refills the second slot. For example, {0, 1e-6} becomes
// {1e-6, 1e-6}.
int OPTRANclearBreak(CKTcircuit*) {
  if (breakCount <= 2) {
    breaks[0] = breaks[1];
    breaks[1] = settings.finalTime;
  } else {
    memmove(breaks, breaks + 1, sizeof(double) * (breakCount - 1));
    breakCount--;
  }
  return OK;
}

// Inserts t in sorted order unless an existing breakpoint lies within CKTbreakMinGap. A later one
// that close is moved to t, and an earlier one that close causes t to be dropped. Example: {0,
// 1e-6}, gap 1e-12, t = 5e-7 gives {0, 5e-7, 1e-6}. Each insertion reallocates the whole array.
int OPTRANsetBreak(CKTcircuit* ckt, double t) {
  double gap = ckt->CKTbreakMinGap;
  int i = 0;
  while (i < breakCount && breaks[i] <= t) i++;
  if (i < breakCount) {
    if (breaks[i] - t <= gap) {
      breaks[i] = t;
      return OK;
    }
    if (i > 0 && t - breaks[i - 1] <= gap) return OK;
  } else if (breakCount > 0 && t - breaks[breakCount - 1] <= gap) {
    return OK;
  }
  double* grown = TMALLOC(double, breakCount + 1);
  for (int j = 0; j < i; j++) grown[j] = breaks[j];
  grown[i] = t;
  for (int j = i; j < breakCount; j++) grown[j + 1] = breaks[j];
  tfree(breaks);
  breaks = grown;
  breakCount++;
  return OK;
}

// The source factor of the ramp at time T: a raised cosine from 0 to 1 over the ramp
// time, then held at 1 (the cosine would otherwise fall back to 0 at twice the ramp time).
double OPTRANrampFactor(double t, double rampTime) {
  // At t = rampTime/2 the factor is (1 - cos(pi/2))/2 = 0.5.
  if (t >= rampTime) return 1.0;
  return (1.0 - std::cos(M_PI * t / rampTime)) / 2.0;
}

int OPTRANrun(CKTcircuit* ckt, int error) {
  // When optran is off, the caller's error code is passed through unchanged.
  if (settings.off) return error;
  ENGprogress("optran init", 0.0);
  IFfrontEnd* fe = ENGfrontEnd();
  fe->IFreportf(ERR_INFO, "Transient op started");
  // Keeps MODEUIC so that every mode word set below preserves it.
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  const double finalTime = settings.finalTime;
  const double ramp = settings.rampTime;
  // With a ramp, node voltages and states are zeroed and solved at source scale 0. This gives the
  // start point from which the sources rise.
  if (ramp > 0) {
    ckt->CKTsourceScale = 0;
    fe->IFreportf(ERR_INFO, "Ramptime enabled");
    for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next) ckt->CKTrhsOld[n->number] = 0.0;
    if (ckt->CKTstates[0])
      for (int i = 0; i < ckt->CKTstateCount; i++) ckt->CKTstates[0][i] = 0.0;
    NIiterate(ckt, ckt->CKTsweepIterLimit);
  }
  double savedPrint = ckt->CKTprintStep, savedCeiling = ckt->CKTstepCeiling;
  ckt->CKTprintStep = ckt->CKTstepCeiling = settings.step;
  // Time-point storage is sized ceil(final/step). For example, 1e-6 / 2e-8 gives 50.
  TRANresetTimePoints(ckt, static_cast<int>(std::ceil(finalTime / settings.step)));
  freeBreaks();
  breaks = TMALLOC(double, 2);
  breaks[0] = 0;
  breaks[1] = finalTime;
  breakCount = 2;

  // Outside a transient analysis the circuit's smallest step may be unset; the pseudo-
  // transient then uses the same fraction of its step as a transient run would.
  const double minStep = ckt->CKTminStep > 0 ? ckt->CKTminStep : 1e-11 * settings.step;
  CKTenhData* enh = ckt->enh;
  // 1e30 serves as "no pending device breakpoint" here and below.
  if (enh) enh->breakpointCurrent = enh->breakpointLast = 1e30;
  double t = 0;
  ckt->CKTintegOrder = 1;
  // First step is min(final/100, step)/10. For example, final 1e-6 and step 2e-8 give min(1e-8,
  // 2e-8)/10 = 1e-9.
  ckt->CKTcurStep = std::min(finalTime / 100, settings.step) / 10;
  ckt->CKTmodeWord = uic | MODETRAN | MODEINITTRAN;
  ckt->CKTsavedDelta = finalTime / 50;
  for (double& p : ckt->CKTpastSteps) p = settings.step;
  // Zeroed coefficients, together with state 0 copied to state 1, give the first order-1 step a
  // consistent history.
  ckt->CKTintegCoeffs[0] = ckt->CKTintegCoeffs[1] = 0;
  TRANcopyState(ckt, 1, 0);
  bool firstTime = true;
  auto finish = [&](int code) {
    freeBreaks();
    return code;
  };

  for (;;) {
    // Accept.
    TRANrecordTimePoint(ckt, t);
    int err = CKTacceptAll(ckt);
    // A breakpoint is dropped once time has moved past it.
    if (t > breaks[0]) OPTRANclearBreak(ckt);
    ckt->CKTatBreakpoint = 0;
    if (err) return finish(err);
    // Compared within 100 ULPs because t is a sum of steps. The loop lands on the final time
    // because steps are clipped to breaks[0], which clearBreak refills with the final time.
    if (almost_equal_ulps(t, finalTime, 100)) {
      freeBreaks();
      fe->IFreportf(ERR_INFO, "Transient op finished successfully");
      ckt->CKTprintStep = savedPrint;
      ckt->CKTstepCeiling = savedCeiling;
      return OK;
    }
    // Next step.
    if (t > 0) ENGprogress("optran", static_cast<int>(t * 1000 / finalTime + 0.5));
    ckt->CKTcurStep = std::min(ckt->CKTcurStep, ckt->CKTstepCeiling);
    if (enh && almost_equal_ulps(t, enh->breakpointLast, 100)) ckt->CKTintegOrder = 1;
    // At or just before a breakpoint, order drops to 1 and the step is capped at a tenth of the
    // smaller of savedDelta and the gap to the next breakpoint. The very first step is cut by a
    // further factor of 10, and with UIC a breakpoint is added at the print step.
    if (almost_equal_ulps(t, breaks[0], 100) || breaks[0] - t <= minStep) {
      ckt->CKTintegOrder = 1;
      double gap = breakCount > 1 ? breaks[1] - breaks[0] : ckt->CKTsavedDelta;
      ckt->CKTcurStep = std::min(ckt->CKTcurStep, 0.1 * std::min(ckt->CKTsavedDelta, gap));
      if (firstTime) {
        if (uic) OPTRANsetBreak(ckt, ckt->CKTprintStep);
        ckt->CKTcurStep /= 10;
      }
    }
    if (enh) {
      // If the next step would cross a device-reported breakpoint, it is shortened to end exactly
      // on it.
      if (enh->breakpointCurrent > t && t + ckt->CKTcurStep >= enh->breakpointCurrent) {
        ckt->CKTsavedDelta = ckt->CKTcurStep;
        ckt->CKTcurStep = enh->breakpointCurrent - t;
        enh->breakpointLast = t + ckt->CKTcurStep;
      } else {
        enh->breakpointLast = 1e30;
      }
    }
    // Drops front breakpoints already reached or within the minimum gap, but never the final time.
    while (breakCount > 1 && (breaks[0] - t <= ckt->CKTbreakMinGap || almost_equal_ulps(breaks[0], t, 100)) &&
           breaks[0] < finalTime)
      OPTRANclearBreak(ckt);
    // Clips the step so it ends exactly on the next breakpoint.
    if (breaks[0] < t + ckt->CKTcurStep) {
      ckt->CKTatBreakpoint = 1;
      ckt->CKTsavedDelta = ckt->CKTcurStep;
      ckt->CKTcurStep = breaks[0] - t;
    }
    TRANshiftHistory(ckt);
    // Trial.
    for (;;) {
      double tNew = t + ckt->CKTcurStep;
      // Sources are scaled for the trial time, not the last accepted time.
      if (ramp > 0) ckt->CKTsourceScale = OPTRANrampFactor(tNew, ramp);
      ckt->CKTpastSteps[0] = ckt->CKTcurStep;
      NIcomputeCoefficients(ckt);
      if (enh) enh->breakpointCurrent = 1e30;
      int conv = NIiterate(ckt, ckt->CKTtranIterLimit);
      // After the first solve the mode switches from initial-transient to predictor.
      ckt->CKTmodeWord = uic | MODETRAN | MODEINITPRED;
      // On the first step, state 1 is copied into states 2 and 3 so that higher-order history is
      // filled.
      if (firstTime) {
        TRANcopyState(ckt, 2, 1);
        TRANcopyState(ckt, 3, 1);
      }
      if (conv == E_SKIPKIND) return finish(conv);
      double tried = ckt->CKTcurStep;
      // Non-convergence retries with an eighth of the step at order 1.
      if (conv != OK) {
        ckt->CKTcurStep /= 8;
        ckt->CKTintegOrder = 1;
        if (firstTime) ckt->CKTmodeWord = uic | MODETRAN | MODEINITTRAN;
      } else if (enh && enh->breakpointCurrent < tNew && enh->breakpointCurrent > t) {
        ckt->CKTsavedDelta = ckt->CKTcurStep;
        ckt->CKTcurStep = enh->breakpointCurrent - t;
        enh->breakpointLast = t + ckt->CKTcurStep;
        ckt->CKTintegOrder = 1;
        if (firstTime) ckt->CKTmodeWord = uic | MODETRAN | MODEINITTRAN;
      } else if (firstTime) {
        firstTime = false;
        t = tNew;
        break;
      } else {
        double newStep = ckt->CKTcurStep;
        err = CKTtruncationStep(ckt, &newStep);
        if (err) return finish(err);
        // Accepted when truncation error allows more than 0.9 of the current step. Example:
        // current 1e-9, allowed 0.95e-9 is accepted and the next step is 0.95e-9; allowed 0.5e-9
        // is rejected and retried at 0.5e-9. Order 2 is kept only if it allows more than 1.05
        // times the step.
        if (newStep > 0.9 * ckt->CKTcurStep) {
          if (ckt->CKTintegOrder == 1 && ckt->CKTintegMaxOrder > 1) {
            double second = ckt->CKTcurStep;
            ckt->CKTintegOrder = 2;
            err = CKTtruncationStep(ckt, &second);
            if (err) return finish(err);
            if (second <= 1.05 * ckt->CKTcurStep) ckt->CKTintegOrder = 1;
            newStep = second;
          }
          ckt->CKTcurStep = newStep;
          t = tNew;
          break;
        }
        ckt->CKTstat->STATrejected++;
        ckt->CKTcurStep = newStep;
      }
      // The step is clamped to minStep once. It fails with E_TIMESTEP only when the attempt that
      // just failed was already at minStep.
      if (ckt->CKTcurStep <= minStep) {
        if (tried <= minStep) {
          char* text = CKTtroubleText(ckt, "Timestep too small");
          setPendingErrorText(text);
          tfree(text);
          return finish(E_TIMESTEP);
        }
        ckt->CKTcurStep = minStep;
      }
    }
  }
}
