// Resistor set-up, temperature and the resistance update.
#include <cmath>

#include "resdefs.h"

// Lists the four entries as (address to fill, row, column) and returns the count. Setup and the
// CSC binders both use it.
int RESelements(RESinstance* h, DEVelem* out) {
  int p = RESpos(h), n = h->negNode;
  out[0] = {&h->posPos, p, p};
  out[1] = {&h->negNeg, n, n};
  out[2] = {&h->posNeg, p, n};
  out[3] = {&h->negPos, n, p};
  return 4;
}

// Model defaults are filled first, because the instance defaults below read them (width, length,
// bvMax).
int RESsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    RESmodel* m = reinterpret_cast<RESmodel*>(gm);
    // tnom falls back to the circuit's nominal temperature.
    if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
    if (!m->sheetResGiven) m->sheetRes = 0;
    if (!m->defWidthGiven) m->defWidth = 1e-5;
    if (!m->defLengthGiven) m->defLength = 1e-5;
    if (!m->tc1Given) m->tc1 = 0;
    if (!m->tc2Given) m->tc2 = 0;
    if (!m->tceGiven) m->tce = 0;
    if (!m->narrowGiven) m->narrow = 0;
    if (!m->shortGiven) m->shorten = 0;
    if (!m->kfGiven) m->kf = 0;
    if (!m->afGiven) m->af = 1;
    if (!m->lfGiven) m->lf = 1;
    if (!m->wfGiven) m->wf = 1;
    if (!m->efGiven) m->ef = 1;
    // A default of 1e99 keeps the safe-operating-area check silent unless a limit is given.
    if (!m->bvMaxGiven) m->bvMax = 1e99;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      RESinstance* h = reinterpret_cast<RESinstance*>(g);
      if (!h->widthGiven) h->width = m->defWidth;
      if (!h->lengthGiven) h->length = m->defLength;
      if (!h->scaleGiven) h->scale = 1;
      if (!h->mGiven) h->m = 1;
      if (!h->noisyGiven) h->noisy = 1;
      if (!h->bvMaxGiven) h->bvMax = m->bvMax;
      // For example, width 10e-6, length 20e-6, narrow = shorten = 0 and wf = lf = 1 give 2e-10.
      if (h->widthGiven || h->lengthGiven)
        h->noiseArea = std::pow(h->width - 2 * m->narrow, m->wf) * std::pow(h->length - 2 * m->shorten, m->lf);
      else
        h->noiseArea = 1.0;
      DEVelem e[4];
      RESelements(h, e);
      // Setup fails with E_NOMEM as soon as any of the four elements cannot be obtained.
      for (auto& el : e)
        if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return E_NOMEM;
    }
  }
  return OK;
}

// A given resistance is used as is. Otherwise the sheet geometry is tried, then the model R, then
// 1 mOhm. For example, length 100e-6, width 10e-6 and rsh 50 give 500 Ohm.
void RESupdate(RESmodel* m, RESinstance* h, bool withMessages) {
  double r = h->resist;
  if (!h->resGiven) {
    if (h->length * h->width * m->sheetRes > 0.0) {
      r = (h->length - 2 * m->shorten) / (h->width - 2 * m->narrow) * m->sheetRes;
    } else if (m->resGiven) {
      r = m->res;
    } else {
      r = 0.001;
      if (withMessages)
        DEVreport(ERR_WARNING, "%s: resistance too low or not given, set to 1 mOhm", h->gen.GENname);
    }
    h->resist = r;
  }
  // The temperature offset includes dtemp on top of the instance temperature.
  double dT = h->temp + h->dtemp - m->tnom;
  double factor;
  // Precedence: instance tce, then model tce, each as 1.01^(dT*tce). Otherwise a polynomial in
  // which the instance tc1 and tc2 override the model's. For example, dT = 10 and tc1 = 0.001 give
  // 1.01.
  if (h->tceGiven)
    factor = std::pow(1.01, dT * h->tce);
  else if (m->tceGiven)
    factor = std::pow(1.01, dT * m->tce);
  else {
    double tc1 = h->tc1Given ? h->tc1 : m->tc1;
    double tc2 = h->tc2Given ? h->tc2 : m->tc2;
    factor = 1.0 + tc1 * dT + tc2 * dT * dT;
  }
  if (!h->scaleGiven) h->scale = 1.0;
  double mult = h->mGiven ? h->m : 1.0;
  // For example, r = 500, factor = 1.01, scale = 1 and m = 2 give 2/505, about 3.96e-3.
  h->conduct = mult / (r * factor * h->scale);
  // A given AC resistance gets its own conductance; otherwise acResist copies r and acConduct
  // copies conduct.
  if (h->acGiven) {
    h->acConduct = mult / (factor * h->acResist * h->scale);
  } else {
    h->acResist = r;
    h->acConduct = h->conduct;
  }
}

// The temperature is taken from the circuit before each update, and the update runs with messages
// on.
int REStemp(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<RESmodel, RESinstance>(models, [&](RESmodel* m, RESinstance* h) {
    DEVinstanceTemperature(ckt, &h->gen, &h->temp, h->tempGiven, &h->dtemp, h->dtempGiven);
    RESupdate(m, h, true);
  });
  return OK;
}
