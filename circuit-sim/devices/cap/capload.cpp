// Capacitor loads: transient (charge integration), AC, pole-zero; truncation error and
// initial conditions.
#include <cmath>

#include "capdefs.h"
#include "niter.h"

// Stamps nothing outside transient, AC and transient operating-point modes. In the
// operating-point-only case it only stores the charge, since a capacitor is open at DC. Otherwise
// it sets the charge, integrates it into a conductance geq and current ceq, and stamps both scaled
// by the multiplier m.
int CAPload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  if (!(mode & (MODETRAN | MODEAC | MODETRANOP))) return OK;
  // The initial condition replaces the solved voltage in two cases: during the
  // junction-initialising DC step, and on the first transient step when UIC is set.
  bool useIc = ((mode & MODEDC) && (mode & MODEINITJCT)) || ((mode & MODEUIC) && (mode & MODEINITTRAN));
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      CAPinstance* h = reinterpret_cast<CAPinstance*>(g);
      int q = CAPqcap(h);
      double v = useIc ? h->initCond : DEVvolt(ckt, CAPpos(h), h->negNode);
      if (!(mode & (MODETRAN | MODEAC))) {
        ckt->CKTstates[0][q] = h->capac * v;
        continue;
      }
      // On a predictor step the previous charge is carried forward unchanged instead of being
      // recomputed from v.
      if (mode & MODEINITPRED) {
        ckt->CKTstates[0][q] = ckt->CKTstates[1][q];
      } else {
        ckt->CKTstates[0][q] = h->capac * v;
        // On the first transient step the previous charge is made equal to the new one, so
        // integration starts with no charge change.
        if (mode & MODEINITTRAN) ckt->CKTstates[1][q] = ckt->CKTstates[0][q];
      }
      double geq = 0, ceq = 0;
      int err = NIintegrateState(ckt, &geq, &ceq, h->capac, q);
      if (err) return err;
      // The same copy is made for the current slot (q + 1) after integration has produced it.
      if (mode & MODEINITTRAN) ckt->CKTstates[1][q + 1] = ckt->CKTstates[0][q + 1];
      double mg = h->m * geq, mc = h->m * ceq;
      *h->posPos += mg;
      *h->negNeg += mg;
      *h->posNeg -= mg;
      *h->negPos -= mg;
      // The equivalent current leaves the positive node and enters the negative node, the opposite
      // of how the conductance is stamped.
      ckt->CKTrhs[CAPpos(h)] -= mc;
      ckt->CKTrhs[h->negNode] += mc;
    }
  return OK;
}

// Stamps the admittance j*w*C*m: only imaginary parts change, positive on the diagonal and
// negative off it.
int CAPacLoad(GENmodel* models, CKTcircuit* ckt) {
  double w = ckt->CKTangularFreq;
  DEVforEach<CAPmodel, CAPinstance>(models, [&](CAPmodel*, CAPinstance* h) {
    double x = w * h->capac * h->m;
    DEVaddImag(h->posPos, x);
    DEVaddImag(h->negNeg, x);
    DEVaddImag(h->posNeg, -x);
    DEVaddImag(h->negPos, -x);
  });
  return OK;
}

// Stamps s*C*m for the complex frequency s, splitting the product into real and imaginary parts in
// the same sign pattern as the AC stamp.
int CAPpzLoad(GENmodel* models, CKTcircuit*, SPcomplex* s) {
  DEVforEach<CAPmodel, CAPinstance>(models, [&](CAPmodel*, CAPinstance* h) {
    double x = h->capac * h->m;
    double re = s->real * x, im = s->imag * x;
    DEVaddReal(h->posPos, re);
    DEVaddImag(h->posPos, im);
    DEVaddReal(h->negNeg, re);
    DEVaddImag(h->negNeg, im);
    DEVaddReal(h->posNeg, -re);
    DEVaddImag(h->posNeg, -im);
    DEVaddReal(h->negPos, -re);
    DEVaddImag(h->negPos, -im);
  });
  return OK;
}

// Each instance's charge slot may lower *timeStep through CKTchargeTruncError.
int CAPtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<CAPmodel, CAPinstance>(models,
                                    [&](CAPmodel*, CAPinstance* h) { CKTchargeTruncError(CAPqcap(h), ckt, timeStep); });
  return OK;
}

int CAPgetic(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<CAPmodel, CAPinstance>(models, [&](CAPmodel*, CAPinstance* h) {
    // An explicit initial condition is kept; otherwise it is taken as the solved voltage across
    // the nodes.
    if (!h->icGiven) h->initCond = ckt->CKTrhs[CAPpos(h)] - ckt->CKTrhs[h->negNode];
  });
  return OK;
}
