// Voltage source loads (DC and transient, AC, pole-zero), breakpoints, delete, and the
// two operations of the S-parameter analysis.
#include <cmath>

#include "alloc.h"
#include "densemat.h"
#include "vsrc.h"
#include "vsrcdefs.h"

namespace {
// The ±1 pairs put the branch current into the drive-node and V- equations and make the branch row
// read their voltage difference, which the load sets equal to the right-hand side.
inline void stampBranch(VSRCinstance* h) {
  *h->posBr += 1.0;
  *h->negBr -= 1.0;
  *h->brPos += 1.0;
  *h->brNeg -= 1.0;
}
// Conductance 1/z0 between V+ and the internal node; sources that are not ports add nothing.
inline void stampPort(VSRCinstance* h) {
  if (!h->isPort) return;
  *h->posPos += h->portG;
  *h->resRes += h->portG;
  *h->posRes -= h->portG;
  *h->resPos -= h->portG;
}
}  // namespace

double VSRCvalue(VSRCinstance* h, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  // An operating point or DC sweep with a given DC value uses dcValue scaled by the source factor.
  // Otherwise the waveform is evaluated at time 0 in DC modes and at the current time elsewhere.
  if ((mode & (MODEDCOP | MODEDCTRANCURVE)) && h->dcGiven) return h->dcValue * ckt->CKTsourceScale;
  double t = (mode & MODEDC) ? 0.0 : ckt->CKTcurTime;
  int kind = h->wave.function;
  double v;
  if (kind > SRC_PORT || kind == SRC_NONE || kind == 9)
    v = h->dcValue;
  else if (kind == SRC_PORT)
    // The sinusoid of a port rides on its DC value.
    v = h->dcValue + h->portVA * std::cos(h->portOmega * t);
  else
    v = SRCvalue(&h->wave, ckt, t, SRC_VOLTAGE, h->gen.GENname, h->dcValue, h->dcGiven);
  // The transient operating point scales waveform values by CKTsourceScale.
  if (mode & MODETRANOP) v *= ckt->CKTsourceScale;
  return v;
}

int VSRCload(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      VSRCinstance* h = reinterpret_cast<VSRCinstance*>(g);
      stampBranch(h);
      stampPort(h);
      ckt->CKTrhs[h->branch] += VSRCvalue(h, ckt);
      // Loading stops at the first instance whose waveform failed, after that instance is stamped;
      // later instances are left unloaded.
      if (h->wave.failed) return E_PARMVAL;  // transient-noise data used up
    }
  return OK;
}

int VSRCacLoad(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    stampBranch(h);
    stampPort(h);
    double re = h->acReal, im = h->acImag;
    // In AC-noise and S-parameter modes the stored phasor is not applied.
    if (mode & (MODEACNOISE | MODESP)) re = im = 0.0;  // the noise input and ports drive on their own
    ckt->CKTrhs[h->branch] += re;
    ckt->CKTirhs[h->branch] += im;
  });
  return OK;
}

// A source with an AC input becomes an open circuit (brBr forces zero branch current). Any other
// source becomes a short.
int VSRCpzLoad(GENmodel* models, CKTcircuit*, SPcomplex*) {
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    *h->posBr += 1.0;
    *h->negBr -= 1.0;
    if (h->acGiven) {
      if (h->brBr) *h->brBr += 1.0;  // open circuit
    } else {
      *h->brPos += 1.0;  // short
      *h->brNeg -= 1.0;
    }
  });
  return OK;
}

int VSRCaccept(CKTcircuit* ckt, GENmodel* models) {
  // Breakpoints are only scheduled in transient modes.
  if (!(ckt->CKTmodeWord & (MODETRAN | MODETRANOP))) return OK;
  return DEVforEachErr<VSRCmodel, VSRCinstance>(
      models, [&](VSRCmodel*, VSRCinstance* h) { return SRCvoltageBreaks(&h->wave, ckt); });
}

int VSRCdelete(GENinstance* inst) {
  SRCfree(&reinterpret_cast<VSRCinstance*>(inst)->wave);
  return OK;
}

int VSRCspinit(GENmodel* models, CKTcircuit* ckt, CMat* zref, CMat* gn, CMat* gninv) {
  // Each port k = portNum-1 gets z0 and g = 2*portScale = 1/sqrt(z0) on the diagonals: 50 ohm
  // gives about 0.1414 and 7.07.
  if (!(ckt->CKTmodeWord & MODESP) && !(ckt->CKTactiveAnalysis & 0x10)) return OK;
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    if (!h->isPort) return;
    int k = h->portNum - 1;
    double g = 2 * h->portScale;
    cmat_set(zref, k, k, cx_make(h->z0, 0));
    cmat_set(gn, k, k, cx_make(g, 0));
    cmat_set(gninv, k, k, cx_make(1.0 / g, 0));
  });
  return OK;
}

int VSRCspupdate(GENmodel* models, CKTcircuit* ckt, int activePort) {
  if (!(ckt->CKTmodeWord & MODESP)) return OK;
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    // Only the active port's branch gets the unit excitation.
    if (h->isPort) ckt->CKTrhs[h->branch] += h->portNum == activePort ? 1.0 : 0.0;
  });
  return OK;
}
