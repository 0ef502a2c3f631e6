#pragma once
// Helpers shared by the devices' sensitivity operations.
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
