// Resistor loads: DC and transient, AC and pole-zero.
#include "resdefs.h"

namespace {
// Stamps a two-terminal conductance: +g on both diagonal entries and -g on both off-diagonal
// entries.
inline void stamp(RESinstance* h, double g) {
  *h->posPos += g;
  *h->negNeg += g;
  *h->posNeg -= g;
  *h->negPos -= g;
}
}  // namespace

int RESload(GENmodel* models, CKTcircuit* ckt) {
  // The current is computed from the previous solution, before this load's stamp is added.
  const double* x = ckt->CKTrhsOld;
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) {
      RESinstance* h = reinterpret_cast<RESinstance*>(g);
      h->current = (x[RESpos(h)] - x[h->negNode]) * h->conduct;
      stamp(h, h->conduct);
    }
  return OK;
}

int RESacload(GENmodel* models, CKTcircuit*) {
  DEVforEach<RESmodel, RESinstance>(models, [](RESmodel*, RESinstance* h) { stamp(h, h->acConduct); });
  return OK;
}

// s is ignored: the resistor's stamp has no frequency dependence, so the AC stamp serves for
// pole-zero too.
int RESpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex*) { return RESacload(models, ckt); }
