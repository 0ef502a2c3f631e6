// The MES device record, parameter tables and set and ask operations.
#include "mes.h"

#include "devnode.h"
#include "mesdefs.h"

namespace {

// Expands mes.def with only the instance rows active, in file order. modelTable below does the
// same with only the model rows.
IFparm instanceTable[] = {
#define MES_INST DEV_PARM_ROW
#define MES_MOD(...)
#include "mes.def"
#undef MES_INST
#undef MES_MOD
};
IFparm modelTable[] = {
#define MES_INST(...)
#define MES_MOD DEV_PARM_ROW
#include "mes.def"
#undef MES_INST
#undef MES_MOD
};

// The sizeof ratio keeps each count equal to its table's row count.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
// terms and numNames both point here. terminalNames lists drain, gate and source in that order.
int terminalCount = 3;
const char* const terminalNames[] = {"Drain", "Gate", "Source"};
int instanceSize = sizeof(MESinstance);
int modelSize = sizeof(MESmodel);

// Maps a model parameter id to member pointers for its value and its Given flag. MESmParam and
// MESmAsk share this one lookup.
struct RealParm {
  int id;
  double MESmodel::*value;
  bool MESmodel::*given;
};
// Token pasting needs a field named v followed by Given for every v listed.
#define RP(id, v) {id, &MESmodel::v, &MESmodel::v##Given}
// Ids 113 and 114 are absent and are handled directly in MESmParam.
const RealParm realParms[] = {
    RP(101, vt0), RP(102, alpha), RP(103, beta), RP(104, lambda), RP(105, b),   RP(106, rd), RP(107, rs),
    RP(108, cgs), RP(109, cgd),   RP(110, pb),   RP(111, is),     RP(112, fc),  RP(115, kf), RP(116, af),
};
#undef RP

// Linear search that returns nullptr for an unknown id, which callers turn into E_BADPARM.
const RealParm* findReal(int id) {
  for (const RealParm& p : realParms)
    if (p.id == id) return &p;
  return nullptr;
}

// Built once at static initialisation by an immediately invoked lambda. Value-initialisation
// leaves every hook not assigned here null, and the pole-zero setup reuses MESsetup.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "MES";
  d.DEVpublic.description = "GaAs MESFET model";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 1;
  d.DEVparam = MESparam;
  d.DEVmodParam = MESmParam;
  d.DEVload = MESload;
  d.DEVsetup = MESsetup;
  d.DEVunsetup = MESunsetup;
  d.DEVpzSetup = MESsetup;
  d.DEVtemperature = MEStemperature;
  d.DEVtrunc = MEStrunc;
  d.DEVacLoad = MESacLoad;
  d.DEVsetic = MESsetic;
  d.DEVask = MESask;
  d.DEVmodAsk = MESmAsk;
  d.DEVpzLoad = MESpzLoad;
  d.DEVnoise = MESnoise;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = MESbindCSC;
  d.DEVbindCSCComplex = MESbindCSCComplex;
  d.DEVbindCSCComplexToReal = MESbindCSCComplexToReal;
  return d;
}();

}  // namespace

SPICEdev* get_mes_info() { return &record; }
// Registers the static record's getter under the name MES.
int MESregister() { return DEVregisterBuiltin("MES", get_mes_info); }

int MESparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  // Assumes inst points to a MESinstance whose first member is the generic record.
  MESinstance* h = reinterpret_cast<MESinstance*>(inst);
  const double v = value->rValue;
  switch (id) {
    case 1: h->area = v, h->areaGiven = true; return OK;
    case 8: h->m = v, h->mGiven = true; return OK;
    case 2: h->icVDS = v, h->icVDSGiven = true; return OK;
    case 3: h->icVGS = v, h->icVGSGiven = true; return OK;
    // off comes from iValue and sets no Given flag.
    case 5: h->off = value->iValue != 0; return OK;
    case 4:
      // A two-element vector sets icVGS from element 1, then falls through to set icVDS from
      // element 0. {2.0, 0.5} gives icVDS = 2.0 and icVGS = 0.5. Any other length is rejected.
      switch (value->v.numValue) {
        case 2: h->icVGS = value->v.vec.rVec[1], h->icVGSGiven = true; [[fallthrough]];
        case 1: h->icVDS = value->v.vec.rVec[0], h->icVDSGiven = true; return OK;
        default: return E_BADPARM;
      }
    default: return E_BADPARM;
  }
}

int MESmParam(int id, IFvalue* value, GENmodel* model) {
  MESmodel* m = reinterpret_cast<MESmodel*>(model);
  // The flag sets type to +1 for 113 or -1 for 114 only when nonzero; a zero leaves type
  // unchanged.
  if (id == 113) {
    if (value->iValue) m->type = 1;
    return OK;
  }
  if (id == 114) {
    if (value->iValue) m->type = -1;
    return OK;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  m->*(p->value) = value->rValue;
  m->*(p->given) = true;
  return OK;
}

// Every row the table lists as askable is answered, kf and af included.
int MESmAsk(CKTcircuit*, GENmodel* model, int id, IFvalue* value) {
  MESmodel* m = reinterpret_cast<MESmodel*>(model);
  switch (id) {
    case 301: value->rValue = m->drainConductance; return OK;
    case 302: value->rValue = m->sourceConductance; return OK;
    case 303: value->rValue = m->deplCap; return OK;
    case 304: value->rValue = m->vcrit; return OK;
    // Any type other than 1 reports the p-type name.
    case 305: value->sValue = const_cast<char*>(m->type == 1 ? "nmf" : "pmf"); return OK;
    default: break;
  }
  // Any other id falls back to the table, which also answers kf and af.
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  value->rValue = m->*(p->value);
  return OK;
}

// Every row the table lists as askable is answered: m, the initial-condition vector and the
// internal source node too.
int MESask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  MESinstance* h = reinterpret_cast<MESinstance*>(inst);
  double& r = value->rValue;
  // In AC analysis, current (6) and power (7) are refused before the states are read.
  if (DEVinAc(ckt)) {
    if (id == 6) return DEVaskRefused("Current and power not available in ac analysis", "MESask", E_NOCURRENT);
    if (id == 7) return DEVaskRefused("Current and power not available in ac analysis", "MESask", E_NOPOWER);
  }
  const double* s0 = nullptr;
  // Operating-point ids need the instance's state vector and return E_ASKNOTREADY until it exists.
  if ((id >= 206 && id <= 218) || id == 6 || id == 7) {
    s0 = DEVaskStates(ckt, inst, "this operating-point value");
    if (!s0) return E_ASKNOTREADY;
  }
  switch (id) {
    case 1: r = h->area * h->m; return OK;
    case 8: r = h->m; return OK;
    case 2: r = h->icVDS; return OK;
    case 3: r = h->icVGS; return OK;
    case 4:
      value->v.numValue = 2;
      value->v.vec.rVec = &h->icVDS;  // icVDS and icVGS are adjacent
      return OK;
    case 5: value->iValue = h->off; return OK;
    case 201: value->iValue = MESdrainNode(h); return OK;
    case 202: value->iValue = h->gateNode; return OK;
    case 203: value->iValue = h->sourceNode; return OK;
    case 204: value->iValue = h->drainPrime; return OK;
    case 205: value->iValue = h->sourcePrime; return OK;
    case 206: r = s0[MESvgs]; return OK;
    case 207: r = s0[MESvgd]; return OK;
    // Every state value except the two voltages is scaled by the multiplier m.
    case 208: r = s0[MEScg] * h->m; return OK;
    case 209: r = s0[MEScd] * h->m; return OK;
    case 210: r = s0[MEScgd] * h->m; return OK;
    case 211: r = s0[MESgm] * h->m; return OK;
    case 212: r = s0[MESgds] * h->m; return OK;
    case 213: r = s0[MESggs] * h->m; return OK;
    case 214: r = s0[MESggd] * h->m; return OK;
    case 215: r = s0[MESqgs] * h->m; return OK;
    case 216: r = s0[MEScqgs] * h->m; return OK;
    case 217: r = s0[MESqgd] * h->m; return OK;
    case 218: r = s0[MEScqgd] * h->m; return OK;
    // Minus the sum of drain and gate currents, which is the source current.
    case 6: r = -(s0[MEScd] + s0[MEScg]) * h->m; return OK;
    case 7: {
      const double* v = ckt->CKTrhsOld;
      // Sums each terminal current times its node voltage from CKTrhsOld, with the source carrying
      // -(cd + cg), then scales by m.
      r = (s0[MEScd] * v[MESdrainNode(h)] + s0[MEScg] * v[h->gateNode] -
           (s0[MEScd] + s0[MEScg]) * v[h->sourceNode]) *
          h->m;
      return OK;
    }
    default: return E_BADPARM;
  }
}
