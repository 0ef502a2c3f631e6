// Diode small-signal and pole-zero loads, safe-operating-area check and binding.
#include <cmath>

#include "diodefs.h"

namespace {

// gs is the series conductance between pos and posPrime. gr + j*gi is the junction admittance
// between posPrime and neg, stamped into real and imaginary parts with the usual sign pattern.
void stampJunction(DIOinstance* h, double gs, double gr, double gi) {
  DEVaddReal(h->posPos, gs);
  DEVaddReal(h->negNeg, gr);
  DEVaddImag(h->negNeg, gi);
  DEVaddReal(h->posPrimePosPrime, gr + gs);
  DEVaddImag(h->posPrimePosPrime, gi);
  DEVaddReal(h->posPosPrime, -gs);
  DEVaddReal(h->negPosPrime, -gr);
  DEVaddImag(h->negPosPrime, -gi);
  DEVaddReal(h->posPrimePos, -gs);
  DEVaddReal(h->posPrimeNeg, -gr);
  DEVaddImag(h->posPrimeNeg, -gi);
}

}  // namespace

int DIOacLoad(GENmodel* models, CKTcircuit* ckt) {
  double w = ckt->CKTangularFreq;
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel* m, DIOinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    // The junction admittance is gd + j*w*C, with C read from the CQD state slot. For example, w =
    // 1e6 and C = 1e-12 give an imaginary part of 1e-6.
    stampJunction(h, h->tConductance, s0[DIO_GD], w * s0[DIO_CQD]);
    // The thermal entries exist only with self-heating, so they are stamped only then.
    if (DIOselfHeating(m, h)) {
      double dIdT = s0[DIO_DIDT];
      DEVaddReal(h->tempPos, -h->dIth_dVrs);
      DEVaddReal(h->tempPosPrime, h->dIth_dVrs - h->dIth_dVd);
      DEVaddReal(h->tempNeg, h->dIth_dVd);
      // On the thermal node, 1/rth0 is the thermal conductance, corrected by the current's
      // temperature derivative and gcTt; w times the thermal capacitance goes into the imaginary
      // part.
      DEVaddReal(h->tempTemp, 1 / m->rth0 - h->dIth_dT + h->gcTt);
      DEVaddImag(h->tempTemp, w * s0[DIO_CQTH]);
      DEVaddReal(h->posTemp, h->dIrs_dT);
      DEVaddReal(h->posPrimeTemp, dIdT - h->dIrs_dT);
      DEVaddReal(h->negTemp, -dIdT);
    }
  });
  return OK;
}

// The admittance is gd + s*C for the complex frequency s, so the real part gains s.real*C; the
// series conductance stays real, and no thermal entries are stamped.
int DIOpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel*, DIOinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    double c = s0[DIO_CQD];
    DEVaddReal(h->posPos, h->tConductance);
    DEVaddReal(h->posPosPrime, -h->tConductance);
    DEVaddReal(h->posPrimePos, -h->tConductance);
    DEVaddReal(h->posPrimePosPrime, h->tConductance);
    double gr = s0[DIO_GD] + s->real * c, gi = s->imag * c;
    DEVaddReal(h->negNeg, gr);
    DEVaddImag(h->negNeg, gi);
    DEVaddReal(h->posPrimePosPrime, gr);
    DEVaddImag(h->posPrimePosPrime, gi);
    DEVaddReal(h->negPosPrime, -gr);
    DEVaddImag(h->negPosPrime, -gi);
    DEVaddReal(h->posPrimeNeg, -gr);
    DEVaddImag(h->posPrimeNeg, -gi);
  });
  return OK;
}

// Adapts the model-aware element list to the instance-only signature the binding templates take,
// reading the model from the instance.
int DIOelements(DIOinstance* h, DEVelem* out) {
  return DIOelementsOf(reinterpret_cast<DIOmodel*>(h->gen.GENmodPtr), h, out);
}

int DIObindCSC(GENmodel* models, CKTcircuit* ckt) { return DEVbindCSC<DIOmodel, DIOinstance, DIOelements>(models, ckt); }
int DIObindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<DIOmodel, DIOinstance, DIOelements>(models, ckt);
}
int DIObindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<DIOmodel, DIOinstance, DIOelements>(models, ckt);
}
