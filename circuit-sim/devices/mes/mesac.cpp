// MES small-signal stamps: the AC load and the pole-zero load from the conductances and the
// capacitances the small-signal initialisation left in the states.
#include "mesdefs.h"

namespace {

// Conductance stamps of one instance (real parts), shared by the AC and pole-zero loads.
void conductances(const MESmodel* m, MESinstance* h, const double* s0) {
  const double A = h->area, mult = h->m;
  const double gdpr = m->drainConductance * A, gspr = m->sourceConductance * A;
  const double gm = s0[MESgm], gds = s0[MESgds], ggs = s0[MESggs], ggd = s0[MESggd];
  *h->drainDrainPrime -= mult * gdpr;
  *h->gateDrainPrime -= mult * ggd;
  *h->gateSourcePrime -= mult * ggs;
  *h->sourceSourcePrime -= mult * gspr;
  *h->drainPrimeDrain -= mult * gdpr;
  *h->drainPrimeGate += mult * (gm - ggd);
  *h->drainPrimeSourcePrime += mult * (-gds - gm);
  *h->sourcePrimeGate += mult * (-ggs - gm);
  *h->sourcePrimeSource -= mult * gspr;
  *h->sourcePrimeDrainPrime -= mult * gds;
  *h->drainDrain += mult * gdpr;
  *h->gateGate += mult * (ggd + ggs);
  *h->sourceSource += mult * gspr;
  *h->drainPrimeDrainPrime += mult * (gdpr + gds + ggd);
  *h->sourcePrimeSourcePrime += mult * (gspr + gds + gm + ggs);
}

// Capacitive stamps: each capacitance times (re, im) of the frequency variable.
void capacitances(MESinstance* h, const double* s0, double re, double im) {
  const double mult = h->m, cgs = s0[MESqgs] * mult, cgd = s0[MESqgd] * mult;
  auto add = [&](double* e, double c) {
    e[0] += re * c;
    e[1] += im * c;
  };
  add(h->gateGate, cgd + cgs);
  add(h->drainPrimeDrainPrime, cgd);
  add(h->sourcePrimeSourcePrime, cgs);
  add(h->gateDrainPrime, -cgd);
  add(h->gateSourcePrime, -cgs);
  add(h->drainPrimeGate, -cgd);
  add(h->sourcePrimeGate, -cgs);
}

}  // namespace

int MESacLoad(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MESmodel, MESinstance>(models, [&](MESmodel* m, MESinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    conductances(m, h, s0);
    capacitances(h, s0, 0.0, ckt->CKTangularFreq);
  });
  return OK;
}

int MESpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<MESmodel, MESinstance>(models, [&](MESmodel* m, MESinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    conductances(m, h, s0);
    capacitances(h, s0, s->real, s->imag);
  });
  return OK;
}
