// Capacitor safe-operating-area check and listing.
#include <cmath>

#include "capdefs.h"

namespace {
// Shared by all instances of all capacitor models and never reset per analysis; only a call with a
// null circuit zeroes it.
int warnings = 0;  // one counter for the whole kind
}

// Warns when the absolute voltage across an instance exceeds its bvMax. Once the shared counter
// reaches CKTsoaWarnLimit, no further warnings are printed until a reset.
int CAPsoaCheck(CKTcircuit* ckt, GENmodel* models) {
  if (!ckt) {
    warnings = 0;
    return OK;
  }
  DEVforEach<CAPmodel, CAPinstance>(models, [&](CAPmodel*, CAPinstance* h) {
    double v = std::fabs(DEVvolt(ckt, CAPpos(h), h->negNode));
    if (v > h->bvMax && warnings < ckt->CKTsoaWarnLimit) {
      soa_printf(ckt, &h->gen, "|Vc|=%g has exceeded Bv_max=%g\n", v, h->bvMax);
      warnings++;
    }
  });
  return OK;
}

void CAPsPrint(GENmodel* models, CKTcircuit* ckt) {
  ENGprintf(stdout, "CAPACITORS-----------------\n");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      CAPinstance* h = reinterpret_cast<CAPinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Positive, negative nodes: %s, %s\n", CKTnodeName(ckt, CAPpos(h)),
                CKTnodeName(ckt, h->negNode));
      ENGprintf(stdout, "      Capacitance: %e", h->capac);
      // Tells whether the instance value was given or the capacitance came from the model or
      // geometry.
      ENGprintf(stdout, h->capGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "    CAPsenParmNo:%d\n", h->senParmNo);
    }
  }
}
