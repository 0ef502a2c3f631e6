// The independent voltage source's device record and its set and ask operations.
#include "vsrc.h"

#include <cmath>

#include "alloc.h"
#include "vsrcdefs.h"

namespace {

// The rows come from vsrc.def, expanded through DEV_PARM_ROW, so the table length and
// instanceCount follow from that file.
IFparm instanceTable[] = {
#define VSRC_INST DEV_PARM_ROW
#include "vsrc.def"
#undef VSRC_INST
};

// Counts and sizes live in variables because the device record stores pointers to them.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
// The source has no model parameters: the count is 0 and modelParms stays null.
int modelCount = 0;
// One count of 2 serves as both the terminal count and the number of terminal names.
int terminalCount = 2;
const char* const terminalNames[] = {"V+", "V-"};
int instanceSize = sizeof(VSRCinstance);
int modelSize = sizeof(VSRCmodel);

// Built once during static initialization. The value-initialized SPICEdev leaves every hook not
// set here null.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "Vsource";
  d.DEVpublic.description = "Independent voltage source";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = nullptr;
  d.DEVpublic.flags = 1;
  d.DEVparam = VSRCparam;
  d.DEVload = VSRCload;
  d.DEVsetup = VSRCsetup;
  d.DEVunsetup = VSRCunsetup;
  d.DEVpzSetup = VSRCpzSetup;
  d.DEVtemperature = VSRCtemp;
  d.DEVfindBranch = VSRCfindBranch;
  d.DEVacLoad = VSRCacLoad;
  d.DEVaccept = VSRCaccept;
  d.DEVdelete = VSRCdelete;
  d.DEVask = VSRCask;
  d.DEVpzLoad = VSRCpzLoad;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = VSRCbindCSC;
  d.DEVbindCSCComplex = VSRCbindCSCComplex;
  d.DEVbindCSCComplexToReal = VSRCbindCSCComplexToReal;
  return d;
}();

// Magnitude and phase of a distortion input (0 to 2 values).
int setDisto(const IFvalue* value, double* mag, double* phase) {
  // No values give magnitude 1 and phase 0, and one value gives phase 0. With more than two values
  // E_BADPARM is returned and neither output is written.
  int n = value->v.numValue;
  if (n > 2) return E_BADPARM;
  *mag = n > 0 ? value->v.vec.rVec[0] : 1.0;
  *phase = n > 1 ? value->v.vec.rVec[1] : 0.0;
  return OK;
}

}  // namespace

// Accessor handed to DEVregisterBuiltin, which registers the record under the name "Vsource".
SPICEdev* get_vsrc_info() { return &record; }
int VSRCregister() { return DEVregisterBuiltin("Vsource", get_vsrc_info); }

// Each case stores the value and sets its Given flag. The trailing select argument is ignored.
int VSRCparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  VSRCinstance* h = reinterpret_cast<VSRCinstance*>(inst);
  switch (id) {
    case VSRC_DC: h->dcValue = value->rValue; h->dcGiven = true; return OK;
    // acGiven is set even for an empty vector. Missing magnitude and phase are defaulted later in
    // VSRCtemp, so "AC 2" ends up as magnitude 2, phase 0.
    case VSRC_AC: {
      int n = value->v.numValue;
      if (n > 2) return E_BADPARM;
      h->acGiven = true;
      if (n >= 1) {
        h->acMag = value->v.vec.rVec[0];
        h->acMagGiven = true;
      }
      if (n >= 2) {
        h->acPhase = value->v.vec.rVec[1];
        h->acPhaseGiven = true;
      }
      return OK;
    }
    // The scalar forms also mark the AC input as given.
    case VSRC_AC_MAG: h->acMag = value->rValue; h->acGiven = h->acMagGiven = true; return OK;
    case VSRC_AC_PHASE: h->acPhase = value->rValue; h->acGiven = h->acPhaseGiven = true; return OK;
    // The waveform kind and its values go to SRCsetFunction on h->wave, and its return code is
    // passed back unchanged.
    case VSRC_PULSE: return SRCsetFunction(&h->wave, SRC_PULSE, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_SINE: return SRCsetFunction(&h->wave, SRC_SINE, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_EXP: return SRCsetFunction(&h->wave, SRC_EXP, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_PWL: return SRCsetFunction(&h->wave, SRC_PWL, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_SFFM: return SRCsetFunction(&h->wave, SRC_SFFM, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_AM: return SRCsetFunction(&h->wave, SRC_AM, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_TRNOISE: return SRCsetFunction(&h->wave, SRC_TRNOISE, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_TRRANDOM: return SRCsetFunction(&h->wave, SRC_TRRANDOM, value, inst->GENname, SRC_VOLTAGE);
    case VSRC_R: return SRCsetRepeat(&h->wave, value->rValue);
    case VSRC_TD: h->wave.td = value->rValue; return OK;
    case VSRC_D_F1: {
      int err = setDisto(value, &h->distoF1mag, &h->distoF1phase);
      // The Given flags are only set when setDisto accepts the vector.
      if (!err) h->distoGiven = h->distoF1Given = true;
      return err;
    }
    case VSRC_D_F2: {
      int err = setDisto(value, &h->distoF2mag, &h->distoF2phase);
      if (!err) h->distoGiven = h->distoF2Given = true;
      return err;
    }
    // Any number of 1 or more makes the source a port. If z0 is not yet positive it defaults to 50
    // ohm and portVA is derived from the current pwr: 1 mW gives sqrt(0.2), about 0.447 V.
    // VSRCtemp decides isPort and portVA again.
    case VSRC_PORTNUM:
      h->portNum = value->iValue;
      h->portNumGiven = true;
      h->isPort = h->portNum >= 1;
      if (!(h->z0 > 0)) {
        h->z0 = 50.0;
        h->portVA = std::sqrt(4 * h->pwr * 50.0);
      }
      return OK;
    case VSRC_PORTZ0:
      h->z0 = value->rValue;
      h->z0Given = true;
      // portVA follows z0 at once, using whatever pwr holds at this point.
      h->portVA = std::sqrt(4 * h->pwr * h->z0);
      return OK;
    case VSRC_PORTFREQ:
      h->freq = value->rValue;
      h->freqGiven = true;
      // Giving a frequency or power switches the waveform to SRC_PORT, so VSRCvalue drives the
      // port sinusoid.
      h->wave.function = SRC_PORT;
      return OK;
    case VSRC_PORTPWR:
      h->pwr = value->rValue;
      h->pwrGiven = true;
      h->wave.function = SRC_PORT;
      return OK;
    case VSRC_PORTPHASE: h->phase = value->rValue; h->phaseGiven = true; return OK;
    default: return E_BADPARM;
  }
}

// Reads back the stored values. The select argument is ignored.
int VSRCask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  VSRCinstance* h = reinterpret_cast<VSRCinstance*>(inst);
  switch (id) {
    case VSRC_DC: value->rValue = h->dcValue; return OK;
    case VSRC_AC_MAG: value->rValue = h->acMag; return OK;
    case VSRC_AC_PHASE: value->rValue = h->acPhase; return OK;
    case VSRC_AC_REAL: value->rValue = h->acReal; return OK;
    case VSRC_AC_IMAG: value->rValue = h->acImag; return OK;
    case VSRC_R: value->rValue = h->wave.repeatTime; return OK;
    case VSRC_TD: value->rValue = h->wave.td; return OK;
    case VSRC_PORTZ0: value->rValue = h->z0; return OK;
    case VSRC_PORTFREQ: value->rValue = h->freq; return OK;
    case VSRC_PORTPWR: value->rValue = h->pwr; return OK;
    case VSRC_PORTPHASE: value->rValue = h->phase; return OK;
    case VSRC_AC:
      value->v.numValue = 2;
      // The two-element vector is newly allocated for each query and handed to the caller.
      value->v.vec.rVec = TMALLOC(double, 2);
      value->v.vec.rVec[0] = h->acMag;
      value->v.vec.rVec[1] = h->acPhase;
      return OK;
    case VSRC_PULSE: case VSRC_SINE: case VSRC_EXP: case VSRC_PWL: case VSRC_SFFM: case VSRC_FCN_COEFFS:
    case VSRC_AM: case VSRC_TRNOISE: case VSRC_TRRANDOM:
      // Every waveform id, and the coefficient id, returns the coefficients of whatever waveform
      // the instance holds, not only those of the kind asked for.
      SRCaskCoeffs(&h->wave, value);
      return OK;
    case VSRC_FCN_TYPE: value->iValue = h->wave.function; return OK;
    case VSRC_FCN_ORDER: value->iValue = h->wave.order; return OK;
    case VSRC_PORTNUM: value->iValue = h->portNum; return OK;
    case VSRC_POS_NODE: value->iValue = VSRCpos(h); return OK;
    case VSRC_NEG_NODE: value->iValue = h->negNode; return OK;
    case VSRC_CURRENT:
    case VSRC_POWER:
      // Current is the branch unknown of the last solution, and power multiplies it by DEVvolt
      // across V+ and V-. Both are refused during AC analysis. Before any solution exists they
      // read 0.
      if (DEVinAc(ckt))
        return DEVaskRefused("Current and power not available in ac analysis", "VSRCask",
                             id == VSRC_CURRENT ? E_NOCURRENT : E_NOPOWER);
      if (!ckt->CKTrhsOld) {
        value->rValue = 0.0;
        return OK;
      }
      value->rValue = ckt->CKTrhsOld[h->branch];
      if (id == VSRC_POWER) value->rValue *= DEVvolt(ckt, VSRCpos(h), h->negNode);
      return OK;
    default: return E_BADPARM;
  }
}

bool VSRCdistoInput(GENinstance* inst, int which, double* magnitude, double* phase) {
  const VSRCinstance* h = reinterpret_cast<const VSRCinstance*>(inst);
  // Only a given F1 or F2 input fills the outputs. Any other which, or an input never given,
  // returns false and leaves both untouched.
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
