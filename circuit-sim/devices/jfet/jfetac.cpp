// JFET small-signal stamps: the AC load and the pole-zero load from the conductances and the
// capacitances the small-signal initialisation left in the states.
#include "devfet3.h"
#include "jfetdefs.h"

namespace {

// Conductance stamps (real parts) and capacitive stamps times (RE, IM) of one instance from the
// values the small-signal initialisation left in its states.
void stamps(const JFETmodel* m, JFETinstance* h, const double* s0, double re, double im) {
  const double A = h->area, mult = h->m;
  FET3stampConductances(h, mult, m->drainConductance * A, m->sourceConductance * A, s0[JFETgm], s0[JFETgds],
                        s0[JFETggs], s0[JFETggd]);
  FET3stampCapacitances(h, s0[JFETqgs] * mult, s0[JFETqgd] * mult, re, im);
}

}  // namespace

int JFETacLoad(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<JFETmodel, JFETinstance>(models, [&](JFETmodel* m, JFETinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    stamps(m, h, s0, 0.0, ckt->CKTangularFreq);
  });
  return OK;
}

int JFETpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<JFETmodel, JFETinstance>(models, [&](JFETmodel* m, JFETinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    stamps(m, h, s0, s->real, s->imag);
  });
  return OK;
}
