// The diode's device record, parameter tables and set and ask operations.
#include "dio.h"

#include <algorithm>

#include "devsens.h"
#include "devnode.h"
#include "diodefs.h"

namespace {

// Only the instance rows of dio.def expand here; the model-row macro expands to nothing.
IFparm instanceTable[] = {
#define DIO_INST DEV_PARM_ROW
#define DIO_MOD(...)
#include "dio.def"
#undef DIO_INST
#undef DIO_MOD
};
// Only the model rows expand here, so each dio.def row lands in exactly one of the two tables.
IFparm modelTable[] = {
#define DIO_INST(...)
#define DIO_MOD DEV_PARM_ROW
#include "dio.def"
#undef DIO_INST
#undef DIO_MOD
};

int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
// Three terminals, and numNames in the record points at the same count.
int terminalCount = 3;
const char* const terminalNames[] = {"D+", "D-", "Tj"};
int instanceSize = sizeof(DIOinstance);
int modelSize = sizeof(DIOmodel);

// Identifiers handled by name in the switches below. Instance identifiers 12 to 17 go to
// DEVsenAsk, and real model identifiers not named here are found through realParms.
enum : int {
  I_AREA = 1, I_IC = 2, I_OFF = 3, I_CURRENT = 4, I_VOLTAGE = 5, I_CHARGE = 6, I_CAPCUR = 7, I_CONDUCT = 8,
  I_AREA_SENS = 9, I_POWER = 10, I_TEMP = 11, I_CAP = 18, I_PJ = 19, I_W = 20, I_L = 21, I_M = 22, I_DTEMP = 23,
  I_THERMAL = 24, I_LM = 25, I_LP = 26, I_WM = 27, I_WP = 28,
  M_LEVEL = 100, M_IS = 101, M_TNOM = 117, M_XOM = 162, M_XOI = 163, M_COND = 116, M_D = 115, M_TLEV = 133,
  M_TLEVC = 134,
};

// The real model parameters by identifier.
struct RealParm {
  // The model parameter identifier matched by findReal.
  int id;
  // Pointer to the DIOmodel field that holds the value, applied with ->* in DIOmodParam and
  // DIOmodAsk.
  double DIOmodel::*value;
  // Pointer to the field's Given flag, set whenever the value is written.
  bool DIOmodel::*given;
};
// Token pasting pairs each field with its Given flag, so every listed field needs a member of the
// same name with the Given suffix.
#define RP(id, v) {id, &DIOmodel::v, &DIOmodel::v##Given}
// This table is scanned linearly by findReal. M_COND (116) is absent, so cond can be asked through
// the switch but never set.
const RealParm realParms[] = {
    RP(101, is),    RP(120, jsw),   RP(117, tnom),   RP(102, rs),     RP(131, trs),    RP(132, trs2),
    RP(103, n),     RP(143, ns),    RP(104, tt),     RP(127, ttt1),   RP(128, ttt2),   RP(105, cjo),
    RP(106, vj),    RP(107, mj),    RP(129, tm1),    RP(130, tm2),    RP(121, cjp),    RP(122, php),
    RP(123, mjsw),  RP(124, ikf),   RP(125, ikr),    RP(140, nbv),    RP(141, area),   RP(142, pj),
    RP(108, eg),    RP(109, gap1),  RP(110, gap2),   RP(111, xti),    RP(135, cta),    RP(136, ctp),
    RP(137, tpb),   RP(138, tphp),  RP(144, jtun),   RP(145, jtunsw), RP(146, ntun),   RP(147, xtitun),
    RP(148, keg),   RP(118, kf),    RP(119, af),     RP(112, fc),     RP(126, fcs),    RP(113, bv),
    RP(114, ibv),   RP(139, tcv),   RP(154, isr),    RP(155, nr),     RP(149, fvMax),  RP(150, bvMax),
    RP(151, idMax), RP(152, teMax), RP(153, pdMax),  RP(156, rth0),   RP(157, cth0),   RP(158, lm),
    RP(159, lp),    RP(160, wm),    RP(161, wp),     RP(162, xom),    RP(163, xoi),    RP(164, xm),
    RP(165, xp),    RP(166, xw),
};
#undef RP

// Returns the first row with a matching identifier, or nullptr, which both callers turn into
// E_BADPARM.
const RealParm* findReal(int id) {
  for (const RealParm& p : realParms)
    if (p.id == id) return &p;
  return nullptr;
}

SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "Diode";
  d.DEVpublic.description = "Junction Diode model";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  // The record starts value-initialised, so every operation not assigned below stays null.
  d.DEVpublic.flags = 1;
  d.DEVparam = DIOparam;
  d.DEVmodParam = DIOmodParam;
  d.DEVload = DIOload;
  d.DEVsetup = DIOsetup;
  d.DEVunsetup = DIOunsetup;
  // Pole-zero set-up reuses the ordinary set-up, allocating the same elements.
  d.DEVpzSetup = DIOsetup;
  d.DEVtemperature = DIOtemperature;
  d.DEVtrunc = DIOtrunc;
  d.DEVacLoad = DIOacLoad;
  d.DEVsetic = DIOsetic;
  d.DEVask = DIOask;
  d.DEVmodAsk = DIOmodAsk;
  d.DEVpzLoad = DIOpzLoad;
  d.DEVconvTest = DIOconvTest;
  d.DEVsenPrint = DIOsenPrint;
  d.DEVsenSetup = DIOsenSetup;
  d.DEVsenLoad = DIOsenLoad;
  d.DEVsenUpdate = DIOsenUpdate;
  d.DEVsenAcLoad = DIOsenAcLoad;
  d.DEVdisto = DIOdisto;
  d.DEVnoise = DIOnoise;
  d.DEVsoaCheck = DIOsoaCheck;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = DIObindCSC;
  d.DEVbindCSCComplex = DIObindCSCComplex;
  d.DEVbindCSCComplexToReal = DIObindCSCComplexToReal;
  return d;
}();

}  // namespace

SPICEdev* get_dio_info() { return &record; }
int DIOregister() { return DEVregisterBuiltin("Diode", get_dio_info); }

int DIOparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  DIOinstance* h = reinterpret_cast<DIOinstance*>(inst);
  // Every real-valued case reads rValue; the flag cases read iValue instead.
  double v = value->rValue;
  switch (id) {
    case I_AREA: h->area = v; h->areaGiven = true; return OK;
    case I_PJ: h->pj = v; h->pjGiven = true; return OK;
    case I_W: h->w = v; h->wGiven = true; return OK;
    case I_L: h->l = v; h->lGiven = true; return OK;
    case I_M: h->m = v; h->mGiven = true; return OK;
    case I_LM: h->lm = v; h->lmGiven = true; return OK;
    case I_LP: h->lp = v; h->lpGiven = true; return OK;
    case I_WM: h->wm = v; h->wmGiven = true; return OK;
    case I_WP: h->wp = v; h->wpGiven = true; return OK;
    // The temperature is given in Celsius and stored in Kelvin, so 27 becomes 27 + CONSTCtoK;
    // DIOask subtracts it again.
    case I_TEMP: h->temp = v + CONSTCtoK; h->tempGiven = true; return OK;
    case I_DTEMP: h->dtemp = v; h->dtempGiven = true; return OK;
    case I_IC: h->initCond = v; h->icGiven = true; return OK;
    // Any nonzero integer turns the flag on.
    case I_OFF: h->off = value->iValue != 0; return OK;
    case I_THERMAL: h->thermal = value->iValue != 0; return OK;
    case I_AREA_SENS: h->senParmNo = value->iValue; return OK;
    default: return E_BADPARM;
  }
}

int DIOmodParam(int id, IFvalue* value, GENmodel* inModel) {
  DIOmodel* m = reinterpret_cast<DIOmodel*>(inModel);
  switch (id) {
    case M_LEVEL: m->level = value->iValue; m->levelGiven = true; return OK;
    case M_TLEV: m->tlev = value->iValue; m->tlevGiven = true; return OK;
    case M_TLEVC: m->tlevc = value->iValue; m->tlevcGiven = true; return OK;
    // D is accepted and ignored: it returns OK and stores nothing.
    case M_D: return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  double v = value->rValue;
  // TNOM is stored in Kelvin, like the instance temperature; DIOmodAsk converts it back.
  if (id == M_TNOM) v += CONSTCtoK;
  // XOM and XOI are scaled on input, so 50 is stored as 5e-9. DIOmodAsk has no case for them and
  // returns the stored, scaled value through the table.
  if (id == M_XOM || id == M_XOI) v *= 1e-10;
  m->*(p->value) = v;
  m->*(p->given) = true;
  return OK;
}

int DIOmodAsk(CKTcircuit* ckt, GENmodel* inModel, int id, IFvalue* value) {
  DIOmodel* m = reinterpret_cast<DIOmodel*>(inModel);
  switch (id) {
    case M_LEVEL: value->iValue = m->level; return OK;
    case M_TLEV: value->iValue = m->tlev; return OK;
    case M_TLEVC: value->iValue = m->tlevc; return OK;
    case M_COND: value->rValue = m->cond; return OK;
    // IS is reported as no smaller than CKTlogArgMin; the stored value is left as set.
    case M_IS: value->rValue = std::max(m->is, ckt->CKTlogArgMin); return OK;
    case M_TNOM: value->rValue = m->tnom - CONSTCtoK; return OK;
    default: break;
  }
  const RealParm* p = findReal(id);
  if (!p) return E_BADPARM;
  value->rValue = m->*(p->value);
  return OK;
}

int DIOask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  DIOinstance* h = reinterpret_cast<DIOinstance*>(inst);
  // Operating-point values live in the state block, which exists only once the circuit is
  // set up; the temperature only after its step.
  const double* s0 = nullptr;
  switch (id) {
    case I_VOLTAGE: case I_CURRENT: case I_CONDUCT: case I_CHARGE: case I_CAPCUR: case I_POWER:
      // In AC analysis, power skips the state lookup so that the refusal below is reached, not
      // E_ASKNOTREADY.
      if (id == I_POWER && DEVinAc(ckt)) break;
      s0 = DEVaskStates(ckt, inst, "this operating-point value");
      if (!s0) return E_ASKNOTREADY;
      break;
    case I_TEMP:
      if (!DEVaskTemperatureReady(inst, h->temp, "the temperature")) return E_ASKNOTREADY;
      break;
    default: break;
  }
  // slot gives 0 only for identifiers that did not need the state block; every state-backed
  // identifier has returned already if s0 is null.
  auto slot = [&](int k) { return s0 ? s0[k] : 0.0; };
  switch (id) {
    case I_AREA: value->rValue = h->area; return OK;
    case I_PJ: value->rValue = h->pj; return OK;
    case I_W: value->rValue = h->w; return OK;
    case I_L: value->rValue = h->l; return OK;
    case I_M: value->rValue = h->m; return OK;
    case I_DTEMP: value->rValue = h->dtemp; return OK;
    case I_IC: value->rValue = h->initCond; return OK;
    case I_OFF: value->iValue = h->off; return OK;
    case I_THERMAL: value->iValue = h->thermal; return OK;
    case I_TEMP: value->rValue = h->temp - CONSTCtoK; return OK;
    case I_VOLTAGE: value->rValue = slot(DIO_VD); return OK;
    case I_CURRENT: value->rValue = slot(DIO_ID); return OK;
    case I_CONDUCT: value->rValue = slot(DIO_GD); return OK;
    case I_CHARGE: value->rValue = slot(DIO_QD); return OK;
    case I_CAPCUR: value->rValue = slot(DIO_CQD); return OK;
    case I_CAP: value->rValue = h->capd; return OK;
    case I_POWER: {
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available for ac analysis", "DIOask", E_NOPOWER);
      double id_ = slot(DIO_ID);
      value->rValue = slot(DIO_VD) * id_;
      // Adds the loss in the series conductance, id squared over tConductance. For example, 10 mA
      // at 0.7 V gives 7 mW, and tConductance 10 adds 1e-5 W; a zero conductance is skipped to
      // avoid dividing by it.
      if (h->tConductance != 0) value->rValue += id_ * id_ / h->tConductance;
      return OK;
    }
    // Identifiers 12 to 17 map to sensitivity outputs 1 to 6.
    case 12: case 13: case 14: case 15: case 16: case 17:
      return DEVsenAsk(ckt, id - 11, h->senParmNo, value, select);
    default: return E_BADPARM;
  }
}
