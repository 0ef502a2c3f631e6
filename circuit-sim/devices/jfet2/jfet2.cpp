// The JFET2 device record, parameter tables and set and ask operations.
#include "jfet2.h"

#include "devnode.h"
#include "jfet2defs.h"

namespace {

// Built by expanding jfet2.def with only the JFET2_INST rows turned into DEV_PARM_ROW entries; the
// model macros expand to nothing, so the table lists instance parameters alone, in the order the
// .def gives them.
IFparm instanceTable[] = {
#define JFET2_INST DEV_PARM_ROW
#define JFET2_MP(...)
#define JFET2_MR(...)
#define JFET2_MX(...)
#include "jfet2.def"
#undef JFET2_INST
#undef JFET2_MP
#undef JFET2_MR
#undef JFET2_MX
};
// The same .def expanded the other way: JFET2_MP and JFET2_MR rows become real-valued "inout" rows
// (MR rows carry no description), JFET2_MX rows pass their arguments straight to DEV_PARM_ROW, and
// instance rows are dropped.
IFparm modelTable[] = {
#define JFET2_INST(...)
#define JFET2_MP(kw, id, flags, desc, field) DEV_PARM_ROW(kw, id, "inout", "real", flags, desc)
#define JFET2_MR(kw, id, flags, field) DEV_PARM_ROW(kw, id, "inout", "real", flags, nullptr)
#define JFET2_MX DEV_PARM_ROW
#include "jfet2.def"
#undef JFET2_INST
#undef JFET2_MP
#undef JFET2_MR
#undef JFET2_MX
};

// Counts come from sizeof, so they follow the .def without upkeep; the device record stores
// pointers to these namespace-scope ints rather than copies.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
// Serves as both the terminal count and the name count; the names run drain, gate, source, and the
// drain is the node kept in gen.GENnode[0].
int terminalCount = 3;
const char* const terminalNames[] = {"Drain", "Gate", "Source"};
int instanceSize = sizeof(JFET2instance);
int modelSize = sizeof(JFET2model);

// Ids that the switches below test by name: I_ ids are instance parameters, M_ ids model
// parameters; M_TNOM also selects the Celsius-to-Kelvin offset, and JFET2ask tests further ids as
// bare numbers.
enum : int {
  I_AREA = 1, I_IC_VDS = 2, I_IC_VGS = 3, I_IC = 4, I_OFF = 5, I_TEMP = 6, I_DTEMP = 7, I_M = 8,
  M_NJF = 102, M_PJF = 103, M_TNOM = 104, M_GD = 301, M_GS = 302, M_TYPE = 305,
};

// Filled once at static initialisation by an immediately invoked lambda; value-initialising it
// leaves every hook not assigned here null, and pole-zero setup reuses JFET2setup.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "JFET2";
  d.DEVpublic.description = "Short channel field effect transistor";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 1;
  d.DEVparam = JFET2param;
  d.DEVmodParam = JFET2mParam;
  d.DEVload = JFET2load;
  d.DEVsetup = JFET2setup;
  d.DEVunsetup = JFET2unsetup;
  d.DEVpzSetup = JFET2setup;
  d.DEVtemperature = JFET2temperature;
  d.DEVtrunc = JFET2trunc;
  d.DEVacLoad = JFET2acLoad;
  d.DEVsetic = JFET2setic;
  d.DEVask = JFET2ask;
  d.DEVmodAsk = JFET2mAsk;
  d.DEVnoise = JFET2noise;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = JFET2bindCSC;
  d.DEVbindCSCComplex = JFET2bindCSCComplex;
  d.DEVbindCSCComplexToReal = JFET2bindCSCComplexToReal;
  return d;
}();

}  // namespace

// Registration hands over the getter, which returns the address of the single static record.
SPICEdev* get_jfet2_info() { return &record; }
int JFET2register() { return DEVregisterBuiltin("JFET2", get_jfet2_info); }

// rValue is read once up front; the off and IC cases read other members of the value instead. Each
// other case stores its value and sets the matching Given flag; temperature is stored in Kelvin,
// which JFET2ask undoes.
int JFET2param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  JFET2instance* h = reinterpret_cast<JFET2instance*>(inst);
  const double v = value->rValue;
  switch (id) {
    case I_AREA: h->area = v, h->areaGiven = true; return OK;
    case I_M: h->m = v, h->mGiven = true; return OK;
    case I_IC_VDS: h->icVDS = v, h->icVDSGiven = true; return OK;
    case I_IC_VGS: h->icVGS = v, h->icVGSGiven = true; return OK;
    case I_TEMP: h->temp = v + CONSTCtoK, h->tempGiven = true; return OK;
    case I_DTEMP: h->dtemp = v, h->dtempGiven = true; return OK;
    case I_OFF: h->off = value->iValue != 0; return OK;
    // A two-element IC sets VGS from element 1 and falls through to set VDS from element 0; one
    // element sets VDS only; any other length is rejected. Example: ic=5,-1 gives icVDS=5 and
    // icVGS=-1.
    case I_IC:
      switch (value->v.numValue) {
        case 2: h->icVGS = value->v.vec.rVec[1], h->icVGSGiven = true; [[fallthrough]];
        case 1: h->icVDS = value->v.vec.rVec[0], h->icVDSGiven = true; return OK;
        default: return E_BADPARM;
      }
    default: return E_BADPARM;
  }
}

// The channel-type flags change type only when nonzero, so a zero flag keeps the earlier type;
// each JFET2_MP row becomes a case that stores rValue, adding CONSTCtoK for TNOM, and sets its
// Given flag, while MR and MX rows get no case and fall to E_BADPARM.
int JFET2mParam(int id, IFvalue* value, GENmodel* model) {
  JFET2model* m = reinterpret_cast<JFET2model*>(model);
  switch (id) {
    case M_NJF: if (value->iValue) m->type = 1; return OK;
    case M_PJF: if (value->iValue) m->type = -1; return OK;
#define JFET2_INST(...)
#define JFET2_MP(kw, id, flags, desc, field) \
  case id: m->field = value->rValue + (id == M_TNOM ? CONSTCtoK : 0.0), m->field##Given = true; return OK;
#define JFET2_MR(...)
#define JFET2_MX(...)
#include "jfet2.def"
#undef JFET2_INST
#undef JFET2_MP
#undef JFET2_MR
#undef JFET2_MX
    default: return E_BADPARM;
  }
}

// Reports the two per-area parasitic conductances, the channel type as a fixed string, and every
// JFET2_MP field with TNOM converted back to Celsius; MR and MX rows are not askable here.
int JFET2mAsk(CKTcircuit*, GENmodel* model, int id, IFvalue* value) {
  JFET2model* m = reinterpret_cast<JFET2model*>(model);
  switch (id) {
    case M_GD: value->rValue = m->drainConductance; return OK;
    case M_GS: value->rValue = m->sourceConductance; return OK;
    case M_TYPE: value->sValue = const_cast<char*>(m->type == 1 ? "njf" : "pjf"); return OK;
#define JFET2_INST(...)
#define JFET2_MP(kw, id, flags, desc, field) \
  case id: value->rValue = m->field - (id == M_TNOM ? CONSTCtoK : 0.0); return OK;
#define JFET2_MR(...)
#define JFET2_MX(...)
#include "jfet2.def"
#undef JFET2_INST
#undef JFET2_MP
#undef JFET2_MR
#undef JFET2_MX
    default: return E_BADPARM;
  }
}

// Current and power queries are refused during AC analysis before any state lookup, with a
// distinct error code for each.
int JFET2ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  JFET2instance* h = reinterpret_cast<JFET2instance*>(inst);
  double& r = value->rValue;
  if (DEVinAc(ckt)) {
    if (id == 319) return DEVaskRefused("Current and power not available for ac analysis", "JFET2ask", E_NOCURRENT);
    if (id == 320) return DEVaskRefused("Current and power not available for ac analysis", "JFET2ask", E_NOPOWER);
  }
  const double* s0 = nullptr;
  // Ids 306 to 322 read the operating-point state vector; DEVaskStates returns null when no state
  // is available yet, and the query then reports not-ready instead of reading through the pointer.
  if (id >= 306 && id <= 322) {
    s0 = DEVaskStates(ckt, inst, "this operating-point value");
    if (!s0) return E_ASKNOTREADY;
  }
  switch (id) {
    // Area is reported already scaled by the multiplier: area 2 with m 3 reports 6.
    case I_AREA: r = h->area * h->m; return OK;
    case I_M: r = h->m; return OK;
    case I_IC_VDS: r = h->icVDS; return OK;
    case I_IC_VGS: r = h->icVGS; return OK;
    case I_DTEMP: r = h->dtemp; return OK;
    case I_TEMP:
      // Temperature is answered only once DEVaskTemperatureReady accepts h->temp, and is returned
      // in Celsius since JFET2param stored it in Kelvin.
      if (!DEVaskTemperatureReady(inst, h->temp, "the temperature")) return E_ASKNOTREADY;
      r = h->temp - CONSTCtoK;
      return OK;
    case I_OFF: value->iValue = h->off; return OK;
    // Node numbers; the drain comes from gen.GENnode[0], because the instance has no separate
    // field for it.
    case 301: value->iValue = JFET2drainNode(h); return OK;
    case 302: value->iValue = h->gateNode; return OK;
    case 303: value->iValue = h->sourceNode; return OK;
    case 304: value->iValue = h->drainPrime; return OK;
    case 305: value->iValue = h->sourcePrime; return OK;
    // Junction voltages are returned as stored, while currents, conductances and charges below are
    // multiplied by m to cover all parallel copies.
    case 306: r = s0[JFET2vgs]; return OK;
    case 307: r = s0[JFET2vgd]; return OK;
    case 308: r = s0[JFET2cg] * h->m; return OK;
    case 309: r = s0[JFET2cd] * h->m; return OK;
    case 310: r = s0[JFET2cgd] * h->m; return OK;
    case 311: r = s0[JFET2gm] * h->m; return OK;
    case 312: r = s0[JFET2gds] * h->m; return OK;
    case 313: r = s0[JFET2ggs] * h->m; return OK;
    case 314: r = s0[JFET2ggd] * h->m; return OK;
    case 315: r = s0[JFET2qgs] * h->m; return OK;
    case 316: r = s0[JFET2cqgs] * h->m; return OK;
    case 317: r = s0[JFET2qgd] * h->m; return OK;
    case 318: r = s0[JFET2cqgd] * h->m; return OK;
    // The source current is minus the sum of drain and gate currents: cd 1 mA, cg 0.1 mA, m 2
    // gives -2.2 mA.
    case 319: r = -(s0[JFET2cd] + s0[JFET2cg]) * h->m; return OK;
    case 320: {
      // Power is each terminal current times its node voltage from the last solution, with the
      // source carrying -(cd+cg), all scaled by m.
      const double* v = ckt->CKTrhsOld;
      r = (s0[JFET2cd] * v[JFET2drainNode(h)] + s0[JFET2cg] * v[h->gateNode] -
           (s0[JFET2cd] + s0[JFET2cg]) * v[h->sourceNode]) *
          h->m;
      return OK;
    }
    case 321: r = s0[JFET2vtrap]; return OK;
    case 322: r = s0[JFET2pave]; return OK;
    default: return E_BADPARM;
  }
}
