// The resistor's device record, parameter tables and set and ask operations.
#include "res.h"

#include <cmath>

#include "alloc.h"
#include "devsens.h"
#include "resdefs.h"

namespace {

// Both tables expand the same res.def. Here RES_INST becomes a parameter row and RES_MOD expands
// to nothing; the model table below swaps the two.
IFparm instanceTable[] = {
#define RES_INST DEV_PARM_ROW
#define RES_MOD(...)
#include "res.def"
#undef RES_INST
#undef RES_MOD
};
IFparm modelTable[] = {
#define RES_INST(...)
#define RES_MOD DEV_PARM_ROW
#include "res.def"
#undef RES_INST
#undef RES_MOD
};

// Counts are taken from the array sizes, so they follow res.def; the record holds pointers to
// these ints.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
// This one count serves as both the terminal count and the name count.
int terminalCount = 2;
const char* const terminalNames[] = {"R+", "R-"};
int instanceSize = sizeof(RESinstance);
int modelSize = sizeof(RESmodel);

// The record is built once, at static initialization, by an immediately invoked lambda.
// get_res_info hands out its address.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "Resistor";
  d.DEVpublic.description = "Simple linear resistor";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 0;
  d.DEVparam = RESparam;
  d.DEVmodParam = RESmParam;
  d.DEVload = RESload;
  d.DEVsetup = RESsetup;
  // Pole-zero setup reuses the ordinary setup, since the resistor's matrix entries are the same.
  d.DEVpzSetup = RESsetup;
  d.DEVtemperature = REStemp;
  d.DEVacLoad = RESacload;
  d.DEVask = RESask;
  d.DEVmodAsk = RESmodAsk;
  d.DEVpzLoad = RESpzLoad;
  d.DEVsenPrint = RESsPrint;
  d.DEVsenSetup = RESsenSetup;
  d.DEVsenLoad = RESsenLoad;
  d.DEVsenAcLoad = RESsenAcLoad;
  d.DEVnoise = RESnoise;
  d.DEVsoaCheck = RESsoaCheck;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  // The CSC binders are instantiated on RESelements, which lists the four matrix entries.
  d.DEVbindCSC = DEVbindCSC<RESmodel, RESinstance, RESelements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<RESmodel, RESinstance, RESelements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<RESmodel, RESinstance, RESelements>;
  return d;
}();

}  // namespace

SPICEdev* get_res_info() { return &record; }
int RESregister() { return DEVregisterBuiltin("Resistor", get_res_info); }

// Reads rValue for every id except noisy and the sensitivity number, which use iValue. After any
// accepted id, RESupdate recomputes resistance and conductances with messages off. Unknown ids
// return E_BADPARM before the update.
int RESparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  RESinstance* h = reinterpret_cast<RESinstance*>(inst);
  RESmodel* model = reinterpret_cast<RESmodel*>(inst->GENmodPtr);
  double v = value->rValue;
  switch (id) {
    case RES_RESIST:
      // Magnitudes below 1e-12 are raised to 1e-12 with the sign kept, and a warning is printed.
      // So 0 becomes 1e-12 and -1e-13 becomes -1e-12.
      if (v >= 0 && v < 1e-12) {
        ENGprintf(stderr, "Warning: Value of resistor %s is too small, set to %e\n", inst->GENname, 1e-12);
        v = 1e-12;
      } else if (v < 0 && v > -1e-12) {
        ENGprintf(stderr, "Warning: Value of resistor %s is too small, set to %e\n", inst->GENname, -1e-12);
        v = -1e-12;
      }
      h->resist = v;
      h->resGiven = true;
      break;
    case RES_TEMP:
      // Stored in kelvin; results below 1e-6 K are stored as 0.
      h->temp = v + CONSTCtoK;
      if (h->temp < 1e-6) h->temp = 0;
      h->tempGiven = true;
      break;
    case RES_DTEMP: h->dtemp = v; h->dtempGiven = true; break;
    // Width and length are multiplied by the scale option when set, so RESask returns the scaled
    // values.
    case RES_WIDTH: h->width = v * DEVscaleOption(); h->widthGiven = true; break;
    case RES_LENGTH: h->length = v * DEVscaleOption(); h->lengthGiven = true; break;
    case RES_SCALE: h->scale = v; h->scaleGiven = true; break;
    case RES_M: h->m = v; h->mGiven = true; break;
    case RES_TC1: h->tc1 = v; h->tc1Given = true; break;
    case RES_TC2: h->tc2 = v; h->tc2Given = true; break;
    case RES_TCE: h->tce = v; h->tceGiven = true; break;
    case RES_ACRESIST: h->acResist = v; h->acGiven = true; break;
    case RES_NOISY: h->noisy = value->iValue; h->noisyGiven = true; break;
    case RES_BV_MAX: h->bvMax = v; h->bvMaxGiven = true; break;
    case RES_RESIST_SENS: h->senParmNo = value->iValue; h->sensGiven = true; break;
    default: return E_BADPARM;
  }
  RESupdate(model, h, false);
  return OK;
}

// Unlike RESparam, this stores the value without recomputing any instance.
int RESmParam(int id, IFvalue* value, GENmodel* inModel) {
  RESmodel* m = reinterpret_cast<RESmodel*>(inModel);
  double v = value->rValue;
  switch (id) {
    case RES_MOD_TNOM: m->tnom = v + CONSTCtoK; m->tnomGiven = true; break;
    case RES_MOD_TC1: m->tc1 = v; m->tc1Given = true; break;
    case RES_MOD_TC2: m->tc2 = v; m->tc2Given = true; break;
    case RES_MOD_TCE: m->tce = v; m->tceGiven = true; break;
    case RES_MOD_RSH: m->sheetRes = v; m->sheetResGiven = true; break;
    case RES_MOD_DEFWIDTH: m->defWidth = v; m->defWidthGiven = true; break;
    case RES_MOD_DEFLENGTH: m->defLength = v; m->defLengthGiven = true; break;
    case RES_MOD_NARROW: m->narrow = v; m->narrowGiven = true; break;
    case RES_MOD_SHORT: m->shorten = v; m->shortGiven = true; break;
    case RES_MOD_KF: m->kf = v; m->kfGiven = true; break;
    case RES_MOD_AF: m->af = v; m->afGiven = true; break;
    case RES_MOD_R:
      // Only a positive R is stored. Zero or negative values still return OK but leave res and
      // resGiven unchanged.
      if (v > 0) {
        m->res = v;
        m->resGiven = true;
      }
      break;
    case RES_MOD_BV_MAX: m->bvMax = v; m->bvMaxGiven = true; break;
    case RES_MOD_LF: m->lf = v; m->lfGiven = true; break;
    case RES_MOD_WF: m->wf = v; m->wfGiven = true; break;
    case RES_MOD_EF: m->ef = v; m->efGiven = true; break;
    default: return E_BADPARM;
  }
  return OK;
}

int RESask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  RESinstance* h = reinterpret_cast<RESinstance*>(inst);
  switch (id) {
    case RES_RESIST: value->rValue = h->resist; return OK;
    case RES_WIDTH: value->rValue = h->width; return OK;
    case RES_LENGTH: value->rValue = h->length; return OK;
    // Stored in kelvin, returned in Celsius.
    case RES_TEMP: value->rValue = h->temp - CONSTCtoK; return OK;
    case RES_DTEMP: value->rValue = h->dtemp; return OK;
    case RES_ACRESIST: value->rValue = h->acResist; return OK;
    case RES_M: value->rValue = h->m; return OK;
    case RES_SCALE: value->rValue = h->scale; return OK;
    case RES_NOISY: value->iValue = h->noisy; return OK;
    case RES_TC1: value->rValue = h->tc1; return OK;
    case RES_TC2: value->rValue = h->tc2; return OK;
    case RES_TCE: value->rValue = h->tce; return OK;
    case RES_BV_MAX: value->rValue = h->bvMax; return OK;
    // Refused during AC analysis and when there is no solution vector. Otherwise v is the voltage
    // from R+ to R-, the current is v*G and the power v*v*G. For example, v = 2 and G = 0.5 give 1
    // A and 2 W.
    case RES_CURRENT:
    case RES_POWER: {
      bool current = id == RES_CURRENT;
      if (DEVinAc(ckt)) {
        char* text = tprintf("%s: %s", inst->GENname, "Current and power not available for ac analysis");
        int code = DEVaskRefused(text, "RESask", current ? E_NOCURRENT : E_NOPOWER);
        tfree(text);
        return code;
      }
      if (!ckt->CKTrhsOld) {
        char* text = tprintf(current ? "No current values available for %s" : "No power values available for %s",
                             inst->GENname);
        int code = DEVaskRefused(text, "RESask", E_NOCURRENT);
        tfree(text);
        return code;
      }
      double v = DEVvolt(ckt, RESpos(h), h->negNode);
      value->rValue = current ? v * h->conduct : v * v * h->conduct;
      return OK;
    }
    // Ids 201..206 reach DEVsenAsk as 1..6, together with the instance's sensitivity parameter
    // number.
    case 201: case 202: case 203: case 204: case 205: case 206:
      return DEVsenAsk(ckt, id - 200, h->senParmNo, value, select);
    default: return E_BADPARM;
  }
}

int RESmodAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  RESmodel* m = reinterpret_cast<RESmodel*>(inModel);
  switch (id) {
    case RES_MOD_TNOM: value->rValue = m->tnom - CONSTCtoK; return OK;
    case RES_MOD_TC1: value->rValue = m->tc1; return OK;
    case RES_MOD_TC2: value->rValue = m->tc2; return OK;
    case RES_MOD_TCE: value->rValue = m->tce; return OK;
    case RES_MOD_RSH: value->rValue = m->sheetRes; return OK;
    case RES_MOD_DEFWIDTH: value->rValue = m->defWidth; return OK;
    case RES_MOD_DEFLENGTH: value->rValue = m->defLength; return OK;
    case RES_MOD_NARROW: value->rValue = m->narrow; return OK;
    case RES_MOD_SHORT: value->rValue = m->shorten; return OK;
    // kf and af read back as 0 unless given, whatever is stored.
    case RES_MOD_KF: value->rValue = m->kfGiven ? m->kf : 0.0; return OK;
    case RES_MOD_AF: value->rValue = m->afGiven ? m->af : 0.0; return OK;
    case RES_MOD_R: value->rValue = m->res; return OK;
    case RES_MOD_BV_MAX: value->rValue = m->bvMax; return OK;
    case RES_MOD_LF: value->rValue = m->lf; return OK;
    case RES_MOD_WF: value->rValue = m->wf; return OK;
    case RES_MOD_EF: value->rValue = m->ef; return OK;
    default: return E_BADPARM;
  }
}
