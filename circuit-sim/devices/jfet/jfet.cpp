// The JFET's device record, parameter tables and set and ask operations.
#include "jfet.h"

#include "devnode.h"
#include "jfetdefs.h"

namespace {

// isrc-style expansion of jfet.def, done twice. Each pass keeps one row kind and empties the other
// macro, so one list yields both the instance table and the model table.
IFparm instanceTable[] = {
#define JFET_INST DEV_PARM_ROW
#define JFET_MOD(...)
#include "jfet.def"
#undef JFET_INST
#undef JFET_MOD
};
IFparm modelTable[] = {
#define JFET_INST(...)
#define JFET_MOD DEV_PARM_ROW
#include "jfet.def"
#undef JFET_INST
#undef JFET_MOD
};

int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 3;
const char* const terminalNames[] = {"Drain", "Gate", "Source"};
int instanceSize = sizeof(JFETinstance);
int modelSize = sizeof(JFETmodel);

// I_ ids belong to instance set and ask. M_ ids are model ids handled outside the realParms table,
// and 301, 302 and 305 are only asked.
enum : int {
  I_AREA = 1, I_IC_VDS = 2, I_IC_VGS = 3, I_IC = 4, I_OFF = 5, I_TEMP = 6, I_DTEMP = 7, I_M = 8,
  M_TNOM = 114, M_NLEV = 124, M_NJF = 112, M_PJF = 113, M_GD = 301, M_GS = 302, M_TYPE = 305,
};

// The real model parameters by identifier.
struct RealParm {
  int id;
  double JFETmodel::*value;
  bool JFETmodel::*given;
};
#define RP(id, v) {id, &JFETmodel::v, &JFETmodel::v##Given}
// Ids 112, 113 and 124 are absent because JFETmParam handles them before the table lookup.
const RealParm realParms[] = {
    RP(101, vt0),   RP(102, beta),  RP(103, lambda),  RP(104, rd),   RP(105, rs),     RP(106, cgs),
    RP(107, cgd),   RP(108, pb),    RP(109, is),      RP(110, n),    RP(111, fc),     RP(114, tnom),
    RP(115, b),     RP(116, tcv),   RP(117, vtotc),   RP(118, bex),  RP(119, betatce), RP(120, xti),
    RP(121, eg),    RP(122, kf),    RP(123, af),      RP(125, gdsnoi),
};
#undef RP

// Linear search over the table; returns nullptr for an unknown id.
const RealParm* findReal(int id) {
  for (const RealParm& p : realParms)
    if (p.id == id) return &p;
  return nullptr;
}

// Pole-zero setup reuses JFETsetup.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "JFET";
  d.DEVpublic.description = "Junction Field effect transistor";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 1;
  d.DEVparam = JFETparam;
  d.DEVmodParam = JFETmParam;
  d.DEVload = JFETload;
  d.DEVsetup = JFETsetup;
  d.DEVunsetup = JFETunsetup;
  d.DEVpzSetup = JFETsetup;
  d.DEVtemperature = JFETtemperature;
  d.DEVtrunc = JFETtrunc;
  d.DEVacLoad = JFETacLoad;
  d.DEVsetic = JFETsetic;
  d.DEVask = JFETask;
  d.DEVmodAsk = JFETmAsk;
  d.DEVpzLoad = JFETpzLoad;
  d.DEVdisto = JFETdisto;
  d.DEVnoise = JFETnoise;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = JFETbindCSC;
  d.DEVbindCSCComplex = JFETbindCSCComplex;
  d.DEVbindCSCComplexToReal = JFETbindCSCComplexToReal;
  return d;
}();

}  // namespace

SPICEdev* get_jfet_info() { return &record; }
int JFETregister() { return DEVregisterBuiltin("JFET", get_jfet_info); }

// Temperatures are given in Celsius and stored in Kelvin. The IC vector takes one or two values:
// the second goes to VGS, then falls through so the first goes to VDS. For example, [1.5, −0.3]
// gives icVDS 1.5 and icVGS −0.3. Any other count is E_BADPARM.
int JFETparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  JFETinstance* h = reinterpret_cast<JFETinstance*>(inst);
  const double v = value->rValue;
  switch (id) {
    case I_AREA: h->area = v, h->areaGiven = true; return OK;
    case I_M: h->m = v, h->mGiven = true; return OK;
    case I_IC_VDS: h->icVDS = v, h->icVDSGiven = true; return OK;
    case I_IC_VGS: h->icVGS = v, h->icVGSGiven = true; return OK;
    case I_TEMP: h->temp = v + CONSTCtoK, h->tempGiven = true; return OK;
    case I_DTEMP: h->dtemp = v, h->dtempGiven = true; return OK;
    case I_OFF: h->off = value->iValue != 0; return OK;
    case I_IC:
      switch (value->v.numValue) {
        case 2: h->icVGS = value->v.vec.rVec[1], h->icVGSGiven = true; [[fallthrough]];
        case 1: h->icVDS = value->v.vec.rVec[0], h->icVDSGiven = true; return OK;
        default: return E_BADPARM;
      }
    default: return E_BADPARM;
  }
}

int JFETmParam(int id, IFvalue* value, GENmodel* model) {
  JFETmodel* m = reinterpret_cast<JFETmodel*>(model);
  switch (id) {
    // The njf and pjf flags change type only when nonzero; a zero leaves it as it was.
    case M_NJF: if (value->iValue) m->type = 1; return OK;
    case M_PJF: if (value->iValue) m->type = -1; return OK;
    case M_NLEV: m->nlev = value->iValue, m->nlevGiven = true; return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  // Only tnom is shifted from Celsius to Kelvin, so 27 is stored as 27 + CONSTCtoK.
  m->*(p->value) = value->rValue + (id == M_TNOM ? CONSTCtoK : 0.0);
  m->*(p->given) = true;
  return OK;
}

// Mirrors JFETmParam: tnom is returned in Celsius, and type becomes "njf" for 1 and "pjf"
// otherwise. Other real ids are read through the shared table.
int JFETmAsk(CKTcircuit*, GENmodel* model, int id, IFvalue* value) {
  JFETmodel* m = reinterpret_cast<JFETmodel*>(model);
  switch (id) {
    case M_TNOM: value->rValue = m->tnom - CONSTCtoK; return OK;
    case M_NLEV: value->iValue = m->nlev; return OK;
    case M_GD: value->rValue = m->drainConductance; return OK;
    case M_GS: value->rValue = m->sourceConductance; return OK;
    case M_TYPE: value->sValue = const_cast<char*>(m->type == 1 ? "njf" : "pjf"); return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  value->rValue = m->*(p->value);
  return OK;
}

// Ids 306 to 320 read the state block and fail with E_ASKNOTREADY before it exists. Currents,
// conductances and charges are scaled by m; the voltages 306 and 307 are not. Id 319 is the source
// current −(cd + cg)·m. For power 320, cd = 1e-3, cg = 0, Vd = 5, Vs = 0 and m = 2 give (5e-3 −
// 0)·2 = 0.01.
int JFETask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  JFETinstance* h = reinterpret_cast<JFETinstance*>(inst);
  double& r = value->rValue;
  // Operating-point values live in the state block, which exists only after set-up.
  const bool fromStates = id >= 306 && id <= 320;
  // In AC analysis the current and power are refused before any state lookup.
  if (DEVinAc(ckt)) {
    if (id == 319) return DEVaskRefused("Current and power not available for ac analysis", "JFETask", E_NOCURRENT);
    if (id == 320) return DEVaskRefused("Current and power not available for ac analysis", "JFETask", E_NOPOWER);
  }
  const double* s0 = nullptr;
  if (fromStates) {
    s0 = DEVaskStates(ckt, inst, "this operating-point value");
    if (!s0) return E_ASKNOTREADY;
  }
  switch (id) {
    // Reports the effective area, which includes the multiplier.
    case I_AREA: r = h->area * h->m; return OK;
    case I_M: r = h->m; return OK;
    case I_IC_VDS: r = h->icVDS; return OK;
    case I_IC_VGS: r = h->icVGS; return OK;
    case I_DTEMP: r = h->dtemp; return OK;
    case I_TEMP:
      if (!DEVaskTemperatureReady(inst, h->temp, "the temperature")) return E_ASKNOTREADY;
      r = h->temp - CONSTCtoK;
      return OK;
    case I_OFF: value->iValue = h->off; return OK;
    case 301: value->iValue = JFETdrainNode(h); return OK;
    case 302: value->iValue = h->gateNode; return OK;
    case 303: value->iValue = h->sourceNode; return OK;
    case 304: value->iValue = h->drainPrime; return OK;
    case 305: value->iValue = h->sourcePrime; return OK;
    case 306: r = s0[JFETvgs]; return OK;
    case 307: r = s0[JFETvgd]; return OK;
    case 308: r = s0[JFETcg] * h->m; return OK;
    case 309: r = s0[JFETcd] * h->m; return OK;
    case 310: r = s0[JFETcgd] * h->m; return OK;
    case 311: r = s0[JFETgm] * h->m; return OK;
    case 312: r = s0[JFETgds] * h->m; return OK;
    case 313: r = s0[JFETggs] * h->m; return OK;
    case 314: r = s0[JFETggd] * h->m; return OK;
    case 315: r = s0[JFETqgs] * h->m; return OK;
    case 316: r = s0[JFETcqgs] * h->m; return OK;
    case 317: r = s0[JFETqgd] * h->m; return OK;
    case 318: r = s0[JFETcqgd] * h->m; return OK;
    case 319: r = -(s0[JFETcd] + s0[JFETcg]) * h->m; return OK;
    case 320: {
      const double* v = ckt->CKTrhsOld;
      r = (s0[JFETcd] * v[JFETdrainNode(h)] + s0[JFETcg] * v[h->gateNode] -
           (s0[JFETcd] + s0[JFETcg]) * v[h->sourceNode]) *
          h->m;
      return OK;
    }
    default: return E_BADPARM;
  }
}
