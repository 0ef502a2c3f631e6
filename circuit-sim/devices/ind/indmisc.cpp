// Listings of inductors and mutual inductors.
#include "inddefs.h"

// Walks every inductor model and each of its instances in list order and writes a listing to
// standard output. The two terminal nodes and the branch equation are all printed through
// CKTnodeName. The inductance line ends with "(specified)" or "(default)" depending on indGiven.
void INDsPrint(GENmodel* models, CKTcircuit* ckt) {
  ENGprintf(stdout, "INDUCTORS----------\n");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      INDinstance* h = reinterpret_cast<INDinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Positive, negative nodes: %s, %s\n", CKTnodeName(ckt, INDpos(h)),
                CKTnodeName(ckt, h->negNode));
      ENGprintf(stdout, "      Branch Equation: %s\n", CKTnodeName(ckt, h->branch));
      ENGprintf(stdout, "      Inductance: %g ", h->inductance);
      ENGprintf(stdout, h->indGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "    INDsenParmNo:%d\n", h->senParmNo);
    }
  }
}

// Walks the mutual-inductor models and their instances in list order and writes a listing to
// standard output. The circuit argument is not used, because the two coupled inductors are printed
// by the names stored on the coupling rather than by node lookup. The "Mutual Inductance" line
// shows coupling. The "coupling factor" line shows factor, which MUTtemp derives from coupling and
// the two inductances.
void MUTsPrint(GENmodel* models, CKTcircuit*) {
  ENGprintf(stdout, "MUTUAL INDUCTORS-----------------\n");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MUTinstance* h = reinterpret_cast<MUTinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Mutual Inductance: %g ", h->coupling);
      ENGprintf(stdout, h->couplingGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "      coupling factor: %g \n", h->factor);
      ENGprintf(stdout, "      inductor 1 name: %s \n", h->indName1);
      ENGprintf(stdout, "      inductor 2 name: %s \n", h->indName2);
      ENGprintf(stdout, "    MUTsenParmNo:%d\n", h->senParmNo);
    }
  }
}
