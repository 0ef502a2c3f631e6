// The DC transfer curve: one or two nested sweeps of a source value, a resistance or the
// circuit temperature, solving the DC circuit at each point from the previous solution.

#include <cmath>
#include <cstring>
#include <strings.h>

#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"
#include "tranutil.h"

namespace {

// Tolerance used by finished(). A level counts as past its stop value only once it overshoots by
// more than this, so rounding from adding the step many times does not drop the last point.
constexpr double kSweepTol = 2.220446049250313e-13;

// Holds the plot handle from a first call to a call that resumes after E_PAUSE. It is closed and
// cleared when the last level ends.
void* dcPlot = nullptr;  // kept across a pause

// Reads the present value of sweep level I. A temperature level gives the circuit temperature with
// CONSTCtoK taken off; any other level gives its element's value through ANALgetValue.
double levelValue(CKTcircuit* ckt, TRCVjob* job, int i) {
  if (job->TRCVvType[i] == TEMP_CODE) return ckt->CKTcircTemp - CONSTCtoK;
  double v = 0;
  ANALgetValue(ckt, job->TRCVvElt[i], &v);
  return v;
}

// Applies a new value to level I's element and brings the circuit up to date.
void setLevel(CKTcircuit* ckt, TRCVjob* job, int i, double value) {
  // Temperature is stored with CONSTCtoK added, and CKTtemperature reruns so that device
  // parameters follow the new temperature.
  if (job->TRCVvType[i] == TEMP_CODE) {
    ckt->CKTcircTemp = value + CONSTCtoK;
    CKTtemperature(ckt);
    return;
  }
  ANALsetValue(ckt, job->TRCVvElt[i], value);
  // A resistance change needs the conductance recomputed from the new value.
  if (job->TRCVvType[i] == CKTkindIndex("Resistor")) CKTtemperature(ckt);
}

// Compares in the direction of the step. Example: start 5, stop 0, step -1 ends only at -1, since
// (-1 - 0) * -1 = 1 exceeds the tolerance, while the value 0 gives 0 and is still swept.
bool finished(double value, double stop, double step) {
  double sign = std::signbit(step) ? -1.0 : 1.0;
  return (value - stop) * sign > kSweepTol;
}

// Puts every level back to the value saved before the sweep, skipping levels that have neither an
// element nor the temperature kind. A temperature save holds CKTcircTemp with the offset, so it is
// subtracted here and setLevel adds it back.
void restoreLevels(CKTcircuit* ckt, TRCVjob* job) {
  for (int i = 0; i <= job->TRCVnestLevel; i++) {
    if (!job->TRCVvElt[i] && job->TRCVvType[i] != TEMP_CODE) continue;
    setLevel(ckt, job, i, job->TRCVvType[i] == TEMP_CODE ? job->TRCVvSave[i] - CONSTCtoK : job->TRCVvSave[i]);
  }
}

// Names the scale vector after the kind of level 0. Any kind other than temperature or a voltage
// or current source is named as a resistance sweep.
const char* sweepName(int kind) {
  if (kind == TEMP_CODE) return "temp-sweep";
  if (kind == CKTkindIndex("Vsource")) return "v-sweep";
  if (kind == CKTkindIndex("Isource")) return "i-sweep";
  return "res-sweep";
}

// Searches resistors, then voltage sources, then current sources for an instance named NAME,
// matching either the same pointer or equal strings. The first match wins, and its kind index goes
// to KINDOUT. Kinds outside the circuit's kind range are skipped.
GENinstance* findElement(CKTcircuit* ckt, IFuid name, int* kindOut) {
  const char* kinds[] = {"Resistor", "Vsource", "Isource"};
  for (const char* k : kinds) {
    int kind = CKTkindIndex(k);
    if (kind < 0 || kind >= CKTkinds(ckt)) continue;
    for (GENmodel* m = ckt->CKTmodelHeads[kind]; m; m = m->GENnextModel)
      for (GENinstance* inst = m->GENinstances; inst; inst = inst->GENnextInstance)
        if (inst->GENname == name || (inst->GENname && name && strcmp(inst->GENname, name) == 0)) {
          *kindOut = kind;
          return inst;
        }
  }
  return nullptr;
}

}  // namespace

int DCtrCurve(CKTcircuit* ckt, int restart) {
  TRCVjob* job = reinterpret_cast<TRCVjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  int i;
  bool firstPoint;

  // A fresh run, or a job whose previous sweep finished with nest state -1, sets everything up.
  // Any other call resumes a paused sweep at the saved level.
  if (restart || job->TRCVnestState < 0) {
    // A zero step would never reach the stop value: refuse it, except for a single point
    // (start equal to stop), which is taken with a unit step that ends the level at once.
    for (int l = 0; l <= job->TRCVnestLevel; l++) {
      if (job->TRCVvStep[l] == 0) {
        if (job->TRCVvStart[l] != job->TRCVvStop[l]) {
          setPendingErrorText("DC sweep step of 0 is invalid: the sweep would never end");
          fe->IFreportf(ERR_FATAL, "DC Transfer Function: step of sweep %d is 0", l + 1);
          return E_PARMVAL;
        }
        // Example: start 3, stop 3, step 0 becomes step 1. After the point at 3 the value reaches
        // 4, and finished() ends the level.
        job->TRCVvStep[l] = 1;
      }
    }
    ckt->CKTcurTime = 0;
    ckt->CKTcurStep = job->TRCVvStep[0];
    for (double& p : ckt->CKTpastSteps) p = job->TRCVvStep[0];
    ckt->CKTintegOrder = 1;
    ckt->CKTmodeWord = uic | MODEDCTRANCURVE | MODEINITJCT;
    for (int l = 0; l <= job->TRCVnestLevel; l++) {
      int kind = -1;
      GENinstance* inst = findElement(ckt, job->TRCVvName[l], &kind);
      if (inst) {
        job->TRCVvElt[l] = inst;
        job->TRCVvType[l] = kind;
        double v = 0;
        ANALgetValue(ckt, inst, &v);
        job->TRCVvSave[l] = v;
        job->TRCVgSave[l] = 1;
        // Each level is set to its start value before the plot opens, so the first solve already
        // sees every start value.
        setLevel(ckt, job, l, job->TRCVvStart[l]);
      } else if (job->TRCVvName[l] && strcasecmp(job->TRCVvName[l], "temp") == 0) {
        job->TRCVvElt[l] = nullptr;
        job->TRCVvSave[l] = ckt->CKTcircTemp;
        job->TRCVvType[l] = TEMP_CODE;
        setLevel(ckt, job, l, job->TRCVvStart[l]);
      } else {
        fe->IFreportf(ERR_FATAL,
                      "DC Transfer Function: Voltage source, current source, or resistor named \"%s\" is not in "
                      "the circuit",
                      job->TRCVvName[l] ? job->TRCVvName[l] : "");
        return E_NODEV;
      }
    }
    int count = 0;
    IFuid* names = nullptr;
    int err = CKTnames(ckt, &count, &names);
    if (err) return err;
    IFuid sweepUid = nullptr;
    fe->IFmakeUid(ckt, &sweepUid, nullptr, const_cast<char*>(sweepName(job->TRCVvType[0])), UID_OTHER, nullptr);
    err = fe->OUTpOpen(ckt, &job->head, job->head.JOBname, sweepUid, IF_REAL, count, names, IF_REAL, &dcPlot);
    tfree(names);
    if (err) return err;
    if (ckt->CKTsoaEnabled) ANALsoaReset(ckt);
    i = 0;
    firstPoint = true;
  } else {
    // On resume, the plot kept in dcPlot is relinked through the front end instead of being
    // created anew, and the loop continues at the level saved in the nest state.
    int err = fe->OUTpOpen(nullptr, nullptr, nullptr, nullptr, 0, 666, nullptr, 666, &dcPlot);
    if (err) {
      ENGprintf(stderr, "Couldn't relink rawfile\n");
      return err;
    }
    i = job->TRCVnestState;
    firstPoint = true;
  }

  // Each pass either ends level i and moves one level out, or solves a point and drops back to the
  // innermost level; in both cases level i is then stepped. Example with two levels, each 0 to 1
  // in steps of 1: points (0,0) and (1,0) are solved, then the inner level finishes, the outer
  // steps to 1, the inner resets, and (0,1) is solved.
  for (;;) {
    if (finished(levelValue(ckt, job, i), job->TRCVvStop[i], job->TRCVvStep[i])) {
      i++;
      // Leaving a level sets the mode back to junction init, so the next solve does not start from
      // the predictor mode set after a point.
      ckt->CKTmodeWord = uic | MODEDCTRANCURVE | MODEINITJCT;
      if (i > job->TRCVnestLevel) {
        // After the outermost level ends, elements and temperature are restored, the plot is
        // closed, and the nest state -1 makes the next call start fresh.
        restoreLevels(ckt, job);
        fe->OUTpClose(dcPlot);
        dcPlot = nullptr;
        job->TRCVnestState = -1;
        return OK;
      }
      firstPoint = true;
    } else {
      // A new value of level i resets every inner level to its start.
      for (int j = i - 1; j >= 0; j--) setLevel(ckt, job, j, job->TRCVvStart[j]);
      // Solve the point from the previous one.
      int top = std::min(ckt->CKTintegMaxOrder + 1, CKT_MAX_STATES - 1);
      double* temp = ckt->CKTstates[top];
      // Rotates the first top+1 state vectors by one: the vector in slot top moves to slot 0 and
      // the others shift up, so slot 1 holds the previous point's state.
      for (int k = top; k > 0; k--) ckt->CKTstates[k] = ckt->CKTstates[k - 1];
      ckt->CKTstates[0] = temp;
      // Tries a quick solve with the sweep iteration limit from the previous point. Only if that
      // fails is the full operating-point procedure with junction init run, and its failure ends
      // the sweep.
      int err = NIiterate(ckt, ckt->CKTsweepIterLimit);
      if (err) {
        err = CKToperatingPoint(ckt, uic | MODEDCTRANCURVE | MODEINITJCT, uic | MODEDCTRANCURVE | MODEINITFLOAT,
                                ckt->CKTopIterLimit);
        if (err) return err;
      }
      ckt->CKTmodeWord = uic | MODEDCTRANCURVE | MODEINITPRED;
      // Level 0's value is the scale of every written point and is also stored as CKTcurTime.
      double ref = levelValue(ckt, job, 0);
      ckt->CKTcurTime = ref;
      CKTdumpReal(ckt, ref, dcPlot);
      if (ckt->CKTsoaEnabled) ANALsoaCheck(ckt);
      if (firstPoint) {
        TRANcopyState(ckt, 1, 0);
        firstPoint = false;
      }
      i = 0;
    }
    // Increment level i.
    setLevel(ckt, job, i, levelValue(ckt, job, i) + job->TRCVvStep[i]);
    // On a pause the step has already been applied, so the saved level resumes with its next
    // value.
    if (fe->IFpause()) {
      job->TRCVnestState = i;
      return E_PAUSE;
    }
  }
}
