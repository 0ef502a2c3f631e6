// Inductor and mutual inductor device records, parameter tables, set and ask.
#include "ind.h"

#include "devsens.h"
#include "inddefs.h"

namespace {

// Each table expands ind.def with only one of the three row kinds turned into parameter rows, so
// one file feeds all three tables.
IFparm indTable[] = {
#define IND_INST DEV_PARM_ROW
#define IND_MOD(...)
#define MUT_INST(...)
#include "ind.def"
#undef IND_INST
#undef IND_MOD
#undef MUT_INST
};
IFparm indModelTable[] = {
#define IND_INST(...)
#define IND_MOD DEV_PARM_ROW
#define MUT_INST(...)
#include "ind.def"
#undef IND_INST
#undef IND_MOD
#undef MUT_INST
};
IFparm mutTable[] = {
#define IND_INST(...)
#define IND_MOD(...)
#define MUT_INST DEV_PARM_ROW
#include "ind.def"
#undef IND_INST
#undef IND_MOD
#undef MUT_INST
};

// The counts are taken from the table sizes, so a row added to ind.def is counted automatically.
int indCount = sizeof indTable / sizeof indTable[0];
int indModelCount = sizeof indModelTable / sizeof indModelTable[0];
int mutCount = sizeof mutTable / sizeof mutTable[0];
// zero and two have storage because the device records point at them rather than holding the
// values.
int zero = 0;
int two = 2;
const char* const indTerminals[] = {"L+", "L-"};
int indInstSize = sizeof(INDinstance);
int indModSize = sizeof(INDmodel);
int mutInstSize = sizeof(MUTinstance);
int mutModSize = sizeof(MUTmodel);

// Setting the inductance also stores it in indGivenValue and sets m to 1 if no m was given, while
// a later m setting still overrides it. Instance temperatures are stored in kelvin, so 27 is
// stored as 27 + CONSTCtoK, and INDask converts back. The sensitivity id reads the integer field.
// Any unknown id returns E_BADPARM.
int INDparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  INDinstance* h = reinterpret_cast<INDinstance*>(inst);
  double v = value->rValue;
  switch (id) {
    case IND_IND:
      h->inductance = h->indGivenValue = v;
      h->indGiven = true;
      if (!h->mGiven) h->m = 1.0;
      break;
    case IND_IC: h->initCond = v; h->icGiven = true; break;
    case IND_TEMP: h->temp = v + CONSTCtoK; h->tempGiven = true; break;
    case IND_DTEMP: h->dtemp = v; h->dtempGiven = true; break;
    case IND_M: h->m = v; h->mGiven = true; break;
    case IND_SCALE: h->scale = v; h->scaleGiven = true; break;
    case IND_NT: h->nt = v; h->ntGiven = true; break;
    case IND_TC1: h->tc1 = v; h->tc1Given = true; break;
    case IND_TC2: h->tc2 = v; h->tc2Given = true; break;
    case IND_IND_SENS: h->senParmNo = value->iValue; h->sensGiven = true; break;
    default: return E_BADPARM;
  }
  return OK;
}

// As with instances, tnom is stored in kelvin. IND_MOD_L is accepted and ignored, returning OK
// without storing anything.
int INDmParam(int id, IFvalue* value, GENmodel* inModel) {
  INDmodel* m = reinterpret_cast<INDmodel*>(inModel);
  double v = value->rValue;
  switch (id) {
    case IND_MOD_IND: m->ind = v; m->indGiven = true; break;
    case IND_MOD_TNOM: m->tnom = v + CONSTCtoK; m->tnomGiven = true; break;
    case IND_MOD_TC1: m->tc1 = v; m->tc1Given = true; break;
    case IND_MOD_TC2: m->tc2 = v; m->tc2Given = true; break;
    case IND_MOD_CSECT: m->csect = v; m->csectGiven = true; break;
    case IND_MOD_DIA: m->dia = v; m->diaGiven = true; break;
    case IND_MOD_LENGTH: m->length = v; m->lengthGiven = true; break;
    case IND_MOD_NT: m->nt = v; m->ntGiven = true; break;
    case IND_MOD_MU: m->mu = v; m->muGiven = true; break;
    case IND_MOD_L: break;
    default: return E_BADPARM;
  }
  return OK;
}

// Flux and voltage are read from state 0 at INDflux and the slot after it, and give 0 before
// states exist. In AC analysis current and power are refused with separate error codes. With no
// previous solution they read 0. Power is the branch current times the stored voltage.
int INDask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  INDinstance* h = reinterpret_cast<INDinstance*>(inst);
  switch (id) {
    case IND_IND: value->rValue = h->inductance; return OK;
    case IND_IC: value->rValue = h->initCond; return OK;
    case IND_FLUX: value->rValue = ckt->CKTstates[0] ? ckt->CKTstates[0][INDflux(h)] : 0.0; return OK;
    case IND_VOLT: value->rValue = ckt->CKTstates[0] ? ckt->CKTstates[0][INDflux(h) + 1] : 0.0; return OK;
    case IND_M: value->rValue = h->m; return OK;
    case IND_TEMP: value->rValue = h->temp - CONSTCtoK; return OK;
    case IND_DTEMP: value->rValue = h->dtemp; return OK;
    case IND_SCALE: value->rValue = h->scale; return OK;
    case IND_NT: value->rValue = h->nt; return OK;
    case IND_TC1: value->rValue = h->tc1; return OK;
    case IND_TC2: value->rValue = h->tc2; return OK;
    case IND_CURRENT:
    case IND_POWER:
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available for ac analysis", "INDask",
                             id == IND_CURRENT ? E_NOCURRENT : E_NOPOWER);
      if (!ckt->CKTrhsOld) {
        value->rValue = 0.0;
        return OK;
      }
      value->rValue = ckt->CKTrhsOld[h->branch];
      if (id == IND_POWER) value->rValue *= ckt->CKTstates[0] ? ckt->CKTstates[0][INDflux(h) + 1] : 0.0;
      return OK;
    // Ids 201 to 206 are forwarded with 200 taken off, so 201 reaches DEVsenAsk as 1.
    case 201: case 202: case 203: case 204: case 205: case 206:
      return DEVsenAsk(ckt, id - 200, h->senParmNo, value, select);
    default: return E_BADPARM;
  }
}

// tnom is returned in Celsius. IND_MOD_L has no case here, so asking for it returns E_BADPARM.
int INDmAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  INDmodel* m = reinterpret_cast<INDmodel*>(inModel);
  switch (id) {
    case IND_MOD_IND: value->rValue = m->ind; return OK;
    case IND_MOD_TNOM: value->rValue = m->tnom - CONSTCtoK; return OK;
    case IND_MOD_TC1: value->rValue = m->tc1; return OK;
    case IND_MOD_TC2: value->rValue = m->tc2; return OK;
    case IND_MOD_CSECT: value->rValue = m->csect; return OK;
    case IND_MOD_DIA: value->rValue = m->dia; return OK;
    case IND_MOD_LENGTH: value->rValue = m->length; return OK;
    case IND_MOD_NT: value->rValue = m->nt; return OK;
    case IND_MOD_MU: value->rValue = m->mu; return OK;
    default: return E_BADPARM;
  }
}

int MUTparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  MUTinstance* h = reinterpret_cast<MUTinstance*>(inst);
  switch (id) {
    case MUT_COEFF: h->coupling = value->rValue; h->couplingGiven = true; return OK;
    // The two inductors are stored only as names here.
    case MUT_IND1: h->indName1 = value->uValue; return OK;
    case MUT_IND2: h->indName2 = value->uValue; return OK;
    case MUT_COEFF_SENS: h->senParmNo = value->iValue; h->sensGiven = true; return OK;
    default: return E_BADPARM;
  }
}

int MUTask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  MUTinstance* h = reinterpret_cast<MUTinstance*>(inst);
  switch (id) {
    case MUT_COEFF: value->rValue = h->factor; return OK;
    case MUT_IND1: value->uValue = h->indName1; return OK;
    case MUT_IND2: value->uValue = h->indName2; return OK;
    // Ids 601 to 606 are forwarded with 600 taken off, like the inductor's 201 to 206.
    case 601: case 602: case 603: case 604: case 605: case 606:
      return DEVsenAsk(ckt, id - 600, h->senParmNo, value, select);
    default: return E_BADPARM;
  }
}

// Built once during static initialisation by an immediately invoked lambda. Hooks left unset stay
// null from the value-initialised record. Pole-zero setup reuses INDsetup, and all three CSC
// binders share INDelements.
SPICEdev indRecord = [] {
  SPICEdev d{};
  d.DEVpublic.name = "Inductor";
  d.DEVpublic.description = "Fixed inductor";
  d.DEVpublic.terms = &two;
  d.DEVpublic.numNames = &two;
  d.DEVpublic.termNames = indTerminals;
  d.DEVpublic.numInstanceParms = &indCount;
  d.DEVpublic.instanceParms = indTable;
  d.DEVpublic.numModelParms = &indModelCount;
  d.DEVpublic.modelParms = indModelTable;
  d.DEVparam = INDparam;
  d.DEVmodParam = INDmParam;
  d.DEVload = INDload;
  d.DEVsetup = INDsetup;
  d.DEVunsetup = INDunsetup;
  d.DEVpzSetup = INDsetup;
  d.DEVtemperature = INDtemp;
  d.DEVtrunc = INDtrunc;
  d.DEVacLoad = INDacLoad;
  d.DEVask = INDask;
  d.DEVmodAsk = INDmAsk;
  d.DEVpzLoad = INDpzLoad;
  d.DEVsenPrint = INDsPrint;
  d.DEVsenSetup = INDsenSetup;
  d.DEVsenLoad = INDsenLoad;
  d.DEVsenAcLoad = INDsenAcLoad;
  d.DEVsenUpdate = INDsenUpdate;
  d.DEVinstSize = &indInstSize;
  d.DEVmodSize = &indModSize;
  d.DEVbindCSC = DEVbindCSC<INDmodel, INDinstance, INDelements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<INDmodel, INDinstance, INDelements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<INDmodel, INDinstance, INDelements>;
  return d;
}();

// The mutual kind has no terminals, no model parameters and no DC or transient load hook. Its
// transient stamps and flux terms are added by INDload.
SPICEdev mutRecord = [] {
  SPICEdev d{};
  d.DEVpublic.name = "mutual";
  d.DEVpublic.description = "Mutual inductors";
  d.DEVpublic.terms = &zero;
  d.DEVpublic.numNames = &zero;
  d.DEVpublic.termNames = nullptr;
  d.DEVpublic.numInstanceParms = &mutCount;
  d.DEVpublic.instanceParms = mutTable;
  d.DEVpublic.numModelParms = &zero;
  d.DEVparam = MUTparam;
  d.DEVsetup = MUTsetup;
  d.DEVpzSetup = MUTsetup;
  d.DEVtemperature = MUTtemp;
  d.DEVacLoad = MUTacLoad;
  d.DEVask = MUTask;
  d.DEVpzLoad = MUTpzLoad;
  d.DEVsenPrint = MUTsPrint;
  d.DEVsenSetup = MUTsenSetup;
  d.DEVinstSize = &mutInstSize;
  d.DEVmodSize = &mutModSize;
  d.DEVbindCSC = DEVbindCSC<MUTmodel, MUTinstance, MUTelements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<MUTmodel, MUTinstance, MUTelements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<MUTmodel, MUTinstance, MUTelements>;
  return d;
}();

}  // namespace

SPICEdev* get_ind_info() { return &indRecord; }
SPICEdev* get_mut_info() { return &mutRecord; }
// The mutual kind is registered only after the inductor succeeds, and the first error is returned.
int INDregister() {
  int err = DEVregisterBuiltin("Inductor", get_ind_info);
  if (!err) err = DEVregisterBuiltin("mutual", get_mut_info);
  return err;
}
