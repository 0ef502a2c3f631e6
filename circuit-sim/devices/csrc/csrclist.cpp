// Listings of the controlled sources (the sensitivity-print slot).
#include "csrcdefs.h"

namespace {

// The header is printed once, then every model and every instance. The cast relies on each
// instance type beginning with its GENinstance and having a negNode field.
template <class I, class F>
void listing(const char* header, GENmodel* models, CKTcircuit* ckt, F body) {
  ENGprintf(stdout, "%s", header);
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      I* h = reinterpret_cast<I*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Positive, negative nodes: %s, %s\n", CKTnodeName(ckt, g->GENnode[0]),
                CKTnodeName(ckt, h->negNode));
      body(h);
    }
  }
}

}  // namespace

// For VCCS, this adds the controlling node pair, the gain and the sensitivity parameter number.
void VCCSsPrint(GENmodel* models, CKTcircuit* ckt) {
  listing<VCCSinstance>("VOLTAGE CONTROLLED CURRENT SOURCES-----------------\n", models, ckt, [&](VCCSinstance* h) {
    ENGprintf(stdout, "      Controlling Positive, negative nodes: %s, %s\n", CKTnodeName(ckt, h->contPosNode),
              CKTnodeName(ckt, h->contNegNode));
    ENGprintf(stdout, "      Coefficient: %f\n", h->coeff);
    ENGprintf(stdout, "    VCCSsenParmNo:%d\n", h->senParmNo);
  });
}

void VCVSsPrint(GENmodel* models, CKTcircuit* ckt) {
  listing<VCVSinstance>("VOLTAGE CONTROLLED VOLTAGE SOURCES-----------------\n", models, ckt, [&](VCVSinstance* h) {
    ENGprintf(stdout, "      Controlling Positive, negative nodes: %s, %s\n", CKTnodeName(ckt, h->contPosNode),
              CKTnodeName(ckt, h->contNegNode));
    // The branch equation number is printed through CKTnodeName, the same way as node names.
    ENGprintf(stdout, "      Branch equation number: %s\n", CKTnodeName(ckt, h->branch));
    ENGprintf(stdout, "      Coefficient: %f\n", h->coeff);
    ENGprintf(stdout, "    VCVSsenParmNo:%d\n", h->senParmNo);
  });
}

void CCCSsPrint(GENmodel* models, CKTcircuit* ckt) {
  listing<CCCSinstance>("CURRENT CONTROLLED CURRENT SOURCES-----------------\n", models, ckt, [&](CCCSinstance* h) {
    // A missing controlling name is printed as an empty string.
    ENGprintf(stdout, "      Controlling source name: %s\n", h->contName ? h->contName : "");
    ENGprintf(stdout, "      Controlling Branch equation number: %s\n", CKTnodeName(ckt, h->contBranch));
    ENGprintf(stdout, "      Coefficient: %f\n", h->coeff);
    ENGprintf(stdout, "    CCCSsenParmNo:%d\n", h->senParmNo);
  });
}

// CCVS lists both its own branch and the controlling branch.
void CCVSsPrint(GENmodel* models, CKTcircuit* ckt) {
  listing<CCVSinstance>("CURRENT CONTROLLED VOLTAGE SOURCES-----------------\n", models, ckt, [&](CCVSinstance* h) {
    ENGprintf(stdout, "      Controlling source name: %s\n", h->contName ? h->contName : "");
    ENGprintf(stdout, "      Branch equation number: %s\n", CKTnodeName(ckt, h->branch));
    ENGprintf(stdout, "      Controlling Branch equation number: %s\n", CKTnodeName(ckt, h->contBranch));
    ENGprintf(stdout, "      Coefficient: %f\n", h->coeff);
    ENGprintf(stdout, "    CCVSsenParmNo:%d\n", h->senParmNo);
  });
}
