// MES small-signal stamps: the AC load and the pole-zero load from the conductances and the
// capacitances the small-signal initialisation left in the states.
#include "devfet3.h"
#include "mesdefs.h"

namespace {

// Conductance stamps (real parts) and capacitive stamps times (RE, IM) of one instance from the
// values the small-signal initialisation left in its states.
void stamps(const MESmodel* m, MESinstance* h, const double* s0, double re, double im) {
  const double A = h->area, mult = h->m;
  FET3stampConductances(h, mult, m->drainConductance * A, m->sourceConductance * A, s0[MESgm], s0[MESgds],
                        s0[MESggs], s0[MESggd]);
  FET3stampCapacitances(h, s0[MESqgs] * mult, s0[MESqgd] * mult, re, im);
}

}  // namespace

int MESacLoad(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MESmodel, MESinstance>(models, [&](MESmodel* m, MESinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    stamps(m, h, s0, 0.0, ckt->CKTangularFreq);
  });
  return OK;
}

int MESpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<MESmodel, MESinstance>(models, [&](MESmodel* m, MESinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    stamps(m, h, s0, s->real, s->imag);
  });
  return OK;
}
