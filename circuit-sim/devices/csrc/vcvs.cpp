// Voltage-controlled voltage source.
#include "csrc.h"
#include "csrcdefs.h"
#include "csrcsen.h"

namespace {

// The numbering differs from the VCCS table, and there is no M parameter here.
enum : int { GAIN = 1, POS = 2, NEG = 3, CPOS = 4, CNEG = 5, SENS = 9, CURRENT = 10, POWER = 11, VOLTS = 12 };

IFparm table[] = {
#define VCCS_INST(...)
#define VCVS_INST DEV_PARM_ROW
#define CCCS_INST(...)
#define CCVS_INST(...)
#define CSRC_SENS DEV_PARM_ROW
#include "csrc.def"
#undef VCCS_INST
#undef VCVS_INST
#undef CCCS_INST
#undef CCVS_INST
#undef CSRC_SENS
};
int count = sizeof table / sizeof table[0];
int terms = 4;
const char* const names[] = {"V+", "V-", "VC+", "VC-"};
int instSize = sizeof(VCVSinstance);

inline int pos(const VCVSinstance* h) { return h->gen.GENnode[0]; }

// The branch current is an extra unknown. Its column adds the current into the KCL rows of pos and
// neg, and its row holds the equation V(pos) - V(neg) - coeff*(V(c+) - V(c-)) = 0. The return
// value is the six entries filled.
int elements(VCVSinstance* h, DEVelem* out) {
  int br = h->branch;
  out[0] = {&h->posBr, pos(h), br};
  out[1] = {&h->negBr, h->negNode, br};
  out[2] = {&h->brPos, br, pos(h)};
  out[3] = {&h->brNeg, br, h->negNode};
  out[4] = {&h->brContPos, br, h->contPosNode};
  out[5] = {&h->brContNeg, br, h->contNegNode};
  return 6;
}

int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  VCVSinstance* h = reinterpret_cast<VCVSinstance*>(inst);
  switch (id) {
    // The gain is stored as given, with no multiplier.
    case GAIN: h->coeff = value->rValue; h->coeffGiven = true; return OK;
    case SENS: h->senParmNo = value->iValue; return OK;
    default: return E_BADPARM;
  }
}

int ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  VCVSinstance* h = reinterpret_cast<VCVSinstance*>(inst);
  switch (id) {
    case GAIN: value->rValue = h->coeff; return OK;
    case POS: value->iValue = pos(h); return OK;
    case NEG: value->iValue = h->negNode; return OK;
    case CPOS: value->iValue = h->contPosNode; return OK;
    case CNEG: value->iValue = h->contNegNode; return OK;
    case VOLTS: value->rValue = DEVvolt(ckt, pos(h), h->negNode); return OK;
    case CURRENT:
    case POWER:
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available for ac analysis", "VCVSask",
                             id == CURRENT ? E_NOCURRENT : E_NOPOWER);
      // The current is the branch unknown from the last solution; power multiplies it by the
      // output voltage.
      value->rValue = ckt->CKTrhsOld[h->branch];
      if (id == POWER) value->rValue *= DEVvolt(ckt, pos(h), h->negNode);
      return OK;
    default: return CSRCsenOutput(ckt, id, h->senParmNo, value, select);
  }
}

int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  return DEVforEachErr<CSRCmodel, VCVSinstance>(models, [&](CSRCmodel*, VCVSinstance* h) {
    // With both output nodes equal, the +1 and -1 of the branch equation land on the same entry
    // and cancel, leaving the row without a node term. The instance is therefore rejected as
    // fatal.
    if (pos(h) == h->negNode) {
      DEVreport(ERR_FATAL, "instance %s is a shorted VCVS", h->gen.GENname);
      return static_cast<int>(E_UNSUPP);
    }
    // The branch must exist before elements runs, because every entry uses h->branch as a row or
    // column.
    int err = DEVmakeBranch(ckt, &h->gen, &h->branch);
    if (err) return err;
    DEVelem e[6];
    elements(h, e);
    for (auto& el : e)
      if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return static_cast<int>(E_NOMEM);
    return static_cast<int>(OK);
  });
}

int unsetup(GENmodel* models, CKTcircuit* ckt) {
  // Deletes each instance's branch equation so that a later setup creates a fresh one.
  DEVforEach<CSRCmodel, VCVSinstance>(models, [&](CSRCmodel*, VCVSinstance* h) { DEVdeleteEquation(ckt, &h->branch); });
  return OK;
}

// Looks up, by instance name, the branch equation made in setup.
int findBranch(CKTcircuit* ckt, GENmodel* models, IFuid name) { return DEVfindBranchOf<VCVSinstance>(ckt, models, name); }

int load(GENmodel* models, CKTcircuit*) {
  // Unit entries tie the branch current into the output rows and the output voltage into the
  // branch row. The minus and plus coeff entries subtract the scaled control voltage in the branch
  // row.
  DEVforEach<CSRCmodel, VCVSinstance>(models, [](CSRCmodel*, VCVSinstance* h) {
    *h->posBr += 1.0;
    *h->brPos += 1.0;
    *h->negBr -= 1.0;
    *h->brNeg -= 1.0;
    *h->brContPos -= h->coeff;
    *h->brContNeg += h->coeff;
  });
  return OK;
}

int pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex*) { return load(models, ckt); }

// Beyond the VCCS record, this one also needs unsetup and findBranch because it owns a branch
// equation.
SPICEdev record = [] {
  SPICEdev d = CSRCrecord("VCVS", "Voltage controlled voltage source", &terms, names, &count, table, &instSize);
  d.DEVparam = param;
  d.DEVload = load;
  d.DEVacLoad = load;
  d.DEVsetup = setup;
  d.DEVpzSetup = setup;
  d.DEVunsetup = unsetup;
  d.DEVfindBranch = findBranch;
  d.DEVask = ask;
  d.DEVpzLoad = pzLoad;
  d.DEVsenPrint = VCVSsPrint;
  d.DEVsenSetup = VCVSsenSetup;
  d.DEVsenLoad = VCVSsenLoad;
  d.DEVsenAcLoad = VCVSsenAcLoad;
  d.DEVbindCSC = DEVbindCSC<CSRCmodel, VCVSinstance, elements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<CSRCmodel, VCVSinstance, elements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<CSRCmodel, VCVSinstance, elements>;
  return d;
}();

}  // namespace

SPICEdev* get_vcvs_info() { return &record; }
