// The HFET2 device record, parameter tables and set and ask operations.
#include "hfet2.h"

#include "devnode.h"
#include "hfet2defs.h"

namespace {

// Built only from the instance rows of hfet2.def.
IFparm instanceTable[] = {
#define HFET2_INST DEV_PARM_ROW
#define HFET2_MOD(...)
#define HFET2_REAL(...)
#include "hfet2.def"
#undef HFET2_INST
#undef HFET2_MOD
#undef HFET2_REAL
};
// Model rows go in as written; each real row becomes an inout real parameter with unit "-".
IFparm modelTable[] = {
#define HFET2_INST(...)
#define HFET2_MOD DEV_PARM_ROW
#define HFET2_REAL(kw, id, field, dn, dp, desc) DEV_PARM_ROW(kw, id, "inout", "real", "-", desc)
#include "hfet2.def"
#undef HFET2_INST
#undef HFET2_MOD
#undef HFET2_REAL
};

// The counts come from the table sizes, so they follow hfet2.def without further edits.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 3;
const char* const terminalNames[] = {"Drain", "Gate", "Source"};
int instanceSize = sizeof(HFET2instance);
int modelSize = sizeof(HFET2model);

// Ties a parameter id to the member holding its value and its Given flag, so set and ask handle
// every real model parameter through one lookup.
struct RealParm {
  int id;
  double HFET2model::*value;
  bool HFET2model::*given;
};
const RealParm realParms[] = {
#define HFET2_INST(...)
#define HFET2_MOD(...)
#define HFET2_REAL(kw, id, field, dn, dp, desc) {id, &HFET2model::field, &HFET2model::field##Given},
#include "hfet2.def"
#undef HFET2_INST
#undef HFET2_MOD
#undef HFET2_REAL
};

// Linear search. The first row with the id wins, and an id with no real row gives nullptr.
const RealParm* findReal(int id) {
  for (const RealParm& p : realParms)
    if (p.id == id) return &p;
  return nullptr;
}

// Built once at static initialization. The value-initialized record leaves every hook not set here
// null, and pole-zero set-up reuses HFET2setup.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "HFET2";
  d.DEVpublic.description = "HFET2 Model";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 1;
  d.DEVparam = HFET2param;
  d.DEVmodParam = HFET2mParam;
  d.DEVload = HFET2load;
  d.DEVsetup = HFET2setup;
  d.DEVunsetup = HFET2unsetup;
  d.DEVpzSetup = HFET2setup;
  d.DEVtemperature = HFET2temperature;
  d.DEVtrunc = HFET2trunc;
  d.DEVacLoad = HFET2acLoad;
  d.DEVsetic = HFET2setic;
  d.DEVask = HFET2ask;
  d.DEVmodAsk = HFET2mAsk;
  d.DEVpzLoad = HFET2pzLoad;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = HFET2bindCSC;
  d.DEVbindCSCComplex = HFET2bindCSCComplex;
  d.DEVbindCSCComplexToReal = HFET2bindCSCComplexToReal;
  return d;
}();

}  // namespace

SPICEdev* get_hfet2_info() { return &record; }
int HFET2register() { return DEVregisterBuiltin("HFET2", get_hfet2_info); }

// Temperatures are stored in kelvin: temp = 27 is kept as 27 + CONSTCtoK, and ask subtracts it
// again. off is read from iValue and has no Given flag. Unknown ids return E_BADPARM.
int HFET2param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  HFET2instance* h = reinterpret_cast<HFET2instance*>(inst);
  const double v = value->rValue;
  switch (id) {
    case 1: h->l = v, h->lGiven = true; return OK;
    case 2: h->w = v, h->wGiven = true; return OK;
    case 9: h->m = v, h->mGiven = true; return OK;
    case 3: h->icVDS = v, h->icVDSGiven = true; return OK;
    case 4: h->icVGS = v, h->icVGSGiven = true; return OK;
    case 5: h->temp = v + CONSTCtoK, h->tempGiven = true; return OK;
    case 6: h->dtemp = v, h->dtempGiven = true; return OK;
    case 7: h->off = value->iValue != 0; return OK;
    default: return E_BADPARM;
  }
}

// Ids 165 and 166 set n- or p-channel only for a nonzero flag; a zero flag leaves type as it was.
// Every other id goes through the real-parameter lookup and also marks its Given flag.
int HFET2mParam(int id, IFvalue* value, GENmodel* model) {
  HFET2model* m = reinterpret_cast<HFET2model*>(model);
  switch (id) {
    case 165:
      if (value->iValue) m->type = 1;
      return OK;
    case 166:
      if (value->iValue) m->type = -1;
      return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  m->*(p->value) = value->rValue;
  m->*(p->given) = true;
  return OK;
}

int HFET2mAsk(CKTcircuit*, GENmodel* model, int id, IFvalue* value) {
  HFET2model* m = reinterpret_cast<HFET2model*>(model);
  switch (id) {
    // Any type other than 1 reports "phfet".
    case 305: value->sValue = const_cast<char*>(m->type == 1 ? "nhfet" : "phfet"); return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  value->rValue = m->*(p->value);
  return OK;
}

// In ac analysis, ids 219 and 220 are refused. Ids 206 to 220 read state 0 and return
// E_ASKNOTREADY until states exist.
int HFET2ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  HFET2instance* h = reinterpret_cast<HFET2instance*>(inst);
  double& r = value->rValue;
  if (DEVinAc(ckt)) {
    if (id == 219) return DEVaskRefused("Current and power not available in ac analysis", "HFET2ask", E_NOCURRENT);
    if (id == 220) return DEVaskRefused("Current and power not available in ac analysis", "HFET2ask", E_NOPOWER);
  }
  const double* s0 = nullptr;
  if (id >= 206 && id <= 220) {
    s0 = DEVaskStates(ckt, inst, "this operating-point value");
    if (!s0) return E_ASKNOTREADY;
  }
  // Ids 208 to 218 map in order onto slots HFET2cg to HFET2cqgd: 208 reads cg, 212 reads gds, 218
  // reads cqgd, each scaled by the multiplier.
  if (id >= 208 && id <= 218) {
    r = s0[HFET2cg + (id - 208)] * h->m;
    return OK;
  }
  switch (id) {
    case 1: r = h->l; return OK;
    // The reported width includes the multiplier.
    case 2: r = h->w * h->m; return OK;
    case 9: r = h->m; return OK;
    case 3: r = h->icVDS; return OK;
    case 4: r = h->icVGS; return OK;
    case 5: r = h->temp - CONSTCtoK; return OK;
    case 6: r = h->dtemp; return OK;
    case 7: value->iValue = h->off; return OK;
    case 201: value->iValue = HFET2drainNode(h); return OK;
    case 202: value->iValue = HFET2gateNode(h); return OK;
    case 203: value->iValue = HFET2sourceNode(h); return OK;
    case 204: value->iValue = h->drainPrime; return OK;
    case 205: value->iValue = h->sourcePrime; return OK;
    case 206: r = s0[HFET2vgs]; return OK;
    case 207: r = s0[HFET2vgd]; return OK;
    // The source current is minus the sum of drain and gate currents, so the three terminal
    // currents sum to zero.
    case 219: r = -(s0[HFET2cd] + s0[HFET2cg]) * h->m; return OK;
    // Power is each terminal current times its node voltage from the previous solution, with the
    // source current -(cd + cg), summed and scaled by m.
    case 220: {
      const double* v = ckt->CKTrhsOld;
      r = (s0[HFET2cd] * v[HFET2drainNode(h)] + s0[HFET2cg] * v[HFET2gateNode(h)] -
           (s0[HFET2cd] + s0[HFET2cg]) * v[HFET2sourceNode(h)]) *
          h->m;
      return OK;
    }
    default: return E_BADPARM;
  }
}
