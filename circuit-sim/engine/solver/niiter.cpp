// Newton iteration of the nonlinear circuit equations: load, factor (keeping the pivot
// order whenever possible), solve, test convergence, and step through the initialisation
// phases. Also the set-up and tear-down of the circuit's matrix and solution vectors.

#include <cmath>
#include <cstring>
#include <utility>

#include "alloc.h"
#include "cktdefs.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"

namespace {

int singularReports = 0;  // reset before every analysis command
int nanReports = 0;       // never reset

void reportSingular(CKTcircuit* ckt) {
  // Without convergence debugging at most six warnings are printed per reset. The check runs
  // before the increment, so only counts 0 to 5 pass.
  if (!ENGcvdebug() && singularReports > 5) return;
  int col = 0, row = 0;
  SMPsingularAt(ckt->CKTsolver, &col, &row);
  IFuid colName = CKTnodName(ckt, col);
  IFuid rowName = CKTnodName(ckt, row);
  // Pointer equality short-cuts the string comparison when both ends resolve to the same name.
  if (colName != rowName && strcmp(colName, rowName) != 0)
    ENGfrontEnd()->IFreportf(ERR_WARNING, "singular matrix:  check nodes %s and %s\n", colName, rowName);
  else
    ENGfrontEnd()->IFreportf(ERR_WARNING, "singular matrix:  check node %s\n", colName);
  singularReports++;
}

// Only the INITF bits of the mode word are replaced; every other mode bit is kept.
void setPhase(CKTcircuit* ckt, unsigned phase) { ckt->CKTmodeWord = (ckt->CKTmodeWord & ~INITF) | phase; }

// One state-vector copy per call, released on every return.
struct StateCopy {
  double* data = nullptr;
  // Releasing in the destructor frees the copy on each of NIiterate's many return paths.
  ~StateCopy() { tfree(data); }
};

}  // namespace

int NIcreate(CKTcircuit* ckt) {
  SMPmatrix* m = TMALLOC(SMPmatrix, 1);
  m->CKTkluMODE = CKTuseKLU(ckt) ? 1 : 0;
  m->CKTkluMemGrowFactor = ckt->CKTkluGrowth;
  ckt->CKTsolver = m;
  // NIUNINITIALIZED makes the first NIiterate allocate the solution vectors.
  ckt->CKTnewtonFlags = NIUNINITIALIZED;
  return SMPcreate(m, 0);
}

int NIallocVectors(CKTcircuit* ckt) {
  int size = SMPsize(ckt->CKTsolver);
  // Example: SMPsize 10 with KLU gives 11; with CKTnextEqNumber 12 the size becomes 12, and each
  // vector gets 13 doubles because entry 0 comes on top.
  if (SMPisKLU(ckt->CKTsolver)) size += 1;
  // Every equation number must index the vectors, even those without a matrix position.
  if (size < ckt->CKTnextEqNumber) size = ckt->CKTnextEqNumber;
  double** vecs[] = {&ckt->CKTrhs, &ckt->CKTrhsOld, &ckt->CKTrhsSpare,
                     &ckt->CKTirhs, &ckt->CKTirhsOld, &ckt->CKTirhsSpare};
  for (double** v : vecs) {
    tfree(*v);
    *v = TMALLOC(double, size + 1);
  }
  // Assigning the flags clears NIUNINITIALIZED and NIDIDPREORDER, and requests reordering for the
  // DC, AC and pole-zero factorisations.
  ckt->CKTnewtonFlags = NISHOULDREORDER | NIACSHOULDREORDER | NIPZSHOULDREORDER;
  return OK;
}

void NIfree(CKTcircuit* ckt) {
  if (ckt->CKTsolver) {
    SMPfree(ckt->CKTsolver);
    tfree(ckt->CKTsolver);
    // The pointers are set to null, so a later NIallocVectors or NIfree finds no stale storage.
    ckt->CKTsolver = nullptr;
  }
  double** vecs[] = {&ckt->CKTrhs, &ckt->CKTrhsOld, &ckt->CKTrhsSpare,
                     &ckt->CKTirhs, &ckt->CKTirhsOld, &ckt->CKTirhsSpare};
  for (double** v : vecs) {
    tfree(*v);
    *v = nullptr;
  }
}

void NIresetSingularCount() { singularReports = 0; }

static bool solutionFinite(const double* x, int size) {
  // Entry 0 is not tested, only entries 1 to size.
  for (int i = 1; i <= size; i++)
    if (!std::isfinite(x[i])) return false;
  return true;
}

int NIconvergenceTest(CKTcircuit* ckt) {
  int size = SMPsize(ckt->CKTsolver);
  CKTnodeEntry* node = ckt->CKTnodeHead ? ckt->CKTnodeHead->next : nullptr;
  // The head entry is skipped. The walk stops after size nodes or at the end of the list,
  // whichever comes first.
  for (int i = 1; i <= size && node; i++, node = node->next) {
    // Walk the node list by equation number (a node list may skip numbers).
    double newv = ckt->CKTrhs[node->number];
    double oldv = ckt->CKTrhsOld[node->number];
    if (std::isnan(newv)) {
      if (ENGcvdebug()) {
        if (nanReports < 10)
          ENGprintf(stderr, "Warning: non-convergence, node %s is nan\n", node->name ? node->name : "");
        else if (nanReports == 10)
          ENGprintf(stderr, "    non-convergence warnings (nan) limited to 10 node %s\n", node->name ? node->name : "");
        if (nanReports <= 10) nanReports++;
      }
      // A NaN always counts as non-converged. With debugging on, ten warnings are printed, then
      // one note that they are limited, then nothing, since the count stops at 11.
      return 1;
    }
    // Example: relative tolerance 1e-3, new 1.0, old 0.999 and voltage tolerance 1e-6 give tol =
    // 0.001001, so the change of 0.001 passes.
    double tol = ckt->CKTrelativeTol * std::max(std::fabs(newv), std::fabs(oldv)) +
                 (node->type == SP_CURRENT ? ckt->CKTcurrentTol : ckt->CKTvoltageTol);
    if (std::fabs(newv - oldv) > tol) {
      // The first failing node is blamed and the test stops there, before any device test.
      ckt->CKTblameNode = node->number;
      ckt->CKTblameInstance = nullptr;
      return 1;
    }
  }
  int err = CKTdeviceConvTest(ckt);
  // When a device reports non-convergence, no node is blamed.
  if (ckt->CKTnonconCount) ckt->CKTblameNode = 0;
  return err ? err : ckt->CKTnonconCount;
}

int NIiterate(CKTcircuit* ckt, int maxIter) {
  // With initial conditions in a transient operating point, no solve is made: the present values
  // move to CKTrhsOld and only the load runs.
  if ((ckt->CKTmodeWord & MODETRANOP) && (ckt->CKTmodeWord & MODEUIC)) {
    std::swap(ckt->CKTrhs, ckt->CKTrhsOld);
    return CKTloadReal(ckt);
  }
  if (ckt->CKTnewtonFlags & NIUNINITIALIZED) {
    int err = NIallocVectors(ckt);
    if (err) return err;
  }
  SMPmatrix* matrix = ckt->CKTsolver;
  bool klu = SMPisKLU(matrix);
  CKTstatistics* st = ckt->CKTstat;
  IFfrontEnd* fe = ENGfrontEnd();
  StateCopy saved;
  // One extra slot is allocated, but only CKTstateCount doubles are ever copied.
  if (ckt->CKTstateCount > 0) saved.data = TMALLOC(double, ckt->CKTstateCount + 1);
  bool ipass = false;
  // The iteration limit is never below 100.
  int limit = maxIter > 100 ? maxIter : 100;

  for (int iterno = 1;; iterno++) {
    ckt->CKTnonconCount = 0;
    int err = CKTloadReal(ckt);
    if (err) {
      st->STATnumIter += iterno;
      return err;
    }
    // The structural preorder runs once. NIallocVectors clears NIDIDPREORDER, so it runs again
    // after the vectors are reallocated.
    if (!(ckt->CKTnewtonFlags & NIDIDPREORDER)) {
      err = SMPstructurePreorder(matrix);
      if (err) {
        st->STATnumIter += iterno;
        return err;
      }
      ckt->CKTnewtonFlags |= NIDIDPREORDER;
    }
    unsigned phase = ckt->CKTmodeWord & INITF;
    // Junction initialisation and the first iteration of a transient step always get a fresh pivot
    // order.
    if (phase == MODEINITJCT || (phase == MODEINITTRAN && iterno == 1)) ckt->CKTnewtonFlags |= NISHOULDREORDER;

    const bool reordering = (ckt->CKTnewtonFlags & NISHOULDREORDER) != 0;
    if (reordering) {
      if (klu) matrix->SMPkluMatrix->KLUdiagGmin |= 1;
      double t0 = fe->IFelapsedSeconds();
      err = SMPfactorReal(matrix, ckt->CKTpivotAbsMin, ckt->CKTpivotRelMin, ckt->CKTdiagonalGmin);
      st->STATreorderTime += fe->IFelapsedSeconds() - t0;
      if (err) {
        reportSingular(ckt);
        st->STATnumIter += iterno;
        return err;
      }
      ckt->CKTnewtonFlags &= ~NISHOULDREORDER;
    } else {
      if (klu) matrix->SMPkluMatrix->KLUdiagGmin |= 1;
      double t0 = fe->IFelapsedSeconds();
      err = SMPrefactorReal(matrix, ckt->CKTpivotAbsMin, ckt->CKTdiagonalGmin);
      st->STATdecompTime += fe->IFelapsedSeconds() - t0;
      // KLU recovers within the same iteration by fully factoring the values already loaded. Other
      // solvers request reordering and restart the loop, which reloads and counts a new iteration.
      if (err == E_SINGULAR) {
        if (klu) {
          if (ENGcvdebug()) ENGprintf(stderr, "Warning: KLU ReFactor failed. Factoring again...\n");
          ckt->CKTnewtonFlags |= NISHOULDREORDER;
          // The gmin is already in the values: the full factorisation must not add it again.
          matrix->SMPkluMatrix->KLUdiagGmin &= static_cast<unsigned char>(~1u);
          err = SMPfactorReal(matrix, ckt->CKTpivotAbsMin, ckt->CKTpivotRelMin, ckt->CKTdiagonalGmin);
          st->STATreorderTime += fe->IFelapsedSeconds() - t0;
          if (err) {
            reportSingular(ckt);
            st->STATnumIter += iterno;
            return err;
          }
        } else {
          ckt->CKTnewtonFlags |= NISHOULDREORDER;
          continue;
        }
      } else if (err) {
        st->STATnumIter += iterno;
        return err;
      }
    }

    // This copy of the state vector is what the damping below blends toward.
    if (saved.data) std::memcpy(saved.data, ckt->CKTstates[0], sizeof(double) * ckt->CKTstateCount);

    double t0 = fe->IFelapsedSeconds();
    err = SMPsolveReal(matrix, ckt->CKTrhs, ckt->CKTrhsSpare);
    st->STATsolveTime += fe->IFelapsedSeconds() - t0;
    if (err) {
      st->STATnumIter += iterno;
      return err;
    }
    // Entry 0 of the three vectors is forced to 0 after every solve.
    ckt->CKTrhs[0] = ckt->CKTrhsSpare[0] = ckt->CKTrhsOld[0] = 0.0;

    // A factorisation can overflow where the pivots kept from an earlier order became tiny
    // (a long chain of high-gain stages): the solution then holds infinities or NaNs. They
    // must never reach the devices, whose limiting keeps per-instance values between
    // iterations: the iteration is redone with fresh pivots, and fails if that overflows too.
    if (!solutionFinite(ckt->CKTrhs, SMPsize(matrix))) {
      // A solution from kept pivots gets one retry with reordering, after a reload at the top of
      // the loop. A non-finite solution from a fresh order ends the iteration.
      if (!reordering) {
        ckt->CKTnewtonFlags |= NISHOULDREORDER;
        continue;
      }
      st->STATnumIter += iterno;
      if (ckt->CKTactiveAnalysis != 8) setPendingErrorText("Newton iteration produced a non-finite solution");
      return E_ITERLIM;
    }

    // The limit is checked only after a finite solve, so up to limit+1 passes are made before
    // E_ITERLIM.
    if (iterno > limit) {
      st->STATnumIter += iterno;
      if (ckt->CKTactiveAnalysis != 8) setPendingErrorText("Too many iterations without convergence");
      return E_ITERLIM;
    }

    // CKTnonconCount was zeroed before the load, so a nonzero value here means a device flagged
    // non-convergence while loading. The first iteration never counts as converged.
    if (ckt->CKTnonconCount != 0 || iterno == 1)
      ckt->CKTnonconCount = 1;
    else
      ckt->CKTnonconCount = NIconvergenceTest(ckt);

    // Damping applies only to DC and transient operating points, after the first iteration, and
    // only while not converged.
    if ((ckt->CKTmodelFlags & CKTM_NODEDAMPING) && ckt->CKTnonconCount != 0 &&
        (ckt->CKTmodeWord & (MODEDCOP | MODETRANOP)) && iterno > 1) {
      double maxdiff = 0.0;
      for (CKTnodeEntry* n = ckt->CKTnodeHead ? ckt->CKTnodeHead->next : nullptr; n; n = n->next)
        if (n->type == SP_VOLTAGE) {
          double d = std::fabs(ckt->CKTrhs[n->number] - ckt->CKTrhsOld[n->number]);
          if (d > maxdiff) maxdiff = d;
        }
      if (maxdiff > 10.0) {
        // A largest voltage change of 40 gives f = 0.25; one of 500 gives 0.02, which is raised to
        // the floor of 0.1. Every node, of any type, then moves only f of its step from the old
        // value.
        double f = std::max(10.0 / maxdiff, 0.1);
        for (CKTnodeEntry* n = ckt->CKTnodeHead ? ckt->CKTnodeHead->next : nullptr; n; n = n->next) {
          double oldv = ckt->CKTrhsOld[n->number];
          ckt->CKTrhs[n->number] = oldv + f * (ckt->CKTrhs[n->number] - oldv);
        }
        double* s0 = ckt->CKTstates[0];
        for (int i = 0; saved.data && i < ckt->CKTstateCount; i++) s0[i] = saved.data[i] + f * (s0[i] - saved.data[i]);
      }
    }

    switch (ckt->CKTmodeWord & INITF) {
      case MODEINITFLOAT:
        // In DC with nodesets applied, the first float iteration after INITFIX converged cannot
        // return, even when converged, so at least one more iteration runs.
        if ((ckt->CKTmodeWord & MODEDC) && (ckt->CKTflags & CKTF_NODESET_APPLIED) && ipass) {
          ipass = false;
          break;
        }
        if (ckt->CKTnonconCount == 0) {
          st->STATnumIter += iterno;
          return OK;
        }
        break;
      case MODEINITJCT:
        // Junction initialisation lasts one iteration, and the move to INITFIX also requests a new
        // pivot order.
        setPhase(ckt, MODEINITFIX);
        ckt->CKTnewtonFlags |= NISHOULDREORDER;
        break;
      case MODEINITFIX:
        if (ckt->CKTnonconCount == 0) {
          setPhase(ckt, MODEINITFLOAT);
          ipass = true;
        }
        break;
      case MODEINITSMSIG:
        setPhase(ckt, MODEINITFLOAT);
        break;
      case MODEINITTRAN:
        if (iterno <= 1) ckt->CKTnewtonFlags |= NISHOULDREORDER;
        setPhase(ckt, MODEINITFLOAT);
        break;
      case MODEINITPRED:
        setPhase(ckt, MODEINITFLOAT);
        break;
      default:
        st->STATnumIter += iterno;
        return E_PANIC;
    }
    // The new solution becomes CKTrhsOld for the next convergence test, and CKTrhs is reloaded at
    // the top of the loop.
    std::swap(ckt->CKTrhs, ckt->CKTrhsOld);
  }
}
