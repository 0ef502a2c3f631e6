// The OP analysis: the DC operating point written as one point of a new plot.

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"

int DCop(CKTcircuit* ckt, int) {
  IFfrontEnd* fe = ENGfrontEnd();
  int count = 0;
  IFuid* names = nullptr;
  int err = CKTnames(ckt, &count, &names);
  if (err) return err;
  void* plot = nullptr;
  err = fe->OUTpOpen(ckt, ckt->CKTactiveJob, ckt->CKTactiveJob->JOBname, nullptr, IF_REAL, count, names, IF_REAL,
                     &plot);
  tfree(names);
  if (err) return err;
  if (ckt->CKTsoaEnabled) ANALsoaReset(ckt);
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  err = CKToperatingPoint(ckt, uic | MODEDCOP | MODEINITJCT, uic | MODEDCOP | MODEINITFLOAT, ckt->CKTopIterLimit);
  if (err) {
    ENGprintf(stdout, "\nDC solution failed -\n");
    CKTreportNonConvergence(ckt);
    // The plot holds no point; close it so that the output layer does not keep a
    // half-open plot that later runs would write into.
    fe->OUTpClose(plot);
    return err;
  }
  int loadErr = ACsmallSignalLoad(ckt);
  CKTdumpReal(ckt, 0.0, plot);
  if (ckt->CKTsoaEnabled) ANALsoaCheck(ckt);
  fe->OUTpClose(plot);
  return loadErr;
}
