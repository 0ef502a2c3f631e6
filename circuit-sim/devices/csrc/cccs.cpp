// Current-controlled current source.
#include "csrc.h"
#include "csrcdefs.h"
#include "csrcsen.h"

namespace {

// These are the parameter ids used by param and ask. Any other id falls to CSRCsenOutput, which
// accepts ids 201–206.
enum : int { GAIN = 1, CONTROL = 2, POS = 3, NEG = 4, SENS = 6, CURRENT = 7, POWER = 8, VOLTS = 9, M = 10 };

// The table expands only the CCCS_INST and CSRC_SENS rows of csrc.def. The other row macros expand
// to nothing.
IFparm table[] = {
#define VCCS_INST(...)
#define VCVS_INST(...)
#define CCCS_INST DEV_PARM_ROW
#define CCVS_INST(...)
#define CSRC_SENS DEV_PARM_ROW
#include "csrc.def"
#undef VCCS_INST
#undef VCVS_INST
#undef CCCS_INST
#undef CCVS_INST
#undef CSRC_SENS
};
// The count is derived from the table, so it follows whatever rows csrc.def provides.
int count = sizeof table / sizeof table[0];
int terms = 2;
const char* const names[] = {"F+", "F-"};
int instSize = sizeof(CCCSinstance);

inline int pos(const CCCSinstance* h) { return h->gen.GENnode[0]; }

// These are two matrix entries, in the rows of F+ and F−, at the column of the controlling branch.
// Setup and the CSC bindings both rely on this order and on this count of 2.
int elements(CCCSinstance* h, DEVelem* out) {
  out[0] = {&h->posContBr, pos(h), h->contBranch};
  out[1] = {&h->negContBr, h->negNode, h->contBranch};
  return 2;
}

int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  CCCSinstance* h = reinterpret_cast<CCCSinstance*>(inst);
  switch (id) {
    case GAIN:
      // The gain is multiplied by m only if m was given before the gain. An m given afterwards is
      // stored but does not change coeff.
      h->coeff = h->mGiven ? value->rValue * h->m : value->rValue;
      h->coeffGiven = true;
      return OK;
    case CONTROL: h->contName = value->uValue; return OK;
    case M: h->m = value->rValue; h->mGiven = true; return OK;
    case SENS: h->senParmNo = value->iValue; return OK;
    default: return E_BADPARM;
  }
}

int ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  CCCSinstance* h = reinterpret_cast<CCCSinstance*>(inst);
  switch (id) {
    case GAIN: value->rValue = h->coeff; return OK;
    case CONTROL: value->uValue = h->contName; return OK;
    case M: value->rValue = h->m; return OK;
    case POS: value->iValue = pos(h); return OK;
    case NEG: value->iValue = h->negNode; return OK;
    case VOLTS: value->rValue = DEVvolt(ckt, pos(h), h->negNode); return OK;
    case CURRENT:
    case POWER: {
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available for ac analysis", "CCCSask",
                             id == CURRENT ? E_NOCURRENT : E_NOPOWER);
      // The current is the gain times the controlling branch current from the last solution. Power
      // multiplies that current by V(F+) − V(F−).
      double i = ckt->CKTrhsOld[h->contBranch] * h->coeff;
      value->rValue = id == CURRENT ? i : i * DEVvolt(ckt, pos(h), h->negNode);
      return OK;
    }
    default: return CSRCsenOutput(ckt, id, h->senParmNo, value, select);
  }
}

int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  return DEVforEachErr<CSRCmodel, CCCSinstance>(models, [&](CSRCmodel*, CCCSinstance* h) {
    // A missing name and an unknown source both leave contBranch at 0. Either case is reported as
    // fatal with E_BADPARM.
    h->contBranch = h->contName ? CKTfindBranch(ckt, h->contName) : 0;
    if (h->contBranch == 0) {
      DEVreport(ERR_FATAL, "%s: unknown controlling source %s", h->gen.GENname, h->contName ? h->contName : "");
      return static_cast<int>(E_BADPARM);
    }
    DEVelem e[2];
    elements(h, e);
    // Each element pointer is allocated in the sparse matrix, and set-up fails with E_NOMEM if any
    // allocation fails.
    for (auto& el : e)
      if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return static_cast<int>(E_NOMEM);
    return static_cast<int>(OK);
  });
}

// The stamps are constant, so the same load serves the DC, AC and pole-zero slots.
int load(GENmodel* models, CKTcircuit*) {
  DEVforEach<CSRCmodel, CCCSinstance>(models, [](CSRCmodel*, CCCSinstance* h) {
    *h->posContBr += h->coeff;
    *h->negContBr -= h->coeff;
  });
  return OK;
}

int pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex*) { return load(models, ckt); }

// The record is built once during static initialisation. CSRCrecord fills the common fields, and
// the slots here complete the record.
SPICEdev record = [] {
  SPICEdev d = CSRCrecord("CCCS", "Current controlled current source", &terms, names, &count, table, &instSize);
  d.DEVparam = param;
  d.DEVload = load;
  d.DEVacLoad = load;
  d.DEVsetup = setup;
  d.DEVpzSetup = setup;
  d.DEVask = ask;
  d.DEVpzLoad = pzLoad;
  d.DEVsenPrint = CCCSsPrint;
  d.DEVsenSetup = CCCSsenSetup;
  d.DEVsenLoad = CCCSsenLoad;
  d.DEVsenAcLoad = CCCSsenAcLoad;
  d.DEVbindCSC = DEVbindCSC<CSRCmodel, CCCSinstance, elements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<CSRCmodel, CCCSinstance, elements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<CSRCmodel, CCCSinstance, elements>;
  return d;
}();

}  // namespace

SPICEdev* get_cccs_info() { return &record; }
