// Small-signal solves: the linear complex system at one frequency, loaded around the
// operating point, factored (reordering only when needed) and solved.

#include <cstring>
#include <utility>

#include "cktdefs.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"

namespace {

void reportSingular(CKTcircuit* ckt) {
  int col = 0, row = 0;
  // SMPsingularAt gives the equation numbers of the singular pivot's column and row, and
  // CKTnodName turns them into node names. When both name the same node, only one name is printed.
  SMPsingularAt(ckt->CKTsolver, &col, &row);
  IFuid colName = CKTnodName(ckt, col);
  IFuid rowName = CKTnodName(ckt, row);
  if (strcmp(colName, rowName) != 0)
    ENGfrontEnd()->IFreportf(ERR_WARNING, "singular matrix:  check nodes %s and %s\n", colName, rowName);
  else
    ENGfrontEnd()->IFreportf(ERR_WARNING, "singular matrix:  check node %s\n", colName);
}

// Load and factor; REPORT names the singular nodes on each singular factorisation.
int loadAndFactor(CKTcircuit* ckt, bool report) {
  IFfrontEnd* fe = ENGfrontEnd();
  CKTstatistics* st = ckt->CKTstat;
  // Each pass reloads the matrix first, so a full factorisation after a failed refactorisation
  // starts from freshly loaded values.
  for (;;) {
    ckt->CKTnonconCount = 0;
    int err = CKTloadAc(ckt);
    if (err) return err;
    if (ckt->CKTnewtonFlags & NIACSHOULDREORDER) {
      double t0 = fe->IFelapsedSeconds();
      err = SMPfactorComplex(ckt->CKTsolver, ckt->CKTpivotAbsMin, ckt->CKTpivotRelMin, nullptr);
      st->STATreorderTime += fe->IFelapsedSeconds() - t0;
      // The reorder request is cleared whether or not the full factorisation succeeded.
      ckt->CKTnewtonFlags &= ~NIACSHOULDREORDER;
      if (err) {
        if (report && err == E_SINGULAR) reportSingular(ckt);
        return err;
      }
      return OK;
    }
    double t0 = fe->IFelapsedSeconds();
    err = SMPrefactorComplex(ckt->CKTsolver, ckt->CKTpivotAbsMin);
    st->STATdecompTime += fe->IFelapsedSeconds() - t0;
    // A refactorisation keeps the previous pivot order. Only a singular result falls back to
    // reordering on the next pass of the loop; any other error is returned.
    if (err == OK) return OK;
    if (err != E_SINGULAR) return err;
    if (report) reportSingular(ckt);
    ckt->CKTnewtonFlags |= NIACSHOULDREORDER;
  }
}

int solveAndSwap(CKTcircuit* ckt, bool timed) {
  IFfrontEnd* fe = ENGfrontEnd();
  double t0 = timed ? fe->IFelapsedSeconds() : 0.0;
  int err = SMPsolveComplex(ckt->CKTsolver, ckt->CKTrhs, ckt->CKTirhs, ckt->CKTrhsSpare, ckt->CKTirhsSpare);
  if (timed) ckt->CKTstat->STATsolveTime += fe->IFelapsedSeconds() - t0;
  if (err) return err;
  // Index 0 is zeroed in every vector before the swap, so both the solution and the next
  // right-hand side read 0 there.
  ckt->CKTrhs[0] = ckt->CKTrhsSpare[0] = ckt->CKTrhsOld[0] = 0.0;
  ckt->CKTirhs[0] = ckt->CKTirhsSpare[0] = ckt->CKTirhsOld[0] = 0.0;
  // After the swap the solution sits in CKTrhsOld and CKTirhsOld, while CKTrhs and CKTirhs hold
  // the previous old vectors for the next load.
  std::swap(ckt->CKTrhs, ckt->CKTrhsOld);
  std::swap(ckt->CKTirhs, ckt->CKTirhsOld);
  return OK;
}

}  // namespace

int NIacIterate(CKTcircuit* ckt) {
  // Singular factorisations are not reported on this path; NIacFactor is the entry that reports
  // them.
  int err = loadAndFactor(ckt, false);
  if (err) return err;
  return solveAndSwap(ckt, true);
}

int NIacFactor(CKTcircuit* ckt) { return loadAndFactor(ckt, true); }

int NIacSolve(CKTcircuit* ckt) { return solveAndSwap(ckt, true); }

int NIdistoIterate(CKTcircuit* ckt) {
  // The matrix and right-hand sides are taken as already loaded by the caller. A load happens only
  // after a singular refactorisation, and the solve is not timed.
  ckt->CKTnonconCount = 0;
  for (;;) {
    if (ckt->CKTnewtonFlags & NIACSHOULDREORDER) {
      int err = SMPfactorComplex(ckt->CKTsolver, ckt->CKTpivotAbsMin, ckt->CKTpivotRelMin, nullptr);
      ckt->CKTnewtonFlags &= ~NIACSHOULDREORDER;
      if (err) return err;
      break;
    }
    int err = SMPrefactorComplex(ckt->CKTsolver, ckt->CKTpivotAbsMin);
    if (err == OK) break;
    if (err != E_SINGULAR) return err;
    // Reload into the spare vectors so that the caller's right-hand sides survive.
    ckt->CKTnewtonFlags |= NIACSHOULDREORDER;
    std::swap(ckt->CKTrhs, ckt->CKTrhsSpare);
    std::swap(ckt->CKTirhs, ckt->CKTirhsSpare);
    ckt->CKTnonconCount = 0;
    err = CKTloadAc(ckt);
    // Swapping back returns the caller's right-hand sides to CKTrhs and CKTirhs, and the freshly
    // loaded ones stay in the spare vectors.
    std::swap(ckt->CKTrhs, ckt->CKTrhsSpare);
    std::swap(ckt->CKTirhs, ckt->CKTirhsSpare);
    if (err) return err;
  }
  return solveAndSwap(ckt, false);
}

double* NInoiseSolve(CKTcircuit* ckt, int posEq, int negEq) {
  int size = SMPsize(ckt->CKTsolver);
  // Entries 0 to size are cleared, then +1 is placed at posEq and -1 at negEq; if the two are
  // equal, the -1 wins. The transposed system is solved with this excitation.
  for (int i = 0; i <= size; i++) ckt->CKTrhs[i] = ckt->CKTirhs[i] = 0.0;
  ckt->CKTrhs[posEq] = 1.0;
  ckt->CKTrhs[negEq] = -1.0;
  SMPsolveComplexTransposed(ckt->CKTsolver, ckt->CKTrhs, ckt->CKTirhs, ckt->CKTrhsSpare, ckt->CKTirhsSpare);
  // Index 0 is forced back to 0 after the solve, as in the other solves.
  ckt->CKTrhs[0] = 0.0;
  ckt->CKTirhs[0] = 0.0;
  return ckt->CKTirhs;
}
