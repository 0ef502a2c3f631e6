// Sensitivity of the four linear controlled sources with respect to their gain. The DC and
// transient load reads the last solution; the AC load does the same work on the real and
// the imaginary parts.
#include "csrcsen.h"

#include "csrcdefs.h"
#include "devsens.h"

namespace {

// One pass over the instances with solution X into right-hand side matrix RHS.
template <class I, class F>
void senPass(GENmodel* models, F&& stamp) {
  DEVforEach<CSRCmodel, I>(models, [&](CSRCmodel*, I* h) {
    if (h->senParmNo) stamp(h, h->senParmNo);
  });
}

template <class I, class F>
int senLoadBoth(GENmodel* models, CKTcircuit* ckt, bool ac, F&& stamp) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  senPass<I>(models, [&](I* h, int p) { stamp(h, p, ckt->CKTrhsOld, info->SEN_RHS); });
  if (ac) senPass<I>(models, [&](I* h, int p) { stamp(h, p, ckt->CKTirhsOld, info->SEN_iRHS); });
  return OK;
}

// VCCS: the controlling voltage leaves at V+ and enters at V-.
int vccsLoad(GENmodel* models, CKTcircuit* ckt, bool ac) {
  return senLoadBoth<VCCSinstance>(models, ckt, ac, [](VCCSinstance* h, int p, const double* x, double** rhs) {
    double vc = x[h->contPosNode] - x[h->contNegNode];
    rhs[h->gen.GENnode[0]][p] -= vc;
    rhs[h->negNode][p] += vc;
  });
}

// VCVS: the controlling voltage appears in the branch equation.
int vcvsLoad(GENmodel* models, CKTcircuit* ckt, bool ac) {
  return senLoadBoth<VCVSinstance>(models, ckt, ac, [](VCVSinstance* h, int p, const double* x, double** rhs) {
    rhs[h->branch][p] += x[h->contPosNode] - x[h->contNegNode];
  });
}

int cccsLoad(GENmodel* models, CKTcircuit* ckt, bool ac) {
  return senLoadBoth<CCCSinstance>(models, ckt, ac, [](CCCSinstance* h, int p, const double* x, double** rhs) {
    double ic = x[h->contBranch];
    rhs[h->gen.GENnode[0]][p] -= ic;
    rhs[h->negNode][p] += ic;
  });
}

// CCVS: the branch equation reads V(H+) - V(H-) - r i = 0, so its derivative -i moves to the
// right-hand side as +i (the same sign as the voltage-controlled form).
int ccvsLoad(GENmodel* models, CKTcircuit* ckt, bool ac) {
  return senLoadBoth<CCVSinstance>(models, ckt, ac, [](CCVSinstance* h, int p, const double* x, double** rhs) {
    rhs[h->branch][p] += x[h->contBranch];
  });
}

}  // namespace

int VCCSsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<CSRCmodel, VCCSinstance>(info, models); }
int VCVSsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<CSRCmodel, VCVSinstance>(info, models); }
int CCCSsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<CSRCmodel, CCCSinstance>(info, models); }
int CCVSsenSetup(SENstruct* info, GENmodel* models) { return DEVsenNumber<CSRCmodel, CCVSinstance>(info, models); }

int VCCSsenLoad(GENmodel* models, CKTcircuit* ckt) { return vccsLoad(models, ckt, false); }
int VCVSsenLoad(GENmodel* models, CKTcircuit* ckt) { return vcvsLoad(models, ckt, false); }
int CCCSsenLoad(GENmodel* models, CKTcircuit* ckt) { return cccsLoad(models, ckt, false); }
int CCVSsenLoad(GENmodel* models, CKTcircuit* ckt) { return ccvsLoad(models, ckt, false); }

int VCCSsenAcLoad(GENmodel* models, CKTcircuit* ckt) { return vccsLoad(models, ckt, true); }
int VCVSsenAcLoad(GENmodel* models, CKTcircuit* ckt) { return vcvsLoad(models, ckt, true); }
int CCCSsenAcLoad(GENmodel* models, CKTcircuit* ckt) { return cccsLoad(models, ckt, true); }
int CCVSsenAcLoad(GENmodel* models, CKTcircuit* ckt) { return ccvsLoad(models, ckt, true); }
