// The HFET1 device record, parameter tables and set and ask operations.
#include "hfet1.h"

#include "devnode.h"
#include "hfet1defs.h"

namespace {

// The row list is included with only its HFET1_INST rows expanded through DEV_PARM_ROW. Model and
// real rows expand to nothing.
IFparm instanceTable[] = {
#define HFET1_INST DEV_PARM_ROW
#define HFET1_MOD(...)
#define HFET1_REAL(...)
#include "hfet1.def"
#undef HFET1_INST
#undef HFET1_MOD
#undef HFET1_REAL
};
// HFET1_MOD rows pass through unchanged. Each HFET1_REAL row becomes a row with the fixed "inout",
// "real" and "-" fields and its own keyword, id and description.
IFparm modelTable[] = {
#define HFET1_INST(...)
#define HFET1_MOD DEV_PARM_ROW
#define HFET1_REAL(kw, id, field, dn, dp, desc) DEV_PARM_ROW(kw, id, "inout", "real", "-", desc)
#include "hfet1.def"
#undef HFET1_INST
#undef HFET1_MOD
#undef HFET1_REAL
};

// The counts are taken from the array sizes, so rows added to hfet1.def change them with no edit
// here.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
// Three external terminals, in the order of terminalNames: drain, gate, source.
int terminalCount = 3;
const char* const terminalNames[] = {"Drain", "Gate", "Source"};
int instanceSize = sizeof(HFET1instance);
int modelSize = sizeof(HFET1model);

// A parameter id paired with member pointers to a model field and its Given flag. This lets set
// and ask share one lookup instead of a case per real parameter.
struct RealParm {
  int id;
  double HFET1model::*value;
  bool HFET1model::*given;
};
// Built from the same HFET1_REAL rows that declare these fields in HFET1model. Each row's id
// therefore reaches exactly its own field and flag.
const RealParm realParms[] = {
#define HFET1_INST(...)
#define HFET1_MOD(...)
#define HFET1_REAL(kw, id, field, dn, dp, desc) {id, &HFET1model::field, &HFET1model::field##Given},
#include "hfet1.def"
#undef HFET1_INST
#undef HFET1_MOD
#undef HFET1_REAL
};

// A linear search in which the first matching row wins. It returns nullptr when no row matches,
// and both callers turn that into E_BADPARM.
const RealParm* findReal(int id) {
  for (const RealParm& p : realParms)
    if (p.id == id) return &p;
  return nullptr;
}

// Filled once during static initialisation by a lambda that is called immediately. Every member
// not assigned here stays zero or null from d{}.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "HFET1";
  d.DEVpublic.description = "HFET1 Model";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 1;
  d.DEVparam = HFET1param;
  d.DEVmodParam = HFET1mParam;
  d.DEVload = HFET1load;
  d.DEVsetup = HFET1setup;
  d.DEVunsetup = HFET1unsetup;
  // Pole-zero setup reuses the ordinary setup routine.
  d.DEVpzSetup = HFET1setup;
  d.DEVtemperature = HFET1temperature;
  d.DEVtrunc = HFET1trunc;
  d.DEVacLoad = HFET1acLoad;
  d.DEVsetic = HFET1setic;
  d.DEVask = HFET1ask;
  d.DEVmodAsk = HFET1mAsk;
  d.DEVpzLoad = HFET1pzLoad;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = HFET1bindCSC;
  d.DEVbindCSCComplex = HFET1bindCSCComplex;
  d.DEVbindCSCComplexToReal = HFET1bindCSCComplexToReal;
  return d;
}();

}  // namespace

// Hands out the address of the one static record. Registration files it under the name HFET1.
SPICEdev* get_hfet1_info() { return &record; }
int HFET1register() { return DEVregisterBuiltin("HFET1", get_hfet1_info); }

// Each case stores the value and sets its Given flag. Ids not listed return E_BADPARM.
int HFET1param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  HFET1instance* h = reinterpret_cast<HFET1instance*>(inst);
  const double v = value->rValue;
  switch (id) {
    case 1: h->l = v, h->lGiven = true; return OK;
    case 2: h->w = v, h->wGiven = true; return OK;
    case 9: h->m = v, h->mGiven = true; return OK;
    case 3: h->icVDS = v, h->icVDSGiven = true; return OK;
    case 4: h->icVGS = v, h->icVGSGiven = true; return OK;
    // The temperature is given in Celsius and stored in kelvin. HFET1ask subtracts CONSTCtoK
    // again.
    case 5: h->temp = v + CONSTCtoK, h->tempGiven = true; return OK;
    case 6: h->dtemp = v, h->dtempGiven = true; return OK;
    // The off flag is read from iValue rather than rValue and has no Given flag.
    case 7: h->off = value->iValue != 0; return OK;
    default: return E_BADPARM;
  }
}

// Ids 165 and 166 set the polarity only when the flag is nonzero, so a zero flag leaves the
// earlier type in place. Because the switch runs before the table lookup, ids 161, 142 and 144
// never reach the table.
int HFET1mParam(int id, IFvalue* value, GENmodel* model) {
  HFET1model* m = reinterpret_cast<HFET1model*>(model);
  switch (id) {
    case 165:
      if (value->iValue) m->type = 1;
      return OK;
    case 166:
      if (value->iValue) m->type = -1;
      return OK;
    case 161: m->gatemod = value->iValue, m->gatemodGiven = true; return OK;
    // tf is stored in kelvin and phib is stored multiplied by CHARGE. HFET1mAsk returns both as
    // stored, converted.
    case 142: m->tf = value->rValue + CONSTCtoK, m->tfGiven = true; return OK;
    case 144: m->phib = value->rValue * CHARGE, m->phibGiven = true; return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  m->*(p->value) = value->rValue;
  m->*(p->given) = true;
  return OK;
}

int HFET1mAsk(CKTcircuit*, GENmodel* model, int id, IFvalue* value) {
  HFET1model* m = reinterpret_cast<HFET1model*>(model);
  switch (id) {
    case 161: value->iValue = m->gatemod; return OK;
    // The polarity is reported as a name chosen from the sign of type.
    case 305: value->sValue = const_cast<char*>(m->type == 1 ? "nhfet" : "phfet"); return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  value->rValue = m->*(p->value);
  return OK;
}

// During ac analysis, terminal current (219) and power (220) are refused. Ids 206 to 220 read the
// state vector and return E_ASKNOTREADY when it is not available. Other ids never touch s0.
int HFET1ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  HFET1instance* h = reinterpret_cast<HFET1instance*>(inst);
  double& r = value->rValue;
  if (DEVinAc(ckt)) {
    if (id == 219) return DEVaskRefused("Current and power not available in ac analysis", "HFETAask", E_NOCURRENT);
    if (id == 220) return DEVaskRefused("Current and power not available in ac analysis", "HFETAask", E_NOPOWER);
  }
  const double* s0 = nullptr;
  if (id >= 206 && id <= 220) {
    s0 = DEVaskStates(ckt, inst, "this operating-point value");
    if (!s0) return E_ASKNOTREADY;
  }
  // Ids 208 to 218 map in order onto these eleven slots, and each is scaled by m. For example, 211
  // gives scaledSlot[3], which is HFET1gm times m.
  static const int scaledSlot[] = {HFET1cg,  HFET1cd,  HFET1cgd,  HFET1gm,  HFET1gds,  HFET1ggs,
                                   HFET1ggd, HFET1qgs, HFET1cqgs, HFET1qgd, HFET1cqgd};
  if (id >= 208 && id <= 218) {
    r = s0[scaledSlot[id - 208]] * h->m;
    return OK;
  }
  switch (id) {
    case 1: r = h->l; return OK;
    // The width is reported times the multiplier m, while the length is not.
    case 2: r = h->w * h->m; return OK;
    case 9: r = h->m; return OK;
    case 3: r = h->icVDS; return OK;
    case 4: r = h->icVGS; return OK;
    case 5: r = h->temp - CONSTCtoK; return OK;
    case 6: r = h->dtemp; return OK;
    case 7: value->iValue = h->off; return OK;
    case 201: value->iValue = HFET1drainNode(h); return OK;
    case 202: value->iValue = HFET1gateNode(h); return OK;
    case 203: value->iValue = HFET1sourceNode(h); return OK;
    case 204: value->iValue = h->drainPrime; return OK;
    case 205: value->iValue = h->sourcePrime; return OK;
    case 206: r = s0[HFET1vgs]; return OK;
    case 207: r = s0[HFET1vgd]; return OK;
    // The source current is taken as minus the sum of the drain and gate currents, scaled by m.
    case 219: r = -(s0[HFET1cd] + s0[HFET1cg]) * h->m; return OK;
    // Power is the sum of each terminal current times its node voltage, using the same source
    // current as id 219, all scaled by m.
    case 220: {
      const double* v = ckt->CKTrhsOld;
      r = (s0[HFET1cd] * v[HFET1drainNode(h)] + s0[HFET1cg] * v[HFET1gateNode(h)] -
           (s0[HFET1cd] + s0[HFET1cg]) * v[HFET1sourceNode(h)]) *
          h->m;
      return OK;
    }
    default: return E_BADPARM;
  }
}
