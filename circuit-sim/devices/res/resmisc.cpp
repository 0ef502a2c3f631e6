// Resistor safe-operating-area check and listing.
#include <cmath>

#include "resdefs.h"

namespace {
// One count shared by every resistor instance, so the limit applies to the kind as a whole.
int warnings = 0;  // one counter for the whole kind
}

int RESsoaCheck(CKTcircuit* ckt, GENmodel* models) {
  // A null circuit only resets the warning count.
  if (!ckt) {
    warnings = 0;
    return OK;
  }
  DEVforEach<RESmodel, RESinstance>(models, [&](RESmodel*, RESinstance* h) {
    double v = std::fabs(DEVvolt(ckt, RESpos(h), h->negNode));
    // Warnings stop once CKTsoaWarnLimit has been reached.
    if (v > h->bvMax && warnings < ckt->CKTsoaWarnLimit) {
      soa_printf(ckt, &h->gen, "|Vr|=%g has exceeded Bv_max=%g\n", v, h->bvMax);
      warnings++;
    }
  });
  return OK;
}

// Prints each model and its instances, marking the multiplier and the resistance as specified or
// default by their Given flags.
void RESsPrint(GENmodel* models, CKTcircuit* ckt) {
  ENGprintf(stdout, "RESISTORS-----------------\n");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      RESinstance* h = reinterpret_cast<RESinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Positive, negative nodes: %s, %s\n", CKTnodeName(ckt, RESpos(h)),
                CKTnodeName(ckt, h->negNode));
      ENGprintf(stdout, "  Multiplier: %g ", h->m);
      ENGprintf(stdout, h->mGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "      Resistance: %f ", h->resist);
      ENGprintf(stdout, h->resGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "    RESsenParmNo:%d\n", h->senParmNo);
    }
  }
}
