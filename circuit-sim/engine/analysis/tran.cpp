// The transient analysis: operating point (or initial conditions), then a variable-step
// integration to the stop time with breakpoints and truncation-error step control.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"
#include "rng.h"
#include "tranutil.h"

// ---- shared step bookkeeping ----------------------------------------------------------------

void TRANresetTimePoints(CKTcircuit* ckt, int size) {
  // A list is allocated only when LTRA models are present and size is above 0. Otherwise the
  // pointer stays null and TRANrecordTimePoint records nothing. An index of -1 makes the first
  // record land at slot 0.
  tfree(ckt->CKTtimePointList);
  ckt->CKTtimePointList = nullptr;
  ckt->CKTtimePointIndex = -1;
  ckt->CKTtimePointIncrement = 100;
  ckt->CKTtimePointSize = size;
  int ltra = CKTkindIndex("LTRA");
  if (ltra >= 0 && ltra < CKTkinds(ckt) && ckt->CKTmodelHeads[ltra] && size > 0)
    ckt->CKTtimePointList = TMALLOC(double, size);
}

void TRANrecordTimePoint(CKTcircuit* ckt, double time) {
  if (!ckt->CKTtimePointList) return;
  ckt->CKTtimePointIndex++;
  // When full, the list grows by the larger of the steps still needed to reach stop time and the
  // current increment, and the increment then grows by 1.4, rounded up (100, 140, 196). For
  // example, with stop 1e-3, time 4e-4 and span 1e-5, 60 steps remain, so 100 slots are added.
  if (ckt->CKTtimePointIndex >= ckt->CKTtimePointSize) {
    double span = std::max(ckt->CKTprintStep, ckt->CKTstepCeiling);
    int more = std::max(static_cast<int>(std::ceil((ckt->CKTstopTime - time) / span)), ckt->CKTtimePointIncrement);
    ckt->CKTtimePointSize += more;
    ckt->CKTtimePointList = TREALLOC(double, ckt->CKTtimePointList, ckt->CKTtimePointSize);
    ckt->CKTtimePointIncrement = static_cast<int>(std::ceil(ckt->CKTtimePointIncrement * 1.4));
  }
  ckt->CKTtimePointList[ckt->CKTtimePointIndex] = time;
}

// Copies are skipped when dest is outside the table, when either vector is missing, or when there
// are no states.
void TRANcopyState(CKTcircuit* ckt, int dest, int src) {
  if (dest < CKT_MAX_STATES && ckt->CKTstates[dest] && ckt->CKTstates[src] && ckt->CKTstateCount > 0)
    memcpy(ckt->CKTstates[dest], ckt->CKTstates[src], sizeof(double) * ckt->CKTstateCount);
}

// Slides the step history so slot 0 is free for the new step, which needs at least 7 entries. The
// state vectors are rotated by pointer, not copied. For example, maxOrder 2 gives top 3: old 0
// through 2 move to 1 through 3, and the buffer that was at 3 becomes states[0], still holding its
// oldest contents.
void TRANshiftHistory(CKTcircuit* ckt) {
  for (int i = 5; i >= 0; i--) ckt->CKTpastSteps[i + 1] = ckt->CKTpastSteps[i];
  int top = std::min(ckt->CKTintegMaxOrder + 1, CKT_MAX_STATES - 1);
  double* temp = ckt->CKTstates[top];
  for (int i = top; i > 0; i--) ckt->CKTstates[i] = ckt->CKTstates[i - 1];
  ckt->CKTstates[0] = temp;
}

// Drops the first breakpoint. With two or fewer entries, the count stays at 2 and stop time is put
// back at the end, so [0, 1e-3] becomes [1e-3, 1e-3]. The list never shrinks below two.
void TRANclearBreak(CKTcircuit* ckt) {
  double* b = ckt->CKTbreaks;
  if (ckt->CKTbreakCount <= 2) {
    b[0] = b[1];
    b[1] = ckt->CKTstopTime;
  } else {
    memmove(b, b + 1, sizeof(double) * (ckt->CKTbreakCount - 1));
    ckt->CKTbreakCount--;
  }
}

// Each device kind that has models and a truncation function may lower the estimate. The result is
// min(2 * step, estimate), so a step at most doubles. On an error the step is left unchanged and
// the error is returned.
int CKTtruncationStep(CKTcircuit* ckt, double* step) {
  double start = ENGseconds();
  double estimate = HUGE_VAL;
  int err = OK;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (d && d->DEVtrunc && ckt->CKTmodelHeads[kind]) {
      err = d->DEVtrunc(ckt->CKTmodelHeads[kind], ckt, &estimate);
      if (err) break;
    }
  }
  if (!err) *step = std::min(2 * *step, estimate);
  ckt->CKTstat->STATtranTruncTime += ENGseconds() - start;
  return err;
}

// ---- parameters ------------------------------------------------------------------------------

int TRANsetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  TRANjob* job = reinterpret_cast<TRANjob*>(anal);
  switch (id) {
    case 1:
      if (value->rValue >= job->TRANfinalTime) {
        setPendingErrorText("TSTART is invalid, must be less than TSTOP.");
        job->TRANinitTime = 0;
        return E_PARMVAL;
      }
      job->TRANinitTime = value->rValue;
      return OK;
    case 2:
      if (value->rValue <= 0) {
        setPendingErrorText("TSTOP is invalid, must be greater than zero.");
        job->TRANfinalTime = 1;
        return E_PARMVAL;
      }
      job->TRANfinalTime = value->rValue;
      return OK;
    case 3:
      if (value->rValue <= 0) {
        setPendingErrorText("TSTEP is invalid, must be greater than zero.");
        job->TRANstep = 1;
        return E_PARMVAL;
      }
      job->TRANstep = value->rValue;
      return OK;
    case 4: job->TRANmaxStep = value->rValue; return OK;
    case 5:
      if (value->iValue) job->TRANmode |= MODEUIC;
      return OK;
    default: return E_BADPARM;
  }
}

int TRANaskQuest(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  TRANjob* job = reinterpret_cast<TRANjob*>(anal);
  switch (id) {
    case 1: value->rValue = job->TRANinitTime; return OK;
    case 2: value->rValue = job->TRANfinalTime; return OK;
    case 3: value->rValue = job->TRANstep; return OK;
    case 4: value->rValue = job->TRANmaxStep; return OK;
    case 5: value->iValue = (job->TRANmode & MODEUIC) ? 1 : 0; return OK;
    default: return E_BADPARM;
  }
}

// Copies the job's times into the circuit. With tmax at 0, the ceiling is TSTEP when TSTEP is
// below (stop - start) / 50 and nostepsizelimit is unset; otherwise it is that span. minStep is
// always 1e-11 times the ceiling.
int TRANinit(CKTcircuit* ckt, JOB* anal) {
  TRANjob* job = reinterpret_cast<TRANjob*>(anal);
  ckt->CKTstopTime = job->TRANfinalTime;
  ckt->CKTprintStep = job->TRANstep;
  ckt->CKTstartTime = job->TRANinitTime;
  ckt->CKTstepCeiling = job->TRANmaxStep;
  if (ckt->CKTstepCeiling == 0) {
    double span = (ckt->CKTstopTime - ckt->CKTstartTime) / 50;
    ckt->CKTstepCeiling = (ckt->CKTprintStep < span && !ENGvarSet("nostepsizelimit")) ? ckt->CKTprintStep : span;
  }
  ckt->CKTminStep = 1e-11 * ckt->CKTstepCeiling;
  ckt->CKTmodeWord = job->TRANmode;
  return OK;
}

// ---- the run ---------------------------------------------------------------------------------------

namespace {

// A snapshot of the counters taken when a run starts or resumes. addStats adds only what changed
// since the snapshot to the transient totals.
struct TranStats {
  double start;
  int iter;
  double load, decomp, solve, sync;
};

TranStats sample(CKTcircuit* ckt) {
  CKTstatistics* s = ckt->CKTstat;
  return {ENGseconds(), s->STATnumIter, s->STATloadTime, s->STATdecompTime, s->STATsolveTime, s->STATsyncTime};
}

void addStats(CKTcircuit* ckt, const TranStats& t0) {
  CKTstatistics* s = ckt->CKTstat;
  ckt->CKTactiveAnalysis = 8;
  s->STATtranTime += ENGseconds() - t0.start;
  s->STATtranIter += s->STATnumIter - t0.iter;
  s->STATtranLoadTime += s->STATloadTime - t0.load;
  s->STATtranDecompTime += s->STATdecompTime - t0.decomp;
  s->STATtranSolveTime += s->STATsolveTime - t0.solve;
  s->STATtranSyncTime += s->STATsyncTime - t0.sync;
}

void printInitialSolution(CKTcircuit* ckt) {
  ENGprintf(stdout, "\nInitial Transient Solution\n");
  ENGprintf(stdout, "--------------------------\n\n");
  ENGprintf(stdout, "%-30s %15s\n", "Node", "Voltage");
  ENGprintf(stdout, "%-30s %15s\n", "----", "-------");
  for (CKTnodeEntry* n = ckt->CKTnodeHead ? ckt->CKTnodeHead->next : nullptr; n; n = n->next) {
    const char* name = n->name ? n->name : "";
    // Internal nodes, whose names contain '#', are skipped unless the name contains "#branch". The
    // first entry in the list, the head, is never printed.
    if (!strstr(name, "#branch") && strchr(name, '#')) continue;
    ENGprintf(stdout, "%-30s %15g\n", name, ckt->CKTrhsOld[n->number]);
  }
  ENGprintf(stdout, "\n");
}

}  // namespace

// A restart, or a time still at 0, starts a fresh run: it builds the breakpoint list, opens the
// plot, solves the operating point and sets up the first step. Any other call resumes after a
// pause. It relinks the plot and jumps straight to nextStep, because the point where the pause
// happened was already accepted and written.
int DCtran(CKTcircuit* ckt, int restart) {
  TRANjob* job = reinterpret_cast<TRANjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  CKTstatistics* st = ckt->CKTstat;
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  CKTenhData* enh = ckt->enh;
  bool firstTime;
  bool autostop = false;
  TranStats t0;

  if (restart || ckt->CKTcurTime == 0) {
    double span = std::max(ckt->CKTprintStep, ckt->CKTstepCeiling);
    TRANresetTimePoints(ckt, static_cast<int>(std::ceil(ckt->CKTstopTime / span)));
    tfree(ckt->CKTbreaks);
    // The breakpoint list always begins as [0, stop], which gives TRANclearBreak its two-entry
    // floor.
    ckt->CKTbreaks = TMALLOC(double, 2);
    ckt->CKTbreaks[0] = 0;
    ckt->CKTbreaks[1] = ckt->CKTstopTime;
    ckt->CKTbreakCount = 2;
    if (ckt->CKTbreakMinGap == 0) ckt->CKTbreakMinGap = 10 * ckt->CKTminStep;

    int count = 0;
    IFuid* names = nullptr;
    int err = CKTnames(ckt, &count, &names);
    if (err) return err;
    IFuid timeUid = nullptr;
    fe->IFmakeUid(ckt, &timeUid, nullptr, const_cast<char*>("time"), UID_OTHER, nullptr);
    err = fe->OUTpOpen(ckt, &job->head, job->head.JOBname, timeUid, IF_REAL, count, names, IF_REAL, &job->TRANplot);
    tfree(names);
    if (err) return err;

    if (ckt->CKTsoaEnabled) ANALsoaReset(ckt);
    ckt->CKTcurTime = 0;
    ckt->CKTcurStep = 0;
    ckt->CKTatBreakpoint = 1;
    autostop = ENGvarSet("autostop");
    // Autostop needs measurements to check, so without a hasMeasurements hook that reports some,
    // the option is unset for the whole run.
    if (autostop && !(ANALhook.hasMeasurements && ANALhook.hasMeasurements("tran"))) {
      ENGprintf(stdout, "\nWarning: No .meas commands found!\n");
      ENGprintf(stdout, "  Option autostop is not available, ignored!\n\n");
      if (ANALhook.unsetVariable) ANALhook.unsetVariable("autostop");
      autostop = false;
    }
    if (ANALhook.stopTimes) {
      double* times = nullptr;
      int n = ANALhook.stopTimes(&times);
      for (int k = 0; k < n; k++)
        if (times[k] > 0) {
          CKTaddBreak(ckt, times[k]);
          if (ENGcvdebug()) ENGprintf(stdout, "breakpoint set to time = %g\n", times[k]);
        }
      tfree(times);
    }
    if (ckt->enh && ckt->enh->rampTime > 0) CKTaddBreak(ckt, ckt->enh->rampTime);

    err = CKToperatingPoint(ckt, uic | MODETRANOP | MODEINITJCT, uic | MODETRANOP | MODEINITFLOAT,
                            ckt->CKTopIterLimit);
    if (err) {
      ENGprintf(stdout, "\nTransient solution failed -\n");
      CKTreportNonConvergence(ckt);
      ENGprintf(stdout, "\n");
      fflush(stdout);
      fe->OUTpClose(job->TRANplot);
      job->TRANplot = nullptr;
      return err;
    }
    if (uic && !ENGcvdebug()) {
      ENGprintf(stdout, "Operating point simulation skipped by 'uic',\n");
      ENGprintf(stdout, "  now using transient initial conditions.\n");
    } else if (!ENGvarSet("noacct") && !ENGvarSet("noinit")) {
      printInitialSolution(ckt);
    }
    fflush(stdout);
    // 1e30 stands for "no time requested" in both code-model fields.
    if (ckt->enh) ckt->enh->breakpointCurrent = ckt->enh->breakpointLast = 1e30;
    st->STATtimePts++;

    ckt->CKTintegOrder = 1;
    // For example, stop 5e-3 and print 2e-5 give min(5e-5, 2e-5) / 10 = 2e-6. At the breakpoint 0
    // the first step is cut by a further factor of 10, to 2e-7.
    ckt->CKTcurStep = std::min(ckt->CKTstopTime / 100, ckt->CKTprintStep) / 10;
    for (double& p : ckt->CKTpastSteps) p = ckt->CKTstepCeiling;
    ckt->CKTmodeWord = uic | MODETRAN | MODEINITTRAN;
    ckt->CKTsavedDelta = ckt->CKTstopTime / 50;
    ckt->CKTintegCoeffs[0] = ckt->CKTintegCoeffs[1] = 0;
    // State 1 takes the operating-point values so the first integration step has a history to
    // start from.
    TRANcopyState(ckt, 1, 0);
    t0 = sample(ckt);
    firstTime = true;
  } else {
    ckt->CKTmodeWord = uic | MODETRAN | MODEINITPRED;
    t0 = sample(ckt);
    if (ckt->CKTbreakMinGap == 0) ckt->CKTbreakMinGap = 5e-5 * ckt->CKTstepCeiling;
    // The arguments ask the front end to relink the plot still held in TRANplot rather than open a
    // new one.
    int err = fe->OUTpOpen(nullptr, nullptr, nullptr, nullptr, 0, 666, nullptr, 666, &job->TRANplot);
    if (err) {
      ENGprintf(stderr, "Couldn't relink rawfile\n");
      return err;
    }
    firstTime = false;
    goto nextStep;
  }

  for (;;) {
    // ---- accept ----
    {
      TRANrecordTimePoint(ckt, ckt->CKTcurTime);
      int err = CKTacceptAll(ckt);
      // A breakpoint counts as passed only once time is strictly beyond it. A point landing
      // exactly on it is cleared later, at nextStep.
      if (ckt->CKTcurTime > ckt->CKTbreaks[0]) TRANclearBreak(ckt);
      if (!err && ckt->CKTsoaEnabled) err = ANALsoaCheck(ckt);
      st->STATaccepted++;
      ckt->CKTatBreakpoint = 0;
      if (err) {
        addStats(ckt, t0);
        return err;
      }
      // With uic the point at time 0 is not written, and no point before TSTART is written.
      if ((!uic || ckt->CKTcurTime > 0) && ckt->CKTcurTime >= ckt->CKTstartTime)
        CKTdumpReal(ckt, ckt->CKTcurTime, job->TRANplot);
      st->STAToldIter = st->STATnumIter;
      bool measured = autostop && ANALhook.measurementsDone && ANALhook.measurementsDone("tran");
      // The run ends within 100 ulps of stop time, or when autostop finds every measurement done.
      if (measured || almost_equal_ulps(ckt->CKTcurTime, ckt->CKTstopTime, 100)) {
        fe->OUTpClose(job->TRANplot);
        job->TRANplot = nullptr;
        addStats(ckt, t0);
        ckt->CKTactiveAnalysis = 0;
        if (measured)
          ENGprintf(stdout, "\nNote: Autostop after %e s, all measurement conditions are fulfilled.\n", ckt->CKTcurTime);
        return OK;
      }
      // A pause returns with the plot still open and the accepted time kept, which the resume
      // branch relies on.
      if (fe->IFpause()) {
        addStats(ckt, t0);
        return E_PAUSE;
      }
    }
  nextStep:
    if (ckt->CKTcurTime == 0)
      ENGprogress("tran init", 0.0);
    else
      ENGprogress("tran", static_cast<int>(ckt->CKTcurTime * 1000 / ckt->CKTstopTime + 0.5));
    ckt->CKTcurStep = std::min(ckt->CKTcurStep, ckt->CKTstepCeiling);
    // A code model asked for a time point: the step that ended there restarts at order 1.
    if (enh && almost_equal_ulps(ckt->CKTcurTime, enh->breakpointLast, 100)) ckt->CKTintegOrder = 1;
    {
      double* b = ckt->CKTbreaks;
      // At a breakpoint, or within minStep of one, integration restarts at order 1. The step is
      // limited to a tenth of the smaller of savedDelta and the gap to the following breakpoint.
      if (almost_equal_ulps(ckt->CKTcurTime, b[0], 100) || b[0] - ckt->CKTcurTime <= ckt->CKTminStep) {
        ckt->CKTintegOrder = 1;
        ckt->CKTcurStep = std::min(ckt->CKTcurStep, 0.1 * std::min(ckt->CKTsavedDelta, b[1] - b[0]));
        if (firstTime) {
          // The print-step breakpoint is added before the loop below clears the breakpoint at 0.
          if (uic) CKTaddBreak(ckt, ckt->CKTprintStep);
          ckt->CKTcurStep /= 10;
        }
      }
      if (enh) {
        // A code-model request that lies ahead and within reach of this step shortens the step to
        // land on it. breakpointLast remembers that landing time so the next step restarts at
        // order 1.
        if (enh->breakpointCurrent > ckt->CKTcurTime && ckt->CKTcurTime + ckt->CKTcurStep >= enh->breakpointCurrent) {
          ckt->CKTsavedDelta = ckt->CKTcurStep;
          ckt->CKTcurStep = enh->breakpointCurrent - ckt->CKTcurTime;
          enh->breakpointLast = ckt->CKTcurTime + ckt->CKTcurStep;
        } else {
          enh->breakpointLast = 1e30;
        }
      }
      // Breakpoints within breakMinGap ahead are dropped, so the step is not forced tiny. Stop
      // time is never dropped.
      while ((ckt->CKTbreaks[0] - ckt->CKTcurTime <= ckt->CKTbreakMinGap ||
              almost_equal_ulps(ckt->CKTbreaks[0], ckt->CKTcurTime, 100)) &&
             ckt->CKTbreaks[0] < ckt->CKTstopTime)
        TRANclearBreak(ckt);
      // A breakpoint inside the step cuts the step to end on it. savedDelta keeps the uncut length
      // for later steps.
      if (ckt->CKTbreaks[0] < ckt->CKTcurTime + ckt->CKTcurStep) {
        ckt->CKTatBreakpoint = 1;
        ckt->CKTsavedDelta = ckt->CKTcurStep;
        ckt->CKTcurStep = ckt->CKTbreaks[0] - ckt->CKTcurTime;
      }
    }
    TRANshiftHistory(ckt);

    // ---- trial ----
    for (;;) {
      ckt->CKTpastSteps[0] = ckt->CKTcurStep;
      ckt->CKTactiveAnalysis = 8;
      ckt->CKTcurTime += ckt->CKTcurStep;
      NIcomputeCoefficients(ckt);
      // Reset before iterating, so only requests raised during this trial's loads are seen below.
      if (enh) enh->breakpointCurrent = 1e30;
      int conv = NIiterate(ckt, ckt->CKTtranIterLimit);
      st->STATtimePts++;
      ckt->CKTmodeWord = uic | MODETRAN | MODEINITPRED;
      if (firstTime) {
        // On the first step, states 2 and 3 are seeded from state 1 so higher-order formulas have
        // history.
        TRANcopyState(ckt, 2, 1);
        TRANcopyState(ckt, 3, 1);
      }
      if (conv == E_SKIPKIND) return conv;
      double tried = ckt->CKTcurStep;
      // No convergence: the trial is rolled back, the step is divided by 8 (1e-6 becomes 1.25e-7)
      // and order 1 is used.
      if (conv != OK) {
        ckt->CKTcurTime -= ckt->CKTcurStep;
        st->STATrejected++;
        ckt->CKTcurStep /= 8;
        if (firstTime) ckt->CKTmodeWord = uic | MODETRAN | MODEINITTRAN;
        ckt->CKTintegOrder = 1;
      } else if (enh && enh->breakpointCurrent < ckt->CKTcurTime &&
                 enh->breakpointCurrent > ckt->CKTcurTime - ckt->CKTcurStep) {
        // A code model needs a time point inside this step: cut the step back to it. (A
        // request for the step's own start, already reached, cannot shorten it.)
        ckt->CKTsavedDelta = ckt->CKTcurStep;
        ckt->CKTcurTime -= ckt->CKTcurStep;
        ckt->CKTcurStep = enh->breakpointCurrent - ckt->CKTcurTime;
        enh->breakpointLast = ckt->CKTcurTime + ckt->CKTcurStep;
        if (firstTime) ckt->CKTmodeWord = uic | MODETRAN | MODEINITTRAN;
        ckt->CKTintegOrder = 1;
      } else if (firstTime) {
        firstTime = false;
        break;
      } else {
        double newStep = ckt->CKTcurStep;
        int err = CKTtruncationStep(ckt, &newStep);
        if (err) {
          addStats(ckt, t0);
          return err;
        }
        // The step is accepted if the error estimate allows more than 0.9 of it. An order-1 step
        // then tries order 2, which is kept only if it allows more than 1.05 times the step. For
        // example, step 1e-6 with an order-2 estimate of 2e-6 moves to order 2 with a 2e-6 step.
        // Otherwise the step is rejected and retried at the estimate.
        if (newStep > 0.9 * ckt->CKTcurStep) {
          if (ckt->CKTintegOrder == 1 && ckt->CKTintegMaxOrder > 1) {
            double second = ckt->CKTcurStep;
            ckt->CKTintegOrder = 2;
            err = CKTtruncationStep(ckt, &second);
            if (err) {
              addStats(ckt, t0);
              return err;
            }
            if (second <= 1.05 * ckt->CKTcurStep) ckt->CKTintegOrder = 1;
            newStep = second;
          }
          ckt->CKTcurStep = newStep;
          break;
        }
        ckt->CKTcurTime -= ckt->CKTcurStep;
        st->STATrejected++;
        ckt->CKTcurStep = newStep;
      }
      // A step at or below minStep is clamped to minStep once. If the step that just failed was
      // already at minStep, the run stops with E_TIMESTEP and the plot is closed. For example,
      // with minStep 1e-17, a failed 8e-17 gives 1e-17, and a failed 1e-17 ends the run.
      if (ckt->CKTcurStep <= ckt->CKTminStep) {
        if (tried <= ckt->CKTminStep) {
          char* text = CKTtroubleText(ckt, "Timestep too small");
          setPendingErrorText(text);
          tfree(text);
          addStats(ckt, t0);
          fe->OUTpClose(job->TRANplot);
          job->TRANplot = nullptr;
          ckt->CKTactiveAnalysis = 0;
          return E_TIMESTEP;
        }
        ckt->CKTcurStep = ckt->CKTminStep;
      }
    }
  }
}
