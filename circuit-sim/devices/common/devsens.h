#pragma once
// Helpers shared by the devices' sensitivity operations.
#include <cmath>

#include "devcommon.h"
#include "sensinfo.h"

// Gives every instance that asked for sensitivity (non-zero parameter number) the next
// number of the record's counter, in model and instance list order. Numbers start at 1.
template <class M, class I>
int DEVsenNumber(SENstruct* info, GENmodel* models) {
  DEVforEach<M, I>(models, [&](M*, I* h) {
    if (h->senParmNo) h->senParmNo = ++info->SENparms;
  });
  return OK;
}

// True when a charge-storing device adds nothing to the DC or transient sensitivity
// right-hand side: DC sensitivity, the transient's initial operating point, or the first
// point of a transient sensitivity.
inline bool DEVsenSkipLoad(const CKTcircuit* ckt, const SENstruct* info) {
  unsigned mode = ckt->CKTmodeWord;
  return info->SENmode == SEN_DC || (mode & MODETRANOP) || (info->SENmode == SEN_TRAN && (mode & MODEINITTRAN));
}

// Second integration coefficient as used by the sensitivity loads (0 at first order).
inline double DEVsenAg1(const CKTcircuit* ckt) { return ckt->CKTintegOrder == 1 ? 0.0 : ckt->CKTintegCoeffs[1]; }

// Extra state slots per charge-storing instance: two per parameter in transient
// sensitivity (the parameter counter is final once the sensitivity set-up has run).
inline int DEVsenTranStates(const CKTcircuit* ckt) {
  const SENSinfo* info = CKTsenInfo(ckt);
  return info && info->SENmode == SEN_TRAN ? 2 * info->SENparms : 0;
}

// Sensitivity outputs of an instance with parameter number P, read from the circuit's
// record at the output row named by the selector (row selector + 1). WHICH: 1 real part,
// 2 imaginary part, 3 magnitude, 4 phase, 5 complex pair, 6 DC sensitivity. Without a
// record (or a parameter) the value is left untouched.
inline int DEVsenAsk(const CKTcircuit* ckt, int which, int p, IFvalue* value, const IFvalue* select) {
  const SENSinfo* info = CKTsenInfo(ckt);
  if (!info || p <= 0) return OK;
  if (!select || p > info->SENparms) return E_BADPARM;
  int row = select->iValue + 1;
  if (row < 1 || row >= ckt->CKTnextEqNumber) return E_BADPARM;
  if (which == 6) {
    if (!info->SEN_Sap) return E_BADPARM;
    value->rValue = info->SEN_Sap[row][p];
    return OK;
  }
  if (!info->SEN_RHS || !info->SEN_iRHS) return E_BADPARM;
  double sr = info->SEN_RHS[row][p], si = info->SEN_iRHS[row][p];
  double vr = ckt->CKTrhsOld[row], vi = ckt->CKTirhsOld[row];
  double mag2 = vr * vr + vi * vi, mag = std::sqrt(mag2);
  switch (which) {
    case 1: value->rValue = sr; return OK;
    case 2: value->rValue = si; return OK;
    case 3: value->rValue = mag == 0 ? 0.0 : (vr * sr + vi * si) / mag; return OK;
    case 4: value->rValue = mag2 == 0 ? 0.0 : (vr * si - vi * sr) / mag2; return OK;
    case 5: value->cValue.real = sr, value->cValue.imag = si; return OK;
    default: return E_BADPARM;
  }
}
