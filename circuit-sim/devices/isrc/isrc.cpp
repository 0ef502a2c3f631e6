// The independent current source: record, set and ask, temperature, loads, breakpoints.
#include "isrc.h"

#include <cmath>

#include "isrcdefs.h"
#include "rng.h"

namespace {

// Declared ahead so the device record below can point at them.
int ISRCparam(int id, IFvalue* value, GENinstance* inst, IFvalue*);
int ISRCask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*);
int ISRCtemp(GENmodel* models, CKTcircuit*);
int ISRCload(GENmodel* models, CKTcircuit* ckt);
int ISRCacLoad(GENmodel* models, CKTcircuit* ckt);
int ISRCaccept(CKTcircuit* ckt, GENmodel* models);
int ISRCdelete(GENinstance* inst);

// One row per ISRC_INST entry of isrc.def, expanded through DEV_PARM_ROW.
IFparm instanceTable[] = {
#define ISRC_INST DEV_PARM_ROW
#include "isrc.def"
#undef ISRC_INST
};

// The source has no model parameters, so modelCount is 0 and no model table is set.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = 0;
int terminalCount = 2;
const char* const terminalNames[] = {"I+", "I-"};
int instanceSize = sizeof(ISRCinstance);
int modelSize = sizeof(ISRCmodel);

// Built once during static initialisation by an immediately invoked lambda. d{} zeroes every
// operation not assigned here. terms and numNames share terminalCount.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "Isource";
  d.DEVpublic.description = "Independent current source";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.flags = 1;
  d.DEVparam = ISRCparam;
  d.DEVload = ISRCload;
  d.DEVtemperature = ISRCtemp;
  d.DEVacLoad = ISRCacLoad;
  d.DEVaccept = ISRCaccept;
  d.DEVdelete = ISRCdelete;
  d.DEVask = ISRCask;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  return d;
}();

// Accepts 0 to 2 values: magnitude, then phase. A missing magnitude becomes 1 and a missing phase
// 0, so [0.5] gives 0.5 at 0 degrees. More than two values is E_BADPARM.
int setDisto(const IFvalue* value, double* mag, double* phase) {
  int n = value->v.numValue;
  if (n > 2) return E_BADPARM;
  *mag = n > 0 ? value->v.vec.rVec[0] : 1.0;
  *phase = n > 1 ? value->v.vec.rVec[1] : 0.0;
  return OK;
}

// Each case stores its value and sets its Given flag, which ISRCtemp later reads. The vector AC
// form sets acGiven even with no values. Waveform kinds are passed to SRCsetFunction together with
// the instance name.
int ISRCparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  ISRCinstance* h = reinterpret_cast<ISRCinstance*>(inst);
  const char* name = inst->GENname;
  switch (id) {
    case ISRC_DC: h->dcValue = value->rValue; h->dcGiven = true; return OK;
    case ISRC_M: h->m = value->rValue; h->mGiven = true; return OK;
    case ISRC_AC: {
      int n = value->v.numValue;
      if (n > 2) return E_BADPARM;
      h->acGiven = true;
      if (n >= 1) h->acMag = value->v.vec.rVec[0], h->acMagGiven = true;
      if (n >= 2) h->acPhase = value->v.vec.rVec[1], h->acPhaseGiven = true;
      return OK;
    }
    case ISRC_AC_MAG: h->acMag = value->rValue; h->acGiven = h->acMagGiven = true; return OK;
    case ISRC_AC_PHASE: h->acPhase = value->rValue; h->acGiven = h->acPhaseGiven = true; return OK;
    case ISRC_PULSE: return SRCsetFunction(&h->wave, SRC_PULSE, value, name, SRC_CURRENT);
    case ISRC_SINE: return SRCsetFunction(&h->wave, SRC_SINE, value, name, SRC_CURRENT);
    case ISRC_EXP: return SRCsetFunction(&h->wave, SRC_EXP, value, name, SRC_CURRENT);
    case ISRC_PWL: return SRCsetFunction(&h->wave, SRC_PWL, value, name, SRC_CURRENT);
    case ISRC_SFFM: return SRCsetFunction(&h->wave, SRC_SFFM, value, name, SRC_CURRENT);
    case ISRC_AM: return SRCsetFunction(&h->wave, SRC_AM, value, name, SRC_CURRENT);
    case ISRC_TRNOISE: return SRCsetFunction(&h->wave, SRC_TRNOISE, value, name, SRC_CURRENT);
    case ISRC_TRRANDOM: return SRCsetFunction(&h->wave, SRC_TRRANDOM, value, name, SRC_CURRENT);
    case ISRC_D_F1: {
      int err = setDisto(value, &h->distoF1mag, &h->distoF1phase);
      // The Given flags are set only when the vector was accepted.
      if (!err) h->distoGiven = h->distoF1Given = true;
      return err;
    }
    case ISRC_D_F2: {
      int err = setDisto(value, &h->distoF2mag, &h->distoF2phase);
      if (!err) h->distoGiven = h->distoF2Given = true;
      return err;
    }
    default: return E_BADPARM;
  }
}

int ISRCask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  ISRCinstance* h = reinterpret_cast<ISRCinstance*>(inst);
  switch (id) {
    case ISRC_DC: value->rValue = h->dcValue; return OK;
    case ISRC_M: value->rValue = h->m; return OK;
    case ISRC_AC_MAG: value->rValue = h->acMag; return OK;
    case ISRC_AC_PHASE: value->rValue = h->acPhase; return OK;
    case ISRC_AC_REAL: value->rValue = h->acReal; return OK;
    case ISRC_AC_IMAG: value->rValue = h->acImag; return OK;
    case ISRC_PULSE: case ISRC_SINE: case ISRC_EXP: case ISRC_PWL: case ISRC_SFFM: case ISRC_FCN_COEFFS:
    case ISRC_AM: case ISRC_TRNOISE: case ISRC_TRRANDOM:
      SRCaskCoeffs(&h->wave, value);
      return OK;
    case ISRC_FCN_TYPE: value->iValue = h->wave.function; return OK;
    case ISRC_FCN_ORDER: value->iValue = h->wave.order; return OK;
    case ISRC_NEG_NODE: value->iValue = ISRCpos(h); return OK;
    case ISRC_POS_NODE: value->iValue = h->negNode; return OK;
    // Reads 0 until a solution vector exists.
    case ISRC_VOLTS: value->rValue = ckt->CKTrhsOld ? -DEVvolt(ckt, ISRCpos(h), h->negNode) : 0.0; return OK;
    case ISRC_CURRENT: value->rValue = h->current; return OK;
    case ISRC_POWER:
      if (DEVinAc(ckt)) return DEVaskRefused("Current and power not available in ac analysis", "ISRCask", E_NOPOWER);
      // The power of the present current (multiplier included), not of the bare DC value.
      value->rValue = ckt->CKTrhsOld ? DEVvolt(ckt, ISRCpos(h), h->negNode) * h->current : 0.0;
      return OK;
    default: return E_BADPARM;
  }
}

// When AC is given without a magnitude, the magnitude defaults to 1. It informs when DC and a
// waveform are both given but DC differs from the waveform's time-zero value by more than 3 ulps,
// and when neither is given. It then caches the AC phasor; for example, magnitude 2 at phase 90
// gives real ≈ 0 and imag 2.
int ISRCtemp(GENmodel* models, CKTcircuit*) {
  DEVforEach<ISRCmodel, ISRCinstance>(models, [&](ISRCmodel*, ISRCinstance* h) {
    if (h->acGiven) {
      if (!h->acMagGiven) h->acMag = 1.0;
      if (!h->acPhaseGiven) h->acPhase = 0.0;
    }
    double zero;
    if (h->dcGiven && h->wave.funcGiven && SRCtimeZeroValue(&h->wave, &zero)) {
      if (!almost_equal_ulps(h->dcValue, zero, 3))
        DEVreport(ERR_INFO, "%s: dc value used for op instead of transient time=0 value.", h->gen.GENname);
    } else if (!h->dcGiven && !h->wave.funcGiven) {
      DEVreport(ERR_INFO, "%s: has no value, DC 0 assumed", h->gen.GENname);
    }
    if (!h->mGiven) h->m = 1.0;
    double rad = h->acPhase * M_PI / 180.0;
    h->acReal = h->acMag * std::cos(rad);
    h->acImag = h->acMag * std::sin(rad);
  });
  return OK;
}

// In a DC operating point or DC sweep, a given DC value is scaled by CKTsourceScale. With no
// waveform, or a kind past SRC_TRRANDOM, the raw DC is used. Otherwise the waveform is evaluated
// at t = 0 in DC modes, else at the current time. For example, dc 1e-3, m = 2 and scale 0.5 in an
// operating point give value 1e-3 and a stamp of −1e-3 at I+ and +1e-3 at I−.
int ISRCload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      ISRCinstance* h = reinterpret_cast<ISRCinstance*>(g);
      double value;
      int kind = h->wave.function;
      if ((mode & (MODEDCOP | MODEDCTRANCURVE)) && h->dcGiven) {
        value = ckt->CKTsourceScale * h->dcValue;
      } else if (kind == SRC_NONE || kind > SRC_TRRANDOM) {
        value = h->dcValue;
      } else {
        double t = (mode & MODEDC) ? 0.0 : ckt->CKTcurTime;
        value = SRCvalue(&h->wave, ckt, t, SRC_CURRENT, g->GENname, h->dcValue, h->dcGiven);
      }
      // The source factor of the transient's initial operating point applies once, with or
      // without a time function.
      if (mode & MODETRANOP) value *= ckt->CKTsourceScale;
      value *= h->m;
      ckt->CKTrhs[ISRCpos(h)] -= value;
      ckt->CKTrhs[h->negNode] += value;
      // Stored after m so ask reports the stamped value.
      h->current = value;
      // The right-hand side is already stamped when this error returns.
      if (h->wave.failed) return E_PARMVAL;  // transient-noise data used up
    }
  return OK;
}

// Stamps the precomputed phasor times m. In AC-noise mode it stamps zero instead.
int ISRCacLoad(GENmodel* models, CKTcircuit* ckt) {
  bool noise = (ckt->CKTmodeWord & MODEACNOISE) != 0;
  DEVforEach<ISRCmodel, ISRCinstance>(models, [&](ISRCmodel*, ISRCinstance* h) {
    double re = noise ? 0.0 : h->acReal * h->m, im = noise ? 0.0 : h->acImag * h->m;
    ckt->CKTrhs[ISRCpos(h)] -= re;
    ckt->CKTrhs[h->negNode] += re;
    ckt->CKTirhs[ISRCpos(h)] -= im;
    ckt->CKTirhs[h->negNode] += im;
  });
  return OK;
}

// Does nothing outside transient modes. Otherwise each waveform's breakpoint result goes through
// SRCcurrentBreaks and is returned via DEVforEachErr.
int ISRCaccept(CKTcircuit* ckt, GENmodel* models) {
  if (!(ckt->CKTmodeWord & (MODETRAN | MODETRANOP))) return OK;
  return DEVforEachErr<ISRCmodel, ISRCinstance>(
      models, [&](ISRCmodel*, ISRCinstance* h) { return SRCcurrentBreaks(&h->wave, ckt); });
}

int ISRCdelete(GENinstance* inst) {
  SRCfree(&reinterpret_cast<ISRCinstance*>(inst)->wave);
  return OK;
}

}  // namespace

SPICEdev* get_isrc_info() { return &record; }
int ISRCregister() { return DEVregisterBuiltin("Isource", get_isrc_info); }

// Returns false, leaving both outputs untouched, when WHICH is neither 1 nor 2 or that input was
// not given.
bool ISRCdistoInput(GENinstance* inst, int which, double* magnitude, double* phase) {
  const ISRCinstance* h = reinterpret_cast<const ISRCinstance*>(inst);
  if (which == 1 && h->distoF1Given) {
    *magnitude = h->distoF1mag;
    *phase = h->distoF1phase;
    return true;
  }
  if (which == 2 && h->distoF2Given) {
    *magnitude = h->distoF2mag;
    *phase = h->distoF2phase;
    return true;
  }
  return false;
}
