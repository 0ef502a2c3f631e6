// The AC small-signal analysis: operating point, small-signal load, then one complex
// solve per frequency of a decade, octave or linear sweep.

#include <cmath>

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"

namespace {
// Handle of the open AC output plot. It is set by OUTpOpen on a fresh start and relinked on a
// resumed one. It stays set while a pause leaves ACsaveFreq nonzero, and is reset to null once the
// sweep closes the plot.
void* acPlot = nullptr;  // kept across a pause
}

// Copies equations 1..n of the real and imaginary solution vectors into a temporary complex array
// and hands it to the front end with the frequency as the scale value; slot 0 of
// CKTrhsOld/CKTirhsOld is not copied. For example, CKTnextEqNumber 4 gives n = 3 values from
// indices 1..3. The buffer always has at least one element, so a circuit with no equations still
// allocates.
int CKTwriteAcPoint(CKTcircuit* ckt, double frequency, void* plot) {
  int n = ckt->CKTnextEqNumber - 1;
  IFcomplex* data = TMALLOC(IFcomplex, n > 0 ? n : 1);
  for (int i = 0; i < n; i++) {
    data[i].real = ckt->CKTrhsOld[i + 1];
    data[i].imag = ckt->CKTirhsOld[i + 1];
  }
  IFvalue ref, values;
  ref.rValue = frequency;
  values.v.numValue = n;
  values.v.vec.cVec = data;
  ENGfrontEnd()->OUTpData(plot, &ref, &values);
  tfree(data);
  return OK;
}

int ACan(CKTcircuit* ckt, int restart) {
  ACjob* job = reinterpret_cast<ACjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  // Only the uic bit survives, because the mode word is overwritten with MODEAC at every
  // frequency.
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  double freq;
  // A saved frequency of 0 means no pause is pending, so this branch runs the step computation,
  // operating point, plot set-up and sweep from the start frequency; a restart forces it too.
  if (job->ACsaveFreq == 0 || restart) {
    // Computes the step before the operating point, so a bad start frequency or unknown sweep type
    // fails before any solve.
    int err = ACsweepStep(job->ACstepType, job->ACstartFreq, job->ACstopFreq, &job->ACnumberSteps, &job->ACfreqDelta);
    if (err) return err;
    err = ACoperatingPoint(ckt, "\nAC operating point failed -\n");
    if (err) return err;
    err = ACkeepOpInfo(ckt, "AC Operating Point");
    if (err) return err;
    int count = 0;
    IFuid* names = nullptr;
    err = CKTnames(ckt, &count, &names);
    if (err) return err;
    IFuid freqUid = nullptr;
    fe->IFmakeUid(ckt, &freqUid, nullptr, const_cast<char*>("frequency"), UID_OTHER, nullptr);
    err = fe->OUTpOpen(ckt, &job->head, job->head.JOBname, freqUid, IF_REAL, count, names, IF_COMPLEX, &acPlot);
    tfree(names);
    if (err) return err;
    // Decade and octave sweeps mark the plot's scale as logarithmic; linear sweeps leave it as it
    // is.
    if (job->ACstepType != SWEEP_LIN) {
      IFvalue v;
      v.iValue = 1;
      fe->OUTpAttribute(acPlot, nullptr, OUT_SCALE_LOG, &v);
    }
    freq = job->ACstartFreq;
  } else {
    // Resumes at the frequency where the pause struck; clearing it means a further pause must
    // store a new value.
    freq = job->ACsaveFreq;
    job->ACsaveFreq = 0;
    int err = fe->OUTpOpen(nullptr, nullptr, nullptr, nullptr, 0, 666, nullptr, 666, &acPlot);
    if (err) {
      ENGprintf(stderr, "Couldn't relink rawfile\n");
      return err;
    }
  }
  // The slack lets the last point survive rounding in the accumulated frequency. For a linear
  // sweep with a 1000 Hz step and reltol 1e-3, the slack is 1 Hz.
  double tol = ACsweepTolerance(ckt, job->ACstepType, job->ACfreqDelta, job->ACstopFreq);
  ACstats t0 = ACsampleStats(ckt);
  ckt->CKTactiveAnalysis = 4;
  // The KLU matrix is switched to complex bindings before the complex solves; ACbindReal undoes
  // this after a completed sweep.
  ACbindComplex(ckt);
  while (freq <= job->ACstopFreq + tol) {
    if (fe->IFpause()) {
      // The plot stays open and the frequency is stored, so the next call continues at this same
      // point.
      job->ACsaveFreq = freq;
      return E_PAUSE;
    }
    ckt->CKTangularFreq = 6.283185307179586 * freq;
    ckt->CKTmodeWord = uic | MODEAC;
    int err = NIacIterate(ckt);
    if (err) {
      ACaddStats(ckt, t0);
      return err;
    }
    CKTwriteAcPoint(ckt, freq, acPlot);
    // A linear step of 0 (fewer than 3 points) or a log factor of 1 (start equal to stop) ends the
    // sweep after one point instead of repeating it forever.
    if (job->ACstepType == SWEEP_LIN) {
      if (job->ACfreqDelta == 0) break;
      freq += job->ACfreqDelta;
    } else {
      if (job->ACfreqDelta == 1) break;
      freq *= job->ACfreqDelta;
    }
  }
  // On completion the plot is closed and its handle cleared, the AC statistics are credited, and
  // the real bindings are restored.
  fe->OUTpClose(acPlot);
  acPlot = nullptr;
  ckt->CKTactiveAnalysis = 0;
  ACaddStats(ckt, t0);
  ACbindReal(ckt);
  return OK;
}
