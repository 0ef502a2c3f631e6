// Capacitor set-up and temperature.
#include "capdefs.h"
#include "devsens.h"

// Always lists exactly four elements, in the order matching the four handle fields.
int CAPelements(CAPinstance* h, DEVelem* out) {
  int p = CAPpos(h), n = h->negNode;
  out[0] = {&h->posPos, p, p};
  out[1] = {&h->negNeg, n, n};
  out[2] = {&h->posNeg, p, n};
  out[3] = {&h->negPos, n, p};
  return 4;
}

// Fills model defaults and then instance defaults, state slots and matrix handles. It returns
// E_NOMEM at the first element the solver cannot supply, which leaves later instances without
// set-up.
int CAPsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    CAPmodel* m = reinterpret_cast<CAPmodel*>(gm);
    if (!m->capGiven) m->cap = 0;
    if (!m->cjswGiven) m->cjsw = 0;
    if (!m->defWidthGiven) m->defWidth = 1e-5;
    if (!m->defLengthGiven) m->defLength = 0;
    // Narrow and short default to twice del, so these lines must run before del itself is
    // defaulted to 0.
    if (!m->narrowGiven) m->narrow = m->delGiven ? 2 * m->del : 0;
    if (!m->shortGiven) m->shorten = m->delGiven ? 2 * m->del : 0;
    if (!m->delGiven) m->del = 0;
    if (!m->tc1Given) m->tc1 = 0;
    if (!m->tc2Given) m->tc2 = 0;
    if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
    // When no junction capacitance is given, it is derived from thick if thick is positive, using
    // di when that is given. This must precede the lines that zero di and thick.
    if (!m->cjGiven) {
      if (m->thickGiven && m->thick > 0)
        m->cj = m->diGiven ? 8.854187817620389e-12 * m->di / m->thick : 3.453133248871952e-11 / m->thick;
      else
        m->cj = 0;
    }
    if (!m->diGiven) m->di = 0;
    if (!m->thickGiven) m->thick = 0;
    // With no limit given, bvMax is 1e99, so CAPsoaCheck warns only above that voltage. Instances
    // without their own bvMax inherit it just below.
    if (!m->bvMaxGiven) m->bvMax = 1e99;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      CAPinstance* h = reinterpret_cast<CAPinstance*>(g);
      if (!h->lengthGiven) h->length = 0;
      if (!h->bvMaxGiven) h->bvMax = m->bvMax;
      // Each instance takes two slots (charge, current) plus whatever DEVsenTranStates adds for
      // transient sensitivity.
      h->gen.GENstate = *states;
      *states += 2 + DEVsenTranStates(ckt);
      DEVelem e[4];
      CAPelements(h, e);
      for (auto& el : e)
        if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return E_NOMEM;
    }
  }
  return OK;
}

// The base capacitance comes from the instance value first, then the model's cap, then geometry.
// For example, cj = 1e-3, cjsw = 0, width 1e-5, length 2e-5 and narrow = shorten = 0 give 2e-13.
// Since length defaults to 0, an instance without a given length gets only the sidewall term. The
// result is scaled by 1 + tc1*dT + tc2*dT^2 and by scale; tc1 = 0.001 with dT = 10 gives 1.01.
int CAPtemp(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<CAPmodel, CAPinstance>(models, [&](CAPmodel* m, CAPinstance* h) {
    DEVinstanceTemperature(ckt, &h->gen, &h->temp, h->tempGiven, &h->dtemp, h->dtempGiven);
    if (!h->widthGiven) h->width = m->defWidth;
    if (!h->scaleGiven) h->scale = 1.0;
    if (!h->mGiven) h->m = 1.0;
    double c0;
    if (h->capGiven) {
      c0 = h->capGivenValue;
    } else if (m->capGiven) {
      c0 = m->cap;
    } else {
      double w = h->width - m->narrow, l = h->length - m->shorten;
      c0 = m->cj * w * l + 2 * m->cjsw * (w + l);
    }
    // dT measures the instance temperature plus its offset from the model's nominal temperature.
    double dT = h->temp + h->dtemp - m->tnom;
    double tc1 = h->tc1Given ? h->tc1 : m->tc1;
    double tc2 = h->tc2Given ? h->tc2 : m->tc2;
    h->capac = (1 + tc1 * dT + tc2 * dT * dT) * c0 * h->scale;
  });
  return OK;
}
