// Resistor sensitivity with respect to its resistance.
#include "devsens.h"
#include "resdefs.h"

// Numbering of the sensitivity parameters is left to DEVsenNumber.
int RESsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<RESmodel, RESinstance>(info, models); }

// DC and transient: d(G v)/dR = -G^2 v, moved to the right-hand side.
int RESsenLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  // Without sensitivity info there is nothing to add.
  if (!info) return OK;
  DEVforEach<RESmodel, RESinstance>(models, [&](RESmodel*, RESinstance* h) {
    int p = h->senParmNo;
    // Instances without a parameter number are skipped.
    if (!p) return;
    double v = ckt->CKTrhsOld[RESpos(h)] - ckt->CKTrhsOld[h->negNode];
    // G*G*v is added to the R+ row and subtracted from the R- row in column p. For example, G =
    // 0.01 and v = 2 give 2e-4.
    double x = h->conduct * h->conduct * v;
    info->SEN_RHS[RESpos(h)][p] += x;
    info->SEN_RHS[h->negNode][p] -= x;
  });
  return OK;
}

// Same as the DC form, using the AC conductance, with the real and imaginary voltages going to
// their own right-hand sides.
int RESsenAcLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  DEVforEach<RESmodel, RESinstance>(models, [&](RESmodel*, RESinstance* h) {
    int p = h->senParmNo;
    if (!p) return;
    double g2 = h->acConduct * h->acConduct;
    double vr = ckt->CKTrhsOld[RESpos(h)] - ckt->CKTrhsOld[h->negNode];
    double vi = ckt->CKTirhsOld[RESpos(h)] - ckt->CKTirhsOld[h->negNode];
    info->SEN_RHS[RESpos(h)][p] += g2 * vr;
    info->SEN_RHS[h->negNode][p] -= g2 * vr;
    info->SEN_iRHS[RESpos(h)][p] += g2 * vi;
    info->SEN_iRHS[h->negNode][p] -= g2 * vi;
  });
  return OK;
}
