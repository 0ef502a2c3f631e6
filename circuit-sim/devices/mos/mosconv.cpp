// Truncation-error control, the convergence test, initial conditions and deletion, the
// same for every MOSFET level.
#include <algorithm>
#include <cmath>

#include "mosdefs.h"

// Only the three gate charges limit the time step; the junction charge slots are not checked here.
int MOStrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel*, MOSinstance* h) {
    CKTchargeTruncError(h->gen.GENstate + MOSqgs, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + MOSqgd, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + MOSqgb, ckt, timeStep);
  });
  return OK;
}

int MOSconvTest(GENmodel* models, CKTcircuit* ckt) {
  const double* rhs = ckt->CKTrhs;
  const double reltol = ckt->CKTrelativeTol, abstol = ckt->CKTcurrentTol;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    // type (+1 or -1) turns node voltages into device polarity, the same polarity as the state
    // slots compared below.
    const double t = reinterpret_cast<MOSmodel*>(gm)->type;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MOSinstance* h = reinterpret_cast<MOSinstance*>(g);
      const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
      const double vbs = t * (rhs[h->bnode] - rhs[h->snodeprime]);
      const double vgs = t * (rhs[h->gnode] - rhs[h->snodeprime]);
      const double vds = t * (rhs[h->dnodeprime] - rhs[h->snodeprime]);
      const double vbd = vbs - vds, vgd = vgs - vds;
      const double dvbs = vbs - s0[MOSvbs], dvbd = vbd - s0[MOSvbd], dvgs = vgs - s0[MOSvgs];
      const double dvds = vds - s0[MOSvds], dvgd = vgd - (s0[MOSvgs] - s0[MOSvds]);
      // The predicted current extrapolates the stored id linearly from the stored voltages to the
      // new solution, using the last conductances. Reversed mode uses the gate-drain change and
      // folds gmbs into the bulk-drain term.
      const double idPred = h->mode >= 0 ? h->id - h->gbd * dvbd + h->gmbs * dvbs + h->gm * dvgs + h->gds * dvds
                                         : h->id - (h->gbd - h->gmbs) * dvbd - h->gm * dvgd + h->gds * dvds;
      // Written so that a not-a-number anywhere fails the test: a current that cannot be
      // computed is never taken for a converged one.
      bool ok = std::fabs(idPred - h->id) < reltol * std::max(std::fabs(idPred), std::fabs(h->id)) + abstol;
      if (ok) {
        const double ib = h->ibs + h->ibd;
        // The bulk current prediction uses only the two junction conductances.
        const double ibPred = ib + h->gbd * dvbd + h->gbs * dvbs;
        ok = std::fabs(ibPred - ib) <= reltol * std::max(std::fabs(ibPred), std::fabs(ib)) + abstol;
      }
      // The first failing instance is counted once, recorded in CKTblameInstance, and ends the
      // scan. Nonconvergence is reported through CKTnonconCount, never through the return value.
      if (!ok) {
        ckt->CKTnonconCount++;
        ckt->CKTblameInstance = &h->gen;
        return OK;
      }
    }
  }
  return OK;
}

// Only the initial voltages not given explicitly are filled in, taken from the present solution
// and measured from the external source node.
int MOSsetic(GENmodel* models, CKTcircuit* ckt) {
  const double* rhs = ckt->CKTrhs;
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel*, MOSinstance* h) {
    if (!h->icvbsGiven) h->icvbs = rhs[h->bnode] - rhs[h->snode];
    // MOSdnode is the external drain, matching the external source node used here.
    if (!h->icvdsGiven) h->icvds = rhs[MOSdnode(h)] - rhs[h->snode];
    if (!h->icvgsGiven) h->icvgs = rhs[h->gnode] - rhs[h->snode];
  });
  return OK;
}

// The instance owns nothing beyond its record.
int MOSdelete(GENinstance*) { return OK; }
