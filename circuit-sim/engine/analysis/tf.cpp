// The transfer-function analysis: small-signal gain from an input source to an output, and
// the input and output resistances, from the factored operating-point matrix.

#include <cmath>

#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"

namespace {

// Solves with the factors already in CKTsolver, without loading or factoring again. Entry 0 is the
// ground row; it is reset to 0 so that node differences against ground read correctly.
int solveWithFactors(CKTcircuit* ckt) {
  int err = SMPsolveReal(ckt->CKTsolver, ckt->CKTrhs, ckt->CKTrhsSpare);
  ckt->CKTrhs[0] = 0;
  return err;
}

// Clears size + 1 entries: the ground slot 0 plus rows 1 to size.
void zeroRhs(CKTcircuit* ckt) {
  int size = SMPsize(ckt->CKTsolver);
  for (int i = 0; i <= size; i++) ckt->CKTrhs[i] = 0;
}

}  // namespace

// Runs on the operating-point matrix. A unit excitation at the input is solved once: a 1 in a
// voltage source's branch row, or -1/+1 at a current source's nodes. From that one solution come
// the gain (the output voltage difference, or the output source's branch entry) and the input
// resistance. A second solve with a unit excitation at the output gives the output resistance. The
// three values are written as a single row and the plot is closed.
int TFanal(CKTcircuit* ckt, int) {
  TFjob* job = reinterpret_cast<TFjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  CKToperatingPoint(ckt, uic | MODEDCOP | MODEINITJCT, uic | MODEDCOP | MODEINITFLOAT, ckt->CKTopIterLimit);

  GENinstance* in = job->TFinSrc ? CKTfndDev(ckt, job->TFinSrc) : nullptr;
  int vsrc = CKTkindIndex("Vsource"), isrc = CKTkindIndex("Isource");
  // The input kind is cleared first so that a kind recorded by an earlier run of the same job
  // cannot remain.
  job->TFflags &= ~(TF_IN_VOLTAGE | TF_IN_CURRENT);
  if (!in) {
    fe->IFreportf(ERR_WARNING, "Transfer function source %s not in circuit", job->TFinSrc ? job->TFinSrc : "");
    return E_NOTFOUND;
  }
  int kind = ANALkindOf(in);
  if (kind == vsrc)
    job->TFflags |= TF_IN_VOLTAGE;
  else if (kind == isrc)
    job->TFflags |= TF_IN_CURRENT;
  else {
    fe->IFreportf(ERR_WARNING, "Transfer function source %s not of proper type", job->TFinSrc);
    return E_NOTFOUND;
  }
  int inBranch = (job->TFflags & TF_IN_VOLTAGE) ? CKTfindBranch(ckt, job->TFinSrc) : 0;
  int inPos = ANALnode(in, 1), inNeg = ANALnode(in, 2);

  zeroRhs(ckt);
  if (job->TFflags & TF_IN_VOLTAGE) {
    ckt->CKTrhs[inBranch] += 1;
  } else {
    ckt->CKTrhs[inPos] -= 1;
    ckt->CKTrhs[inNeg] += 1;
  }
  int err = solveWithFactors(ckt);
  if (err) return err;

  IFuid uids[3];
  fe->IFmakeUid(ckt, &uids[0], nullptr, const_cast<char*>("Transfer_function"), UID_OTHER, nullptr);
  fe->IFmakeUid(ckt, &uids[1], in->GENname, const_cast<char*>("Input_impedance"), UID_OTHER, nullptr);
  if (job->TFflags & TF_OUT_SOURCE) {
    fe->IFmakeUid(ckt, &uids[2], job->TFoutSrc, const_cast<char*>("Output_impedance"), UID_OTHER, nullptr);
  } else {
    char* text = tprintf("output_impedance_at_%s", job->TFoutName ? job->TFoutName : "");
    fe->IFmakeUid(ckt, &uids[2], nullptr, text, UID_OTHER, nullptr);
    tfree(text);
  }
  void* plot = nullptr;
  err = fe->OUTpOpen(ckt, &job->head, job->head.JOBname, nullptr, IF_REAL, 3, uids, IF_REAL, &plot);
  if (err) return err;

  double* x = ckt->CKTrhs;
  double out[3];
  int outPos = job->TFoutPos ? job->TFoutPos->number : 0;
  int outNeg = job->TFoutNeg ? job->TFoutNeg->number : 0;
  int outBranch = (job->TFflags & TF_OUT_SOURCE) ? CKTfindBranch(ckt, job->TFoutSrc) : 0;
  if (job->TFflags & TF_OUT_SOURCE)
    out[0] = x[outBranch];
  else
    out[0] = x[outPos] - x[outNeg];
  if (job->TFflags & TF_IN_CURRENT) {
    out[1] = x[inNeg] - x[inPos];
  } else {
    double b = x[inBranch];
    // Input resistance is -1 over the branch value of the 1 V excitation. A branch value below
    // 1e-20 in magnitude is reported as 1e20 instead of dividing.
    out[1] = std::fabs(b) < 1e-20 ? 1e20 : -1.0 / b;
  }
  // When the output source is the same pointer as the input source, the input result is reused and
  // the second solve is skipped.
  if ((job->TFflags & TF_OUT_SOURCE) && job->TFoutSrc == job->TFinSrc) {
    out[2] = out[1];
  } else {
    zeroRhs(ckt);
    if (job->TFflags & TF_OUT_SOURCE) {
      ckt->CKTrhs[outBranch] += 1;
    } else {
      ckt->CKTrhs[outPos] -= 1;
      ckt->CKTrhs[outNeg] += 1;
    }
    err = solveWithFactors(ckt);
    // The plot is already open at this point, so it is closed before the error is returned.
    if (err) {
      fe->OUTpClose(plot);
      return err;
    }
    x = ckt->CKTrhs;
    if (job->TFflags & TF_OUT_SOURCE)
      out[2] = 1.0 / std::max(1e-20, x[outBranch]);
    else
      out[2] = x[outNeg] - x[outPos];
  }
  IFvalue ref, values;
  ref.rValue = 0;
  values.v.numValue = 3;
  values.v.vec.rVec = out;
  fe->OUTpData(plot, &ref, &values);
  fe->OUTpClose(plot);
  return OK;
}
