// The operating point: a direct Newton run, then gmin stepping (three variants), source
// stepping (two variants) and the transient operating point, and the table of the last
// node voltages printed after a failure.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"

namespace {

void note(const char* text) { ENGfrontEnd()->IFreportf(ERR_INFO, "%s", text); }
void warn(const char* text) { ENGfrontEnd()->IFreportf(ERR_WARNING, "%s", text); }
void debugNote(const char* text) {
  // The debug variants print only when convergence debugging is on; note and warn always report.
  if (ENGcvdebug()) note(text);
}
void debugWarn(const char* text) {
  if (ENGcvdebug()) warn(text);
}
void debugGmin(double g) {
  if (ENGcvdebug()) ENGprintf(stderr, "Trying gmin = %12.4E ", g);
}
void debugSupplies(double factor) {
  if (ENGcvdebug()) ENGprintf(stderr, "Supplies reduced to %8.4f%% ", factor);
}

// Node voltages and state vector 0, kept while a stepping sequence searches.
class Snapshot {
 public:
  // Buffers are sized by counting the node list and the state count, each plus one, so an empty
  // circuit still gets a nonzero allocation.
  explicit Snapshot(CKTcircuit* ckt) : ckt_(ckt) {
    int nodes = 0;
    for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next) nodes++;
    nodes_ = TMALLOC(double, nodes + 1);
    states_ = TMALLOC(double, ckt->CKTstateCount + 1);
  }
  ~Snapshot() {
    tfree(nodes_);
    tfree(states_);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  void save() {
    int i = 0;
    // Values are stored in node-list order, so restore relies on the list not changing between
    // save and restore.
    for (CKTnodeEntry* n = ckt_->CKTnodeHead; n; n = n->next) nodes_[i++] = ckt_->CKTrhsOld[n->number];
    // State vector 0 is copied only when it exists and is non-empty.
    if (ckt_->CKTstates[0] && ckt_->CKTstateCount > 0)
      memcpy(states_, ckt_->CKTstates[0], sizeof(double) * ckt_->CKTstateCount);
  }
  void restore() {
    int i = 0;
    for (CKTnodeEntry* n = ckt_->CKTnodeHead; n; n = n->next) ckt_->CKTrhsOld[n->number] = nodes_[i++];
    if (ckt_->CKTstates[0] && ckt_->CKTstateCount > 0)
      memcpy(ckt_->CKTstates[0], states_, sizeof(double) * ckt_->CKTstateCount);
  }

 private:
  CKTcircuit* ckt_;
  double* nodes_ = nullptr;
  double* states_ = nullptr;
};

void zeroGuess(CKTcircuit* ckt) {
  // Gives a stepping sequence an all-zero starting point for node values and state 0.
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next) ckt->CKTrhsOld[n->number] = 0.0;
  if (ckt->CKTstates[0])
    for (int i = 0; i < ckt->CKTstateCount; i++) ckt->CKTstates[0][i] = 0.0;
}

// The diagonal gmin starts at base·factor^count, where base is shuntG, or gmin when shuntG is 0.
// For example, 1e-12, factor 10 and count 3 give solves at 1e-9, 1e-10, 1e-11 and 1e-12. The
// outcome rests only on the final solve at shuntG with the full iteration limit.
int tolva3GminStep(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode, int iterLimit) {
  ckt->CKTmodeWord = firstMode;
  note("Starting tolva3 gmin stepping");
  double base = ckt->CKTshuntG == 0 ? ckt->CKTgminValue : ckt->CKTshuntG;
  ckt->CKTdiagonalGmin = base * std::pow(ckt->CKTgminStepFactor, ckt->CKTgminStepCount);
  for (int i = 0; i <= ckt->CKTgminStepCount; i++) {
    debugGmin(ckt->CKTdiagonalGmin);
    ckt->CKTnonconCount = 1;
    // A failed step stops the descent early, but the final solve is still tried.
    if (NIiterate(ckt, ckt->CKTsweepIterLimit) != OK) {
      ckt->CKTdiagonalGmin = ckt->CKTshuntG;
      debugWarn("gmin step failed");
      break;
    }
    ckt->CKTmodeWord = continueMode;
    ckt->CKTdiagonalGmin /= ckt->CKTgminStepFactor;
    debugNote("One successful gmin step");
  }
  ckt->CKTdiagonalGmin = ckt->CKTshuntG;
  int err = NIiterate(ckt, iterLimit);
  if (err == OK) {
    note("tolva3 gmin stepping completed");
    return OK;
  }
  warn("tolva3 gmin stepping failed");
  return err;
}

// Steps either the diagonal gmin (dynamic) or the circuit's gmin option (true stepping).
int steppedGmin(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode, int iterLimit, bool trueGmin) {
  ckt->CKTmodeWord = firstMode;
  note(trueGmin ? "Starting true gmin stepping" : "Starting dynamic gmin stepping");
  Snapshot snap(ckt);
  zeroGuess(ckt);
  double entryGmin = ckt->CKTgminValue;
  double factor = ckt->CKTgminStepFactor;
  double floor = trueGmin ? 3.0 : 1.00005;
  double lastGood = 0.01;
  // g refers into the circuit itself, so every change of it is what NIiterate sees.
  double& g = trueGmin ? ckt->CKTgminValue : ckt->CKTdiagonalGmin;
  g = 0.01 / factor;
  double target = std::max(entryGmin, ckt->CKTshuntG);
  int limit = ckt->CKTsweepIterLimit;
  for (;;) {
    debugGmin(g);
    ckt->CKTnonconCount = 1;
    int before = ckt->CKTstat->STATnumIter;
    int err = NIiterate(ckt, limit);
    if (err == OK) {
      ckt->CKTmodeWord = continueMode;
      debugNote("One successful gmin step");
      if (g <= target) break;
      snap.save();
      int iters = ckt->CKTstat->STATnumIter - before;
      // A fast solve (at most a quarter of the limit) grows the factor to factor^1.5, capped at
      // the configured step factor. A slow one (over three quarters) shrinks it to its square
      // root, but not below the floor.
      if (iters <= limit / 4) factor = std::min(ckt->CKTgminStepFactor, factor * std::sqrt(factor));
      if (iters > 3 * limit / 4) factor = std::max(std::sqrt(factor), floor);
      lastGood = g;
      // Within one factor of the target, the factor is set so that the next step lands exactly on
      // the target.
      if (g < factor * target) {
        factor = g / target;
        g = target;
      } else {
        g /= factor;
      }
    } else {
      // Retries stop once the factor falls below 1.00005. For dynamic stepping that equals the
      // floor, so only failures drive it there.
      if (factor < 1.00005) {
        debugWarn("Last gmin step failed");
        break;
      }
      debugWarn("Further gmin increment");
      // The factor drops to its fourth root, for example 10 to about 1.778. g restarts from the
      // last good value, and the saved solution is restored.
      factor = std::sqrt(std::sqrt(factor));
      g = lastGood / factor;
      snap.restore();
    }
  }
  // True stepping leaves gmin at max(entry gmin, shuntG), not at its entry value; the final solve
  // runs at that setting.
  if (trueGmin)
    ckt->CKTgminValue = std::max(entryGmin, ckt->CKTshuntG);
  else
    ckt->CKTdiagonalGmin = ckt->CKTshuntG;
  int err = NIiterate(ckt, iterLimit);
  if (trueGmin) {
    if (err == OK)
      note("True gmin stepping completed");
    else
      warn("True gmin stepping failed");
  } else {
    if (err == OK)
      note("Dynamic gmin stepping completed");
    else
      warn("Dynamic gmin stepping failed");
  }
  return err;
}

int adaptiveSourceStep(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode) {
  double entryGmin = ckt->CKTgminValue;
  ckt->CKTmodeWord = firstMode;
  note("Starting source stepping");
  // Sources are first scaled to zero. If even that fails, the diagonal gmin is stepped from
  // base·1e10 down by tens over 11 solves, for example 1e-2 to 1e-12 for a base of 1e-12.
  ckt->CKTsourceScale = 0;
  Snapshot snap(ckt);
  zeroGuess(ckt);
  debugSupplies(0.0);
  bool failed = false;
  double result = 0.0;
  int limit = ckt->CKTsweepIterLimit;
  if (NIiterate(ckt, limit) != OK) {
    if (ENGcvdebug()) ENGprintf(stderr, "\n");
    double base = ckt->CKTshuntG > 0 ? ckt->CKTshuntG : ckt->CKTgminValue;
    ckt->CKTdiagonalGmin = base * 1e10;
    for (int i = 0; i <= 10; i++) {
      debugGmin(ckt->CKTdiagonalGmin);
      ckt->CKTnonconCount = 1;
      if (NIiterate(ckt, limit) != OK) {
        ckt->CKTdiagonalGmin = ckt->CKTshuntG;
        debugWarn("gmin step failed");
        // A failed gmin step here abandons source stepping altogether, with sources at full scale.
        ckt->CKTsourceScale = 1;
        failed = true;
        break;
      }
      ckt->CKTmodeWord = continueMode;
      ckt->CKTdiagonalGmin /= 10;
      debugNote("One successful gmin step");
    }
    if (!failed) ckt->CKTdiagonalGmin = ckt->CKTshuntG;
  }
  if (!failed) {
    snap.save();
    debugNote("One successful source step");
    double step = 0.001;
    double lastConverged = 0.0;
    // The ramp starts at 0.1% with a step of 0.001.
    ckt->CKTsourceScale = 0.001;
    for (;;) {
      double tried = ckt->CKTsourceScale;
      debugSupplies(100 * tried);
      int before = ckt->CKTstat->STATnumIter;
      int err = NIiterate(ckt, limit);
      int iters = ckt->CKTstat->STATnumIter - before;
      ckt->CKTmodeWord = continueMode;
      if (err == OK) {
        snap.save();
        debugNote("One successful source step");
        // The next scale is capped at exactly 1.0, which lets the completion test compare result
        // with 1.0 exactly.
        ckt->CKTsourceScale = std::min(tried + step, 1.0);
        // A fast solve grows the step by 1.5; a slow solve halves it, and a step below 1e-7 ends
        // the ramp at the current scale.
        if (iters <= limit / 4) step *= 1.5;
        if (iters > 3 * limit / 4) {
          step *= 0.5;
          if (step < 1e-7) {
            result = tried;
            break;
          }
        }
        if (tried >= 1.0) {
          result = tried;
          break;
        }
        lastConverged = tried;
      } else {
        // If the failed scale is within 1e-8 of the last converged one, no smaller step can help.
        if (tried - lastConverged < 1e-8) {
          result = lastConverged;
          break;
        }
        // After a failure the step drops to a tenth, at most 0.01. The next pass re-solves at the
        // last converged scale from its restored solution before stepping forward again.
        step = std::min(step / 10, 0.01);
        ckt->CKTsourceScale = lastConverged;
        snap.restore();
        if (step < 1e-7) {
          result = lastConverged;
          break;
        }
      }
    }
    // Both gmin values return to the gmin held on entry once the ramp ends, whether or not it
    // reached full scale.
    ckt->CKTgminValue = entryGmin;
    ckt->CKTdiagonalGmin = entryGmin;
  }
  ckt->CKTsourceScale = 1;
  // Anything short of full scale is reported as E_ITERLIM, whatever the last solve returned.
  if (!failed && result == 1.0) {
    note("Source stepping completed");
    return OK;
  }
  ckt->CKTactiveAnalysis = 8;
  warn("source stepping failed");
  return E_ITERLIM;
}

// Runs count + 1 solves at scale i/count. For example, a count of 4 gives 0, 0.25, 0.5, 0.75 and
// 1. It is only reached with a count of 2 or more, so the division is never by 0 or 1.
int fixedSourceStep(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode) {
  ckt->CKTmodeWord = firstMode;
  note("Starting source stepping");
  int steps = ckt->CKTsourceStepCount;
  for (int i = 0; i <= steps; i++) {
    ckt->CKTsourceScale = static_cast<double>(i) / steps;
    int err = NIiterate(ckt, ckt->CKTsweepIterLimit);
    ckt->CKTmodeWord = continueMode;
    if (err) {
      ckt->CKTactiveAnalysis = 8;
      ckt->CKTsourceScale = 1;
      warn("source stepping failed");
      return err;
    }
    debugNote("One successful source step");
  }
  debugNote("Source stepping completed");
  ckt->CKTsourceScale = 1;
  return OK;
}

}  // namespace

int CKTdynamicGminStep(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode, int iterLimit) {
  return steppedGmin(ckt, firstMode, continueMode, iterLimit, false);
}

int CKToperatingPoint(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode, int iterLimit) {
  // A DC transfer sweep skips the progress report and the shortcut below.
  bool sweep = ckt->CKTactiveJob && ckt->CKTactiveJob->JOBtype == ANAL_DC;
  bool noopiter = (ckt->CKTflags & CKTF_NOOPITER) != 0;
  int err = 1;
  bool tryFallbacks = true;
  if (!sweep) {
    // With noopiter and no stepping configured, everything goes straight to the transient
    // operating point, with err still 1.
    if (noopiter && ckt->CKTgminStepCount < 1 && ckt->CKTsourceStepCount < 1) {
      ckt->CKTmodeWord = firstMode;
      tryFallbacks = false;
    } else {
      ENGprogress("op", 0.0);
    }
  }
  if (tryFallbacks) {
    ckt->CKTmodeWord = firstMode;
    // The order is: direct Newton (unless noopiter), then gmin stepping, then source stepping,
    // then the transient operating point, each tried only after the previous one failed.
    if (!noopiter) {
      err = NIiterate(ckt, iterLimit);
      if (err == OK) return OK;
    }
    bool toSources = false;
    if (ckt->CKTgminStepCount > 1) {
      err = tolva3GminStep(ckt, firstMode, continueMode, iterLimit);
      if (err == OK) return OK;
      toSources = true;
    } else if (ckt->CKTgminStepCount == 1) {
      err = CKTdynamicGminStep(ckt, firstMode, continueMode, iterLimit);
      if (err == OK) return OK;
      if (!ENGvarSet("dyngmin")) {
        err = steppedGmin(ckt, firstMode, continueMode, iterLimit, true);
        if (err == OK) return OK;
      }
      toSources = true;
    } else {
      toSources = true;
    }
    if (toSources && ckt->CKTsourceStepCount >= 1) {
      // A source count of 1 selects the adaptive ramp; larger counts use that many fixed steps.
      err = ckt->CKTsourceStepCount == 1 ? adaptiveSourceStep(ckt, firstMode, continueMode)
                                         : fixedSourceStep(ckt, firstMode, continueMode);
      if (err == OK) return OK;
    }
  }
  int result = OPTRANrun(ckt, err);
  if (result == OK) return OK;
  // A result different from the last stepping error, and not a timestep failure, gets the generic
  // message; an unchanged error gets neither line.
  if (result == E_TIMESTEP)
    ENGprintf(stderr, "Error: Transient op failed, timestep too small\n\n");
  else if (result != err)
    ENGprintf(stderr, "Error: Transient op failed, cause unrecorded\n\n");
  ENGprintf(stderr, "\nError: The operating point could not be simulated successfully.\n");
  // With strict errors the program terminates here instead of continuing to the next analysis.
  if (ENGstrictErrors()) ENGterminate(1);
  ENGprintf(stderr, "    Any of the following steps may fail.!\n\n");
  return result;
}

void CKTreportNonConvergence(CKTcircuit* ckt) {
  ENGprintf(stdout, "\n");
  ENGprintf(stdout, "Last Node Voltages\n");
  ENGprintf(stdout, "------------------\n\n");
  ENGprintf(stdout, "%-30s %20s %20s\n", "Node", "Last Voltage", "Previous Iter");
  ENGprintf(stdout, "%-30s %20s %20s\n", "----", "------------", "-------------");
  int i = 1;
  // The walk starts after the list's first entry. Values are read by position i from 1, not by
  // n->number.
  for (CKTnodeEntry* n = ckt->CKTnodeHead ? ckt->CKTnodeHead->next : nullptr; n; n = n->next, i++) {
    const char* name = n->name ? n->name : "";
    // Names containing '#' are skipped unless they contain "#branch".
    if (!strstr(name, "#branch") && strchr(name, '#')) continue;
    double last = ckt->CKTrhsOld[i];
    double prev = ckt->CKTrhs[i];
    ENGprintf(stdout, "%-30s %20g %20g", name, last, prev);
    // A node is starred when its last two values differ by more than reltol·max|v| plus the
    // voltage or current absolute tolerance. For example, 1.0 against 1.002 with reltol 1e-3 and
    // vntol 1e-6 gives a tolerance of about 1.003e-3, so the 2e-3 difference is starred.
    double tol = ckt->CKTrelativeTol * std::max(std::fabs(last), std::fabs(prev)) +
                 (n->type == SP_VOLTAGE ? ckt->CKTvoltageTol : ckt->CKTcurrentTol);
    if (std::fabs(last - prev) > tol) ENGprintf(stdout, " *");
    ENGprintf(stdout, "\n");
  }
  ENGprintf(stdout, "\n");
}
