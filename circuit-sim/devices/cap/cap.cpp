// The capacitor's device record, parameter tables and set and ask operations.
#include "cap.h"

#include "capdefs.h"
#include "devsens.h"

namespace {

// cap.def is included once per table. Here the model rows expand to nothing, and the next table
// does the reverse, so each keeps cap.def's order.
IFparm instanceTable[] = {
#define CAP_INST DEV_PARM_ROW
#define CAP_MOD(...)
#include "cap.def"
#undef CAP_INST
#undef CAP_MOD
};
IFparm modelTable[] = {
#define CAP_INST(...)
#define CAP_MOD DEV_PARM_ROW
#include "cap.def"
#undef CAP_INST
#undef CAP_MOD
};

// The counts come from the table sizes, so they follow any change to cap.def.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 2;
const char* const terminalNames[] = {"C+", "C-"};
int instanceSize = sizeof(CAPinstance);
int modelSize = sizeof(CAPmodel);

// Built once by an immediately invoked lambda. d{} zeroes it, so every hook not set here stays
// null.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "Capacitor";
  d.DEVpublic.description = "Fixed capacitor";
  d.DEVpublic.terms = &terminalCount;
  // terms and numNames share the same count of 2.
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVparam = CAPparam;
  d.DEVmodParam = CAPmParam;
  d.DEVload = CAPload;
  d.DEVsetup = CAPsetup;
  // Pole-zero setup reuses the ordinary setup.
  d.DEVpzSetup = CAPsetup;
  d.DEVtemperature = CAPtemp;
  d.DEVtrunc = CAPtrunc;
  d.DEVacLoad = CAPacLoad;
  d.DEVsetic = CAPgetic;
  d.DEVask = CAPask;
  d.DEVmodAsk = CAPmAsk;
  d.DEVpzLoad = CAPpzLoad;
  d.DEVsenPrint = CAPsPrint;
  d.DEVsenSetup = CAPsenSetup;
  d.DEVsenLoad = CAPsenLoad;
  d.DEVsenAcLoad = CAPsenAcLoad;
  d.DEVsenUpdate = CAPsenUpdate;
  d.DEVsoaCheck = CAPsoaCheck;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  // Binding uses the generic templates, driven by the element list from CAPelements.
  d.DEVbindCSC = DEVbindCSC<CAPmodel, CAPinstance, CAPelements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<CAPmodel, CAPinstance, CAPelements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<CAPmodel, CAPinstance, CAPelements>;
  return d;
}();

}  // namespace

// Returns the static record; CAPregister registers this getter under the device name.
SPICEdev* get_cap_info() { return &record; }
int CAPregister() { return DEVregisterBuiltin("Capacitor", get_cap_info); }

// rValue is read up front; only CAP_CAP_SENS uses iValue. Unknown ids return E_BADPARM.
int CAPparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  CAPinstance* h = reinterpret_cast<CAPinstance*>(inst);
  double v = value->rValue;
  switch (id) {
    case CAP_CAP:
      // The given value is kept apart from capac. m becomes 1 only if M has not been set, so an
      // earlier M survives.
      h->capGivenValue = h->capac = v;
      h->capGiven = true;
      if (!h->mGiven) h->m = 1.0;
      break;
    case CAP_IC: h->initCond = v; h->icGiven = true; break;
    // Temperatures arrive in Celsius and are stored in kelvin; the ask functions convert back.
    case CAP_TEMP: h->temp = v + CONSTCtoK; h->tempGiven = true; break;
    case CAP_DTEMP: h->dtemp = v; h->dtempGiven = true; break;
    // Width and length are multiplied by the scale option in effect when they are set.
    case CAP_WIDTH: h->width = v * DEVscaleOption(); h->widthGiven = true; break;
    case CAP_LENGTH: h->length = v * DEVscaleOption(); h->lengthGiven = true; break;
    case CAP_SCALE: h->scale = v; h->scaleGiven = true; break;
    case CAP_M: h->m = v; h->mGiven = true; break;
    case CAP_TC1: h->tc1 = v; h->tc1Given = true; break;
    case CAP_TC2: h->tc2 = v; h->tc2Given = true; break;
    case CAP_BV_MAX: h->bvMax = v; h->bvMaxGiven = true; break;
    case CAP_CAP_SENS: h->senParmNo = value->iValue; h->sensGiven = true; break;
    default: return E_BADPARM;
  }
  return OK;
}

int CAPmParam(int id, IFvalue* value, GENmodel* inModel) {
  CAPmodel* m = reinterpret_cast<CAPmodel*>(inModel);
  double v = value->rValue;
  switch (id) {
    case CAP_MOD_TNOM: m->tnom = v + CONSTCtoK; m->tnomGiven = true; break;
    case CAP_MOD_TC1: m->tc1 = v; m->tc1Given = true; break;
    case CAP_MOD_TC2: m->tc2 = v; m->tc2Given = true; break;
    case CAP_MOD_CAP: m->cap = v; m->capGiven = true; break;
    case CAP_MOD_CJ: m->cj = v; m->cjGiven = true; break;
    case CAP_MOD_CJSW: m->cjsw = v; m->cjswGiven = true; break;
    case CAP_MOD_DEFWIDTH: m->defWidth = v; m->defWidthGiven = true; break;
    case CAP_MOD_DEFLENGTH: m->defLength = v; m->defLengthGiven = true; break;
    case CAP_MOD_NARROW: m->narrow = v; m->narrowGiven = true; break;
    case CAP_MOD_SHORT: m->shorten = v; m->shortGiven = true; break;
    case CAP_MOD_DEL: m->del = v; m->delGiven = true; break;
    case CAP_MOD_DI: m->di = v; m->diGiven = true; break;
    case CAP_MOD_THICK: m->thick = v; m->thickGiven = true; break;
    case CAP_MOD_BV_MAX: m->bvMax = v; m->bvMaxGiven = true; break;
    // C is accepted and ignored; CAPmAsk has no case for it, so asking returns E_BADPARM.
    case CAP_MOD_C: break;
    default: return E_BADPARM;
  }
  return OK;
}

int CAPask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  CAPinstance* h = reinterpret_cast<CAPinstance*>(inst);
  switch (id) {
    // Reports the capacitance already multiplied by m.
    case CAP_CAP: value->rValue = h->capac * h->m; return OK;
    case CAP_IC: value->rValue = h->initCond; return OK;
    case CAP_WIDTH: value->rValue = h->width; return OK;
    case CAP_LENGTH: value->rValue = h->length; return OK;
    case CAP_TEMP: value->rValue = h->temp - CONSTCtoK; return OK;
    case CAP_DTEMP: value->rValue = h->dtemp; return OK;
    case CAP_SCALE: value->rValue = h->scale; return OK;
    case CAP_M: value->rValue = h->m; return OK;
    case CAP_TC1: value->rValue = h->tc1; return OK;
    case CAP_TC2: value->rValue = h->tc2; return OK;
    case CAP_BV_MAX: value->rValue = h->bvMax; return OK;
    case CAP_CURRENT:
    case CAP_POWER: {
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available for ac analysis", "CAPask",
                             id == CAP_CURRENT ? E_NOCURRENT : E_NOPOWER);
      // Reports 0 for analyses with those bits, in the transient operating point, or while states
      // are not allocated.
      if ((ckt->CKTactiveAnalysis & 0x3) || (ckt->CKTmodeWord & MODETRANOP) || !ckt->CKTstates[0]) {
        value->rValue = 0.0;
        return OK;
      }
      // The current is the state slot after the charge slot, times m. Power multiplies it by the
      // voltage across the two terminals.
      double i = ckt->CKTstates[0][CAPqcap(h) + 1] * h->m;
      value->rValue = id == CAP_CURRENT ? i : DEVvolt(ckt, CAPpos(h), h->negNode) * i;
      return OK;
    }
    // Ids 201 to 206 map to sensitivity queries 1 to 6.
    case 201: case 202: case 203: case 204: case 205: case 206:
      return DEVsenAsk(ckt, id - 200, h->senParmNo, value, select);
    default: return E_BADPARM;
  }
}

int CAPmAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  CAPmodel* m = reinterpret_cast<CAPmodel*>(inModel);
  switch (id) {
    // Reports tnom in Celsius.
    case CAP_MOD_TNOM: value->rValue = m->tnom - CONSTCtoK; return OK;
    case CAP_MOD_TC1: value->rValue = m->tc1; return OK;
    case CAP_MOD_TC2: value->rValue = m->tc2; return OK;
    case CAP_MOD_CAP: value->rValue = m->cap; return OK;
    case CAP_MOD_CJ: value->rValue = m->cj; return OK;
    case CAP_MOD_CJSW: value->rValue = m->cjsw; return OK;
    case CAP_MOD_DEFWIDTH: value->rValue = m->defWidth; return OK;
    case CAP_MOD_DEFLENGTH: value->rValue = m->defLength; return OK;
    case CAP_MOD_NARROW: value->rValue = m->narrow; return OK;
    case CAP_MOD_SHORT: value->rValue = m->shorten; return OK;
    case CAP_MOD_DEL: value->rValue = m->del; return OK;
    case CAP_MOD_DI: value->rValue = m->di; return OK;
    case CAP_MOD_THICK: value->rValue = m->thick; return OK;
    case CAP_MOD_BV_MAX: value->rValue = m->bvMax; return OK;
    default: return E_BADPARM;
  }
}
