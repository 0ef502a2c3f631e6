// Inductor and mutual inductor sensitivity with respect to inductance and coupling factor.
// The inductor's operations also do the work of every mutual inductor of the circuit. In
// transient sensitivity each inductor keeps, per parameter k, the flux sensitivity and its
// voltage in the state slots first state + 2k and + 2k + 1.
#include <cmath>

#include "devsens.h"
#include "inddefs.h"
#include "niter.h"

namespace {

// Index of the flux-sensitivity slot for parameter k, which starts at 1. The next slot holds that
// slot's integrated derivative. For example, with INDflux(h) = 10, parameter 1 uses slots 12 and
// 13, and parameter 2 uses slots 14 and 15.
inline int senSlot(const INDinstance* h, int k) { return INDflux(h) + 2 * k; }

// Head of the mutual-inductor model list, looked up by kind name. Returns nullptr when that kind
// is not registered or its index is outside the circuit's kind table.
GENmodel* mutualModels(CKTcircuit* ckt) {
  int kind = CKTkindIndex("mutual");
  return kind >= 0 && kind < CKTkinds(ckt) ? ckt->CKTmodelHeads[kind] : nullptr;
}

// The coupling's parameter columns and the derivative of M = k*sqrt(L1*L2) for each.
struct MUTderivs {
  // Sensitivity columns of the coupling value, L1 and L2, in that order. A column of 0 means that
  // quantity is not a sensitivity parameter.
  int col[3];
  // dM/dk, dM/dL1 and dM/dL2, matched to col by position.
  double d[3];
};

// Takes M as coupling times sqrt(L1*L2). For coupling 0.5, L1 = 4 and L2 = 1, r1 = 2 and r2 = 1,
// which gives d = {2, 0.5*1/4 = 0.125, 0.5*2/2 = 0.5}.
MUTderivs mutDerivs(const MUTinstance* k) {
  double r1 = std::sqrt(k->ind1->inductance), r2 = std::sqrt(k->ind2->inductance);
  return {{k->senParmNo, k->ind1->senParmNo, k->ind2->senParmNo},
          {r1 * r2, k->coupling * r2 / (2 * r1), k->coupling * r1 / (2 * r2)}};
}

}  // namespace

// Both number their instances' sensitivity parameters through DEVsenNumber. A senParmNo of 0 is
// treated by the loads as "not a parameter".
int INDsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<INDmodel, INDinstance>(info, models); }
int MUTsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<MUTmodel, MUTinstance>(info, models); }

// Builds the DC and transient sensitivity right-hand side. Couplings go first: each branch row
// gets a0 times dM/dp times the other branch's current in column p. Then each inductor subtracts
// its previous-step flux sensitivity (state 1) weighted by a0 and a1 from every column. An
// inductor that is itself a parameter also adds a0 times its own current, which is d(L*i)/dL.
int INDsenLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info || DEVsenSkipLoad(ckt, info)) return OK;
  double a0 = ckt->CKTintegCoeffs[0], a1 = DEVsenAg1(ckt);
  const double* x = ckt->CKTrhsOld;
  DEVforEach<MUTmodel, MUTinstance>(mutualModels(ckt), [&](MUTmodel*, MUTinstance* k) {
    MUTderivs md = mutDerivs(k);
    for (int j = 0; j < 3; j++) {
      int c = md.col[j];
      // A column of 0 means this quantity is not a parameter, so there is nothing to add.
      if (!c) continue;
      info->SEN_RHS[k->ind1->branch][c] += a0 * md.d[j] * x[k->ind2->branch];
      info->SEN_RHS[k->ind2->branch][c] += a0 * md.d[j] * x[k->ind1->branch];
    }
  });
  const double* s1 = ckt->CKTstates[1];
  DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) {
    double* row = info->SEN_RHS[h->branch];
    // Every column is touched, because each inductor's flux depends on every parameter through the
    // current sensitivities.
    for (int c = 1; c <= info->SENparms; c++) {
      int s = senSlot(h, c);
      row[c] -= a0 * s1[s] + a1 * s1[s + 1];
    }
    if (h->senParmNo) row[h->senParmNo] += a0 * x[h->branch];
  });
  return OK;
}

int INDsenAcLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  double w = ckt->CKTangularFreq;
  const double *xr = ckt->CKTrhsOld, *xi = ckt->CKTirhsOld;
  DEVforEach<MUTmodel, MUTinstance>(mutualModels(ckt), [&](MUTmodel*, MUTinstance* k) {
    MUTderivs md = mutDerivs(k);
    int b1 = k->ind1->branch, b2 = k->ind2->branch;
    for (int j = 0; j < 3; j++) {
      int c = md.col[j];
      if (!c) continue;
      double wd = w * md.d[j];
      info->SEN_RHS[b1][c] -= wd * xi[b2];
      info->SEN_iRHS[b1][c] += wd * xr[b2];
      info->SEN_RHS[b2][c] -= wd * xi[b1];
      info->SEN_iRHS[b2][c] += wd * xr[b1];
    }
  });
  DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) {
    int p = h->senParmNo;
    if (!p) return;
    info->SEN_RHS[h->branch][p] -= w * xi[h->branch];
    info->SEN_iRHS[h->branch][p] += w * xr[h->branch];
  });
  return OK;
}

int INDsenUpdate(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info || (info->SENmode == SEN_TRAN && (ckt->CKTmodeWord & MODEINITTRAN))) return OK;
  double** S = info->SEN_Sap;
  double* s0 = ckt->CKTstates[0];
  const double* x = ckt->CKTrhsOld;
  int n = info->SENparms;
  DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) {
    for (int c = 1; c <= n; c++)
      s0[senSlot(h, c)] = h->inductance * S[h->branch][c] + (c == h->senParmNo ? x[h->branch] : 0.0);
  });
  DEVforEach<MUTmodel, MUTinstance>(mutualModels(ckt), [&](MUTmodel*, MUTinstance* k) {
    MUTderivs md = mutDerivs(k);
    INDinstance *l1 = k->ind1, *l2 = k->ind2;
    double i1 = x[l1->branch], i2 = x[l2->branch];
    for (int c = 1; c <= n; c++) {
      // md.d[0] times coupling is M, so this is M·dI2/dp, and the next line is M·dI1/dp.
      double f1 = md.d[0] * k->coupling * S[l2->branch][c];
      double f2 = md.d[0] * k->coupling * S[l1->branch][c];
      for (int j = 0; j < 3; j++)
        if (md.col[j] == c) f1 += md.d[j] * i2, f2 += md.d[j] * i1;
      s0[senSlot(l1, c)] += f1;
      s0[senSlot(l2, c)] += f2;
    }
  });
  bool initial = (ckt->CKTmodeWord & MODETRANOP) != 0;
  return DEVforEachErr<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) -> int {
    for (int c = 1; c <= n; c++) {
      int s = senSlot(h, c);
      if (initial) {
        s0[s + 1] = 0;
        continue;
      }
      double geq = 0, ceq = 0;
      // Integrates the flux sensitivity in slot s; geq and ceq are discarded. A nonzero error is
      // returned from the lambda to DEVforEachErr.
      int err = NIintegrateState(ckt, &geq, &ceq, h->inductance, s);
      if (err) return err;
    }
    return OK;
  });
}
