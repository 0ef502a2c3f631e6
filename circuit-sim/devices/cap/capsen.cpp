// Capacitor sensitivity with respect to its capacitance. In transient sensitivity each
// instance keeps, per parameter k, the charge sensitivity and its current in the two state
// slots that follow its own pair (first state + 2k and + 2k + 1).
#include "capdefs.h"
#include "devsens.h"
#include "niter.h"

namespace {
// Parameter numbers start at 1, so slots begin after the instance's own pair. For example, a first
// state of 10 puts k = 1 at slots 12 and 13, and k = 2 at 14 and 15.
inline int senSlot(const CAPinstance* h, int k) { return CAPqcap(h) + 2 * k; }
}  // namespace

int CAPsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<CAPmodel, CAPinstance>(info, models); }

// Builds, for every sensitivity parameter k, the right-hand-side current from the previous charge
// sensitivity and its current. The first integration coefficient and DEVsenAg1 weight those two
// terms. For the instance's own parameter it subtracts a0*v, because the derivative of C*v with
// respect to C is v. The result enters the positive node and leaves the negative one.
int CAPsenLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info || DEVsenSkipLoad(ckt, info)) return OK;
  double a0 = ckt->CKTintegCoeffs[0], a1 = DEVsenAg1(ckt);
  const double* s1 = ckt->CKTstates[1];
  DEVforEach<CAPmodel, CAPinstance>(models, [&](CAPmodel*, CAPinstance* h) {
    double v = ckt->CKTrhsOld[CAPpos(h)] - ckt->CKTrhsOld[h->negNode];
    for (int k = 1; k <= info->SENparms; k++) {
      int s = senSlot(h, k);
      double g = a0 * s1[s] + a1 * s1[s + 1];
      if (k == h->senParmNo) g -= a0 * v;
      info->SEN_RHS[CAPpos(h)][k] += g;
      info->SEN_RHS[h->negNode][k] -= g;
    }
  });
  return OK;
}

// Only the instance's own parameter gets a term. The derivative of j*w*C*V with respect to C is
// j*w*V, and its negative, w*vi - j*w*vr, goes to the positive node. The opposite sign goes to the
// negative node.
int CAPsenAcLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  double w = ckt->CKTangularFreq;
  DEVforEach<CAPmodel, CAPinstance>(models, [&](CAPmodel*, CAPinstance* h) {
    int p = h->senParmNo;
    if (!p) return;
    double vr = ckt->CKTrhsOld[CAPpos(h)] - ckt->CKTrhsOld[h->negNode];
    double vi = ckt->CKTirhsOld[CAPpos(h)] - ckt->CKTirhsOld[h->negNode];
    info->SEN_RHS[CAPpos(h)][p] += w * vi;
    info->SEN_iRHS[CAPpos(h)][p] -= w * vr;
    info->SEN_RHS[h->negNode][p] -= w * vi;
    info->SEN_iRHS[h->negNode][p] += w * vr;
  });
  return OK;
}

// Does nothing on the first step of a transient sensitivity run. Otherwise it stores each
// parameter's charge sensitivity, C times the difference of the node-voltage sensitivities, plus v
// for the instance's own parameter. At time zero the paired current is set to 0 instead of being
// integrated; the first integration error stops the walk.
int CAPsenUpdate(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info || (info->SENmode == SEN_TRAN && (ckt->CKTmodeWord & MODEINITTRAN))) return OK;
  double** S = info->SEN_Sap;
  return DEVforEachErr<CAPmodel, CAPinstance>(models, [&](CAPmodel*, CAPinstance* h) -> int {
    double v = ckt->CKTrhsOld[CAPpos(h)] - ckt->CKTrhsOld[h->negNode];
    for (int k = 1; k <= info->SENparms; k++) {
      int s = senSlot(h, k);
      double q = h->capac * (S[CAPpos(h)][k] - S[h->negNode][k]);
      if (k == h->senParmNo) q += v;
      ckt->CKTstates[0][s] = q;
      if (ckt->CKTcurTime == 0) {
        ckt->CKTstates[0][s + 1] = 0;
      } else {
        double geq = 0, ceq = 0;
        int err = NIintegrateState(ckt, &geq, &ceq, h->capac, s);
        if (err) return err;
      }
    }
    return OK;
  });
}
