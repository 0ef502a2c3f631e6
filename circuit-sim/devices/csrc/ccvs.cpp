// Current-controlled voltage source.
#include "csrc.h"
#include "csrcdefs.h"
#include "csrcsen.h"

namespace {

// Unlike CCCS, this device has no M id, and its sensitivity and output ids start one higher.
enum : int { GAIN = 1, CONTROL = 2, POS = 3, NEG = 4, SENS = 7, CURRENT = 8, POWER = 9, VOLTS = 10 };

IFparm table[] = {
#define VCCS_INST(...)
#define VCVS_INST(...)
#define CCCS_INST(...)
#define CCVS_INST DEV_PARM_ROW
#define CSRC_SENS DEV_PARM_ROW
#include "csrc.def"
#undef VCCS_INST
#undef VCVS_INST
#undef CCCS_INST
#undef CCVS_INST
#undef CSRC_SENS
};
int count = sizeof table / sizeof table[0];
int terms = 2;
const char* const names[] = {"H+", "H-"};
int instSize = sizeof(CCVSinstance);

inline int pos(const CCVSinstance* h) { return h->gen.GENnode[0]; }

// Entries 0 and 1 carry the branch current into the rows of H+ and H−. Entries 2 to 4 form the
// branch-equation row across the H−, H+ and controlling-branch columns. h->branch must be set
// first.
int elements(CCVSinstance* h, DEVelem* out) {
  int br = h->branch;
  out[0] = {&h->posBr, pos(h), br};
  out[1] = {&h->negBr, h->negNode, br};
  out[2] = {&h->brNeg, br, h->negNode};
  out[3] = {&h->brPos, br, pos(h)};
  out[4] = {&h->brContBr, br, h->contBranch};
  return 5;
}

int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  CCVSinstance* h = reinterpret_cast<CCVSinstance*>(inst);
  switch (id) {
    case GAIN: h->coeff = value->rValue; h->coeffGiven = true; return OK;
    case CONTROL: h->contName = value->uValue; return OK;
    case SENS: h->senParmNo = value->iValue; return OK;
    default: return E_BADPARM;
  }
}

int ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  CCVSinstance* h = reinterpret_cast<CCVSinstance*>(inst);
  switch (id) {
    case GAIN: value->rValue = h->coeff; return OK;
    case CONTROL: value->uValue = h->contName; return OK;
    case POS: value->iValue = pos(h); return OK;
    case NEG: value->iValue = h->negNode; return OK;
    case VOLTS: value->rValue = DEVvolt(ckt, pos(h), h->negNode); return OK;
    case CURRENT:
    case POWER:
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available for ac analysis", "CCVSask",
                             id == CURRENT ? E_NOCURRENT : E_NOPOWER);
      // The reported current is this device's own branch current. Power multiplies it by V(H+) −
      // V(H−).
      value->rValue = ckt->CKTrhsOld[h->branch];
      if (id == POWER) value->rValue *= DEVvolt(ckt, pos(h), h->negNode);
      return OK;
    default: return CSRCsenOutput(ckt, id, h->senParmNo, value, select);
  }
}

int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  return DEVforEachErr<CSRCmodel, CCVSinstance>(models, [&](CSRCmodel*, CCVSinstance* h) {
    // An instance whose two terminals are the same node is rejected with E_UNSUPP before any
    // branch is made.
    if (pos(h) == h->negNode) {
      DEVreport(ERR_FATAL, "instance %s is a shorted CCVS", h->gen.GENname);
      return static_cast<int>(E_UNSUPP);
    }
    // The branch is created before elements() runs, because every element uses h->branch.
    int err = DEVmakeBranch(ckt, &h->gen, &h->branch);
    if (err) return err;
    h->contBranch = h->contName ? CKTfindBranch(ckt, h->contName) : 0;
    if (h->contBranch == 0) {
      DEVreport(ERR_FATAL, "%s: unknown controlling source %s", h->gen.GENname, h->contName ? h->contName : "");
      return static_cast<int>(E_BADPARM);
    }
    DEVelem e[5];
    elements(h, e);
    for (auto& el : e)
      if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return static_cast<int>(E_NOMEM);
    return static_cast<int>(OK);
  });
}

// Unsetup removes the branch equation that setup added for each instance.
int unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<CSRCmodel, CCVSinstance>(models, [&](CSRCmodel*, CCVSinstance* h) { DEVdeleteEquation(ckt, &h->branch); });
  return OK;
}

// Branch lookups by instance name are answered through DEVfindBranchOf.
int findBranch(CKTcircuit* ckt, GENmodel* models, IFuid name) { return DEVfindBranchOf<CCVSinstance>(ckt, models, name); }

// The branch row stamps V(H+) − V(H−) − coeff·i_control, and the node rows take ±1 times the
// branch current.
int load(GENmodel* models, CKTcircuit*) {
  DEVforEach<CSRCmodel, CCVSinstance>(models, [](CSRCmodel*, CCVSinstance* h) {
    *h->posBr += 1.0;
    *h->brPos += 1.0;
    *h->negBr -= 1.0;
    *h->brNeg -= 1.0;
    *h->brContBr -= h->coeff;
  });
  return OK;
}

int pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex*) { return load(models, ckt); }

SPICEdev record = [] {
  SPICEdev d =
      CSRCrecord("CCVS", "Linear current controlled current source", &terms, names, &count, table, &instSize);
  d.DEVparam = param;
  d.DEVload = load;
  d.DEVacLoad = load;
  d.DEVsetup = setup;
  d.DEVpzSetup = setup;
  d.DEVunsetup = unsetup;
  d.DEVfindBranch = findBranch;
  d.DEVask = ask;
  d.DEVpzLoad = pzLoad;
  d.DEVsenPrint = CCVSsPrint;
  d.DEVsenSetup = CCVSsenSetup;
  d.DEVsenLoad = CCVSsenLoad;
  d.DEVsenAcLoad = CCVSsenAcLoad;
  d.DEVbindCSC = DEVbindCSC<CSRCmodel, CCVSinstance, elements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<CSRCmodel, CCVSinstance, elements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<CSRCmodel, CCVSinstance, elements>;
  return d;
}();

}  // namespace

SPICEdev* get_ccvs_info() { return &record; }
