// The VDMOS device record, parameter tables and set and ask operations.
#include "vdmos.h"

#include <cmath>

#include "devnode.h"
#include "vdmosdefs.h"

namespace {

// Only the VDMOS_IP rows of vdmos.def survive this expansion, since the other three macros expand
// to nothing, so the table holds exactly the instance parameters in their file order.
IFparm instanceTable[] = {
#define VDMOS_IP DEV_PARM_ROW
#define VDMOS_MP(...)
#define VDMOS_MR(...)
#define VDMOS_MX(...)
#include "vdmos.def"
#undef VDMOS_IP
#undef VDMOS_MP
#undef VDMOS_MR
#undef VDMOS_MX
};
// VDMOS_MP and VDMOS_MR rows become read-write real rows, with VDMOS_MR rows carrying no
// description, while VDMOS_MX rows pass their own arguments straight to DEV_PARM_ROW.
IFparm modelTable[] = {
#define VDMOS_IP(...)
#define VDMOS_MP(kw, id, flags, desc, field) DEV_PARM_ROW(kw, id, "inout", "real", flags, desc)
#define VDMOS_MR(kw, id, flags, field) DEV_PARM_ROW(kw, id, "inout", "real", flags, nullptr)
#define VDMOS_MX DEV_PARM_ROW
#include "vdmos.def"
#undef VDMOS_IP
#undef VDMOS_MP
#undef VDMOS_MR
#undef VDMOS_MX
};

// The counts follow the tables' sizes, so editing vdmos.def needs no change here; the record keeps
// pointers to these variables, which live for the whole program.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 5;
// The order fixes which netlist position is which terminal: drain, gate, source, then the two
// thermal terminals, as in {"d", "g", "0", "tj", "tc"}.
const char* const terminalNames[] = {"Drain", "Gate", "Source", "Temp", "Tcase"};
int instanceSize = sizeof(VDMOSinstance);
int modelSize = sizeof(VDMOSmodel);

// These ids get explicit cases below, so a VDMOS_MP row in vdmos.def reusing one would produce a
// duplicate case label and fail to compile; M_TNOM is also tested inside the expansions to convert
// between Celsius and Kelvin.
enum : int { M_TYPE = 127, M_VDMOSN = 128, M_VDMOSP = 129, M_VDMOS = 130, M_TNOM = 131 };

// The lambda runs once during static initialisation; d{} leaves every slot not assigned here null
// or zero, and the pole-zero set-up reuses the ordinary set-up.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "VDMOS";
  d.DEVpublic.description = "DMOS model based on Level 1 MOSFET model";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 1;
  d.DEVparam = VDMOSparam;
  d.DEVmodParam = VDMOSmParam;
  d.DEVload = VDMOSload;
  d.DEVsetup = VDMOSsetup;
  d.DEVunsetup = VDMOSunsetup;
  d.DEVpzSetup = VDMOSsetup;
  d.DEVtemperature = VDMOStemperature;
  d.DEVtrunc = VDMOStrunc;
  d.DEVacLoad = VDMOSacLoad;
  d.DEVsetic = VDMOSsetic;
  d.DEVask = VDMOSask;
  d.DEVmodAsk = VDMOSmAsk;
  d.DEVpzLoad = VDMOSpzLoad;
  d.DEVconvTest = VDMOSconvTest;
  d.DEVdisto = VDMOSdisto;
  d.DEVnoise = VDMOSnoise;
  d.DEVsoaCheck = VDMOSsoaCheck;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = VDMOSbindCSC;
  d.DEVbindCSCComplex = VDMOSbindCSCComplex;
  d.DEVbindCSCComplexToReal = VDMOSbindCSCComplexToReal;
  return d;
}();

// Turns a current or power query made during AC analysis into DEVaskRefused with a fixed message,
// passing the given error code through.
int refuseInAc(int code) { return DEVaskRefused("Current and power not available for ac analysis", "VDMOSask", code); }

}  // namespace

SPICEdev* get_vdmos_info() { return &record; }
int VDMOSregister() { return DEVregisterBuiltin("VDMOS", get_vdmos_info); }

// Each case stores the value and raises its Given flag; temp arrives in Celsius and is kept in
// Kelvin, and VDMOSask subtracts CONSTCtoK again, while off and thermal read iValue instead of
// rValue.
int VDMOSparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(inst);
  const double v = value->rValue;
  switch (id) {
    case 1: h->m = v, h->mGiven = true; return OK;
    case 2: h->off = value->iValue != 0; return OK;
    case 3: h->icVDS = v, h->icVDSGiven = true; return OK;
    case 4: h->icVGS = v, h->icVGSGiven = true; return OK;
    case 5: h->temp = v + CONSTCtoK, h->tempGiven = true; return OK;
    case 6: h->dtemp = v, h->dtempGiven = true; return OK;
    // With one element only icVDS is set; with two, rVec[1] sets icVGS and the fall-through sets
    // icVDS from rVec[0], so ic=5,3 gives icVDS 5 and icVGS 3; any other length is refused.
    case 7:
      switch (value->v.numValue) {
        case 2: h->icVGS = value->v.vec.rVec[1], h->icVGSGiven = true; [[fallthrough]];
        case 1: h->icVDS = value->v.vec.rVec[0], h->icVDSGiven = true; return OK;
        default: return E_BADPARM;
      }
    case 8: h->thermal = value->iValue != 0; return OK;
    default: return E_BADPARM;
  }
}

int VDMOSmParam(int id, IFvalue* value, GENmodel* model) {
  VDMOSmodel* m = reinterpret_cast<VDMOSmodel*>(model);
  switch (id) {
    // A zero flag leaves type untouched yet still returns OK, so setting vdmosp and then vdmos to
    // 1.0 ends with type +1, the order the type-word test relies on.
    case M_VDMOSN: if (value->iValue) m->type = 1, m->typeGiven = true; return OK;
    case M_VDMOSP: if (value->iValue) m->type = -1, m->typeGiven = true; return OK;
    // The plain type word is a real row: its value is read as the real it is.
    case M_VDMOS: if (value->rValue != 0) m->type = 1, m->typeGiven = true; return OK;
#define VDMOS_IP(...)
// Every VDMOS_MP row becomes a case that stores rValue into its field and sets fieldGiven, with
// tnom shifted from Celsius to Kelvin; VDMOS_MR and VDMOS_MX rows get no case here and fall to the
// default.
#define VDMOS_MP(kw, id, flags, desc, field) \
  case id: m->field = value->rValue + (id == M_TNOM ? CONSTCtoK : 0.0), m->field##Given = true; return OK;
#define VDMOS_MR(...)
#define VDMOS_MX(...)
#include "vdmos.def"
#undef VDMOS_IP
#undef VDMOS_MP
#undef VDMOS_MR
#undef VDMOS_MX
    default: return E_BADPARM;
  }
}

int VDMOSmAsk(CKTcircuit*, GENmodel* model, int id, IFvalue* value) {
  VDMOSmodel* m = reinterpret_cast<VDMOSmodel*>(model);
  switch (id) {
    // Any type above -1, including a type never set and still 0, reads back as vdmosn.
    case M_TYPE: value->sValue = const_cast<char*>(m->type <= -1 ? "vdmosp" : "vdmosn"); return OK;
#define VDMOS_IP(...)
#define VDMOS_MP(kw, id, flags, desc, field) \
  case id: value->rValue = m->field - (id == M_TNOM ? CONSTCtoK : 0.0); return OK;
#define VDMOS_MR(...)
#define VDMOS_MX(...)
#include "vdmos.def"
#undef VDMOS_IP
#undef VDMOS_MP
#undef VDMOS_MR
#undef VDMOS_MX
    default: return E_BADPARM;
  }
}

int VDMOSask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(inst);
  double& r = value->rValue;
  // Under AC the ids 202, 203 and 228 are refused before anything else; the other state-based ids
  // then need the state vector, and E_ASKNOTREADY is returned when it is not yet allocated.
  const bool inAc = DEVinAc(ckt);
  if (inAc && (id == 202 || id == 203)) return refuseInAc(E_NOCURRENT);
  if (inAc && id == 228) return refuseInAc(E_NOPOWER);
  const bool fromStates = id == 202 || id == 203 || id == 204 || id == 205 || id == 206 || id == 207 || id == 209 ||
                          (id >= 224 && id <= 228);
  const double* s0 = nullptr;
  if (fromStates) {
    s0 = DEVaskStates(ckt, inst, "this operating-point value");
    if (!s0) return E_ASKNOTREADY;
  }
  // The gate charge currents enter 202 and the power only when the 0x8 bit of the active analysis
  // is set and the mode word lacks MODETRANOP.
  const bool dynamic = (ckt->CKTactiveAnalysis & 0x8) && !(ckt->CKTmodeWord & MODETRANOP);
  switch (id) {
    case 1: r = h->m; return OK;
    case 2: value->iValue = h->off; return OK;
    case 3: r = h->icVDS; return OK;
    case 4: r = h->icVGS; return OK;
    case 5:
      if (!DEVaskTemperatureReady(inst, h->temp, "the temperature")) return E_ASKNOTREADY;
      r = h->temp - CONSTCtoK;
      return OK;
    case 6: r = h->dtemp; return OK;
    case 8: value->iValue = h->thermal; return OK;
    case 201: r = h->cd; return OK;
    case 202: r = -h->cd - (dynamic ? s0[VDMOScqgs] + s0[VDMOScqgd] : 0.0); return OK;
    case 203:
      r = (ckt->CKTactiveAnalysis & 0x8) && (ckt->CKTmodeWord & MODETRANOP) ? 0.0 : s0[VDMOScqgs] + s0[VDMOScqgd];
      return OK;
    // The capacitances are reported as twice the stored slot, the same doubling the AC load
    // applies to capgs and capgd.
    case 204: r = s0[VDMOSvgs]; return OK;
    case 205: r = s0[VDMOSvds]; return OK;
    case 206: r = 2 * s0[VDMOScapgs]; return OK;
    case 207: r = 2 * s0[VDMOScapgd]; return OK;
    case 208: r = h->capd; return OK;
    case 209: r = s0[VDMOSidio]; return OK;
    case 210: value->iValue = VDMOSdNode(h); return OK;
    case 211: value->iValue = h->gNode; return OK;
    case 212: value->iValue = h->sNode; return OK;
    case 213: value->iValue = h->tempNode; return OK;
    case 214: value->iValue = h->tcaseNode; return OK;
    case 215: value->iValue = h->dNodePrime; return OK;
    case 216: value->iValue = h->sNodePrime; return OK;
    case 217: r = h->von; return OK;
    // Zero when the source was not split off or its conductance is zero, otherwise the reciprocal,
    // so a conductance of 20 S reads as 0.05 ohm.
    case 218: r = h->sNodePrime == h->sNode || h->sourceConductance == 0 ? 0.0 : 1 / h->sourceConductance; return OK;
    case 219: r = h->sourceConductance; return OK;
    case 220: r = h->dNodePrime == VDMOSdNode(h) || h->drainConductance == 0 ? 0.0 : 1 / h->drainConductance; return OK;
    case 221: r = h->drainConductance; return OK;
    case 222: r = h->gm; return OK;
    case 223: r = h->gds; return OK;
    case 224: r = s0[VDMOScqgs]; return OK;
    case 225: r = s0[VDMOScqgd]; return OK;
    case 226: r = s0[VDMOSqgs]; return OK;
    case 227: r = s0[VDMOSqgd]; return OK;
    // Sums magnitudes at the external nodes of the previous solution: with d at 10 V, s at 0, cd
    // 0.5 A and no diode current, the result is 5 W, plus the gate-branch terms when dynamic.
    case 228: {
      const double* v = ckt->CKTrhsOld;
      const int d = VDMOSdNode(h), g = h->gNode, s = h->sNode;
      double p = std::fabs((v[d] - v[s]) * h->cd);
      if (dynamic) p += std::fabs((v[g] - v[d]) * s0[VDMOScqgd]) + std::fabs((v[g] - v[s]) * s0[VDMOScqgs]);
      p += std::fabs((v[d] - v[s]) * s0[VDMOSidio]);
      r = p;
      return OK;
    }
    default: return E_BADPARM;
  }
}
