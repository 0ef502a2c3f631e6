// Voltage-controlled current source.
#include "csrc.h"
#include "csrcdefs.h"
#include "csrcsen.h"

namespace {

// Parameter identifiers that param and ask switch on; any identifier ask does not list here goes
// to CSRCsenOutput as a sensitivity output.
enum : int { GAIN = 1, POS = 3, NEG = 4, CPOS = 5, CNEG = 6, SENS = 8, CURRENT = 9, POWER = 10, VOLTS = 11, M = 12 };

// Only the VCCS instance rows and the sensitivity rows of csrc.def expand here, because the other
// sources' row macros expand to nothing.
IFparm table[] = {
#define VCCS_INST DEV_PARM_ROW
#define VCVS_INST(...)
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
// The count is taken from the table itself, so it follows whatever rows the include produces.
int count = sizeof table / sizeof table[0];
int terms = 4;
const char* const names[] = {"V+", "V-", "VC+", "VC-"};
int instSize = sizeof(VCCSinstance);

inline int pos(const VCCSinstance* h) { return h->gen.GENnode[0]; }

// The four entries couple the output nodes (rows) to the controlling nodes (columns). setup
// allocates them and the CSC binding templates rebind them, so both see the same list. The return
// value is the number of entries filled.
int elements(VCCSinstance* h, DEVelem* out) {
  out[0] = {&h->posContPos, pos(h), h->contPosNode};
  out[1] = {&h->posContNeg, pos(h), h->contNegNode};
  out[2] = {&h->negContPos, h->negNode, h->contPosNode};
  out[3] = {&h->negContNeg, h->negNode, h->contNegNode};
  return 4;
}

int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  VCCSinstance* h = reinterpret_cast<VCCSinstance*>(inst);
  switch (id) {
    case GAIN:
      // M scales the gain only if M was set before GAIN. With M=2 then GAIN=0.5, coeff becomes
      // 1.0; with GAIN first, coeff stays 0.5.
      h->coeff = h->mGiven ? value->rValue * h->m : value->rValue;
      h->coeffGiven = true;
      return OK;
    case M: h->m = value->rValue; h->mGiven = true; return OK;
    case SENS: h->senParmNo = value->iValue; return OK;
    default: return E_BADPARM;
  }
}

int ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  VCCSinstance* h = reinterpret_cast<VCCSinstance*>(inst);
  switch (id) {
    case GAIN: value->rValue = h->coeff; return OK;
    case M: value->rValue = h->m; return OK;
    case POS: value->iValue = pos(h); return OK;
    case NEG: value->iValue = h->negNode; return OK;
    case CPOS: value->iValue = h->contPosNode; return OK;
    case CNEG: value->iValue = h->contNegNode; return OK;
    case VOLTS: value->rValue = DEVvolt(ckt, pos(h), h->negNode); return OK;
    case CURRENT:
    case POWER: {
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available for ac analysis", "VCCSask",
                             id == CURRENT ? E_NOCURRENT : E_NOPOWER);
      // The output current is gain times control voltage, and power multiplies it by the output
      // voltage. For example, coeff 1e-3 with 2 V across the control gives 2 mA, and 5 V at the
      // output makes that 10 mW.
      double i = h->coeff * DEVvolt(ckt, h->contPosNode, h->contNegNode);
      value->rValue = id == CURRENT ? i : i * DEVvolt(ckt, pos(h), h->negNode);
      return OK;
    }
    default: return CSRCsenOutput(ckt, id, h->senParmNo, value, select);
  }
}

int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit*, int*) {
  // Each instance allocates its four element handles; a failed allocation makes the lambda return
  // E_NOMEM.
  return DEVforEachErr<CSRCmodel, VCCSinstance>(models, [&](CSRCmodel*, VCCSinstance* h) {
    DEVelem e[4];
    elements(h, e);
    for (auto& el : e)
      if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return static_cast<int>(E_NOMEM);
    return static_cast<int>(OK);
  });
}

// The output current is coeff times the control voltage, leaving pos and entering neg, so each
// output row gets plus or minus coeff in each control column. The stamp has no frequency term, so
// the AC load and the pole-zero load reuse it unchanged.
int load(GENmodel* models, CKTcircuit*) {
  DEVforEach<CSRCmodel, VCCSinstance>(models, [](CSRCmodel*, VCCSinstance* h) {
    *h->posContPos += h->coeff;
    *h->posContNeg -= h->coeff;
    *h->negContPos -= h->coeff;
    *h->negContNeg += h->coeff;
  });
  return OK;
}

int pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex*) { return load(models, ckt); }

// The record is built once, during static initialisation, from the shared CSRCrecord defaults and
// then given the VCCS operations.
SPICEdev record = [] {
  SPICEdev d = CSRCrecord("VCCS", "Voltage controlled current source", &terms, names, &count, table, &instSize);
  d.DEVparam = param;
  d.DEVload = load;
  d.DEVacLoad = load;
  d.DEVsetup = setup;
  d.DEVpzSetup = setup;
  d.DEVask = ask;
  d.DEVpzLoad = pzLoad;
  d.DEVsenPrint = VCCSsPrint;
  d.DEVsenSetup = VCCSsenSetup;
  d.DEVsenLoad = VCCSsenLoad;
  d.DEVsenAcLoad = VCCSsenAcLoad;
  d.DEVbindCSC = DEVbindCSC<CSRCmodel, VCCSinstance, elements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<CSRCmodel, VCCSinstance, elements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<CSRCmodel, VCCSinstance, elements>;
  return d;
}();

}  // namespace

SPICEdev* get_vccs_info() { return &record; }
