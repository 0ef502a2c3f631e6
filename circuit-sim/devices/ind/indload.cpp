// Inductor loads (with the couplings of all mutual inductors), AC and pole-zero loads of
// both kinds, truncation error.
#include "inddefs.h"
#include "niter.h"

namespace {

// On the first transient step with UIC the given initial current is used; otherwise the previous
// iterate of the branch current is used.
inline double branchCurrent(const INDinstance* h, const CKTcircuit* ckt, bool useIc) {
  return useIc ? h->initCond : ckt->CKTrhsOld[h->branch];
}

}  // namespace

// Works in three passes: the flux L/m times the current for each inductor, then each coupling's M
// times the partner current added to both fluxes plus its cross stamps, then integration and
// stamping of each flux. The coupling terms must be in the flux before the last pass integrates
// it.
int INDload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  // In DC and predictor modes the fluxes are not recomputed from currents.
  bool integrate = !(mode & (MODEDC | MODEINITPRED));
  bool useIc = (mode & MODEUIC) && (mode & MODEINITTRAN);
  double** st = ckt->CKTstates;
  if (integrate)
    DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) {
      st[0][INDflux(h)] = h->inductance / h->m * branchCurrent(h, ckt, useIc);
    });
  // Couplings are skipped when the mutual kind is not registered or is out of range for this
  // circuit.
  int mutKind = CKTkindIndex("mutual");
  if (mutKind >= 0 && mutKind < CKTkinds(ckt)) {
    DEVforEach<MUTmodel, MUTinstance>(ckt->CKTmodelHeads[mutKind], [&](MUTmodel*, MUTinstance* k) {
      if (integrate) {
        st[0][INDflux(k->ind1)] += k->factor * branchCurrent(k->ind2, ckt, useIc);
        st[0][INDflux(k->ind2)] += k->factor * branchCurrent(k->ind1, ckt, useIc);
      }
      // Each cross entry gets -M times the first integration coefficient.
      double x = k->factor * ckt->CKTintegCoeffs[0];
      *k->br1br2 -= x;
      *k->br2br1 -= x;
    });
  }
  return DEVforEachErr<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) -> int {
    double req = 0, veq = 0;
    int q = INDflux(h);
    if (!(mode & MODEDC)) {
      // The predictor takes the last accepted flux. The first transient step copies the present
      // flux into history so integration has a previous point.
      if (mode & MODEINITPRED) {
        st[0][q] = st[1][q];
      } else if (mode & MODEINITTRAN) {
        st[1][q] = st[0][q];
      }
      int err = NIintegrateState(ckt, &req, &veq, h->inductance / h->m, q);
      if (err) return err;
    }
    // In DC, req and veq stay 0, so the branch row reads V+ - V- = 0 and the inductor acts as a
    // short.
    ckt->CKTrhs[h->branch] += veq;
    // On the first transient step the voltage slot is copied into history in the same way as the
    // flux.
    if (mode & MODEINITTRAN) st[1][q + 1] = st[0][q + 1];
    *h->posBr += 1;
    *h->negBr -= 1;
    *h->brPos += 1;
    *h->brNeg -= 1;
    *h->brBr -= req;
    return OK;
  });
}

int INDacLoad(GENmodel* models, CKTcircuit* ckt) {
  double w = ckt->CKTangularFreq;
  DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) {
    *h->posBr += 1;
    *h->negBr -= 1;
    *h->brPos += 1;
    *h->brNeg -= 1;
    // The branch diagonal gets -jwL/m.
    DEVaddImag(h->brBr, -w * h->inductance / h->m);
  });
  return OK;
}

int INDpzLoad(GENmodel* models, CKTcircuit*, SPcomplex* s) {
  DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) {
    double l = h->inductance / h->m;
    *h->posBr += 1;
    *h->negBr -= 1;
    *h->brPos += 1;
    *h->brNeg -= 1;
    // The branch diagonal gets -sL/m, with its real and imaginary parts added separately.
    DEVaddReal(h->brBr, -s->real * l);
    DEVaddImag(h->brBr, -s->imag * l);
  });
  return OK;
}

int INDtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<INDmodel, INDinstance>(models,
                                    [&](INDmodel*, INDinstance* h) { CKTchargeTruncError(INDflux(h), ckt, timeStep); });
  return OK;
}

// Both cross entries get -jwM, the AC form of the coupling.
int MUTacLoad(GENmodel* models, CKTcircuit* ckt) {
  double w = ckt->CKTangularFreq;
  DEVforEach<MUTmodel, MUTinstance>(models, [&](MUTmodel*, MUTinstance* k) {
    DEVaddImag(k->br1br2, -w * k->factor);
    DEVaddImag(k->br2br1, -w * k->factor);
  });
  return OK;
}

// Both cross entries get -sM.
int MUTpzLoad(GENmodel* models, CKTcircuit*, SPcomplex* s) {
  DEVforEach<MUTmodel, MUTinstance>(models, [&](MUTmodel*, MUTinstance* k) {
    DEVaddReal(k->br1br2, -s->real * k->factor);
    DEVaddImag(k->br1br2, -s->imag * k->factor);
    DEVaddReal(k->br2br1, -s->real * k->factor);
    DEVaddImag(k->br2br1, -s->imag * k->factor);
  });
  return OK;
}
