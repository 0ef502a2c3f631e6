// HFET2 set-up: model and instance defaults, state slots, internal nodes and matrix elements;
// undoing it, the temperature update, initial conditions from a solution, truncation of the
// gate charges, and binding to the KLU solver.
#include <cmath>

#include "devfet3.h"
#include "devnode.h"
#include "hfet2defs.h"

namespace {

// Forces any type other than exactly 1 or -1 to 1 (n-channel). The X-macro over hfet2.def expands
// only the HFET2_REAL rows, and each one fills a parameter that was not given. It uses the
// n-channel default dn or the p-channel default dp. A NaN dn gives 0 for either polarity. For
// example, type 0 becomes 1, so the dn defaults apply.
void modelDefaults(HFET2model* m) {
  if (m->type != 1 && m->type != -1) m->type = 1;
  const bool n = m->type == 1;
#define HFET2_INST(...)
#define HFET2_MOD(...)
#define HFET2_REAL(kw, id, field, dn, dp, desc) \
  if (!m->field##Given) m->field = std::isnan(double(dn)) ? 0.0 : n ? double(dn) : double(dp);
#include "hfet2.def"
#undef HFET2_INST
#undef HFET2_MOD
#undef HFET2_REAL
}

}  // namespace

// Setup and all three CSC binders build their element lists here, so the elements allocated in
// setup match the ones bound later.
int HFET2elements(HFET2instance* h, DEVelem* out) { return FET3elements(h, HFET2drainNode(h), out); }

// Works model by model: it applies the model defaults, then for each instance reserves state
// slots, defaults the geometry, makes internal nodes and allocates matrix elements. It returns the
// first error at once, and instances already handled keep their slots and nodes.
int HFET2setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    HFET2model* m = reinterpret_cast<HFET2model*>(gm);
    modelDefaults(m);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      HFET2instance* h = reinterpret_cast<HFET2instance*>(g);
      // GENstate is the base offset for this instance's HFET2numStates consecutive slots. HFET2qgs
      // and the other slot names index from it, for example in HFET2trunc.
      g->GENstate = *states;
      *states += HFET2numStates;
      if (!h->lGiven) h->l = 1e-6;
      if (!h->wGiven) h->w = 2e-5;
      if (!h->mGiven) h->m = 1;
      // An internal node is made only for a nonzero series resistance. The drain node is attempted
      // only if the source node succeeded.
      int err = DEVinternalNodeIf(ckt, g, m->rs != 0, 3, "source", &h->sourcePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rd != 0, 1, "drain", &h->drainPrime);
      if (err) return err;
      DEVelem e[DEV_MAX_ELEMENTS];
      // This runs after the internal nodes exist, so the element list is built from the final node
      // numbers.
      if (int err2 = DEVgetElements(matrix, e, HFET2elements(h, e))) return err2;
    }
  }
  return OK;
}

// Deletes the internal nodes in the reverse order of their creation in HFET2setup: drain first,
// then source.
int HFET2unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<HFET2model, HFET2instance>(models, [&](HFET2model*, HFET2instance* h) {
    DEVinternalNodeDelete(ckt, &h->gen, 1, &h->drainPrime);
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->sourcePrime);
  });
  return OK;
}

int HFET2temperature(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    HFET2model* m = reinterpret_cast<HFET2model*>(gm);
    // A zero resistance gives zero conductance instead of a division by zero, which matches setup
    // making no internal node in that case.
    m->drainConductance = m->rd != 0 ? 1 / m->rd : 0;
    m->sourceConductance = m->rs != 0 ? 1 / m->rs : 0;
    // Both follow vt0 as given, without the channel type.
    if (!m->vt1Given) m->vt1 = m->vt0 + CHARGE * m->nmax * m->di / m->epsi;
    if (!m->vt2Given) m->vt2 = m->vt0;
    m->deltaSqr = m->delta * m->delta;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      HFET2instance* h = reinterpret_cast<HFET2instance*>(g);
      // dtemp is defaulted first because the default instance temperature on the next line adds
      // it.
      if (!h->dtempGiven) h->dtemp = 0;
      if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
      // dt is measured from the nominal temperature, and vt is the thermal voltage at the instance
      // temperature.
      const double t = h->temp, dt = t - ckt->CKTnominalTemp, vt = CONSTKoverQ * t;
      h->tLambda = m->lambda + m->klambda * dt;
      h->tMu = m->mu - m->kmu * dt;
      h->tNmax = m->nmax - m->knmax * dt;
      // Unlike vt1 and vt2, tVto carries the type sign. For example, a p-channel vt0 of -0.15 with
      // no kvto shift gives 0.15.
      h->tVto = m->type * m->vt0 - m->kvto * dt;
      h->is = m->js * h->l * h->w / 2;
      h->ggrlw = m->ggr * h->l * h->w / 2;
      h->n0 = m->epsi * m->eta * vt / 2 / CHARGE / (m->di + m->deltad);
      // n02 stays 0 unless eta2 was given.
      h->n02 = m->eta2Given ? m->epsi * m->eta2 * vt / 2 / CHARGE / m->d2 : 0;
      h->gchi0 = h->w * CHARGE * h->tMu / h->l;
      h->imax = h->tNmax * CHARGE * m->vs * h->w;
      h->vcrit = vt * std::log(vt / (1e-11 * M_SQRT2));
    }
  }
  return OK;
}

// Fills only the initial voltages not given, using differences of the present solution vector
// CKTrhs.
int HFET2setic(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhs;
  DEVforEach<HFET2model, HFET2instance>(models, [&](HFET2model*, HFET2instance* h) {
    if (!h->icVDSGiven) h->icVDS = v[HFET2drainNode(h)] - v[h->sourceNode];
    if (!h->icVGSGiven) h->icVGS = v[h->gateNode] - v[h->sourceNode];
  });
  return OK;
}

// Limits the time step by the truncation error of the two gate charges, gate-source and
// gate-drain.
int HFET2trunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<HFET2model, HFET2instance>(models, [&](HFET2model*, HFET2instance* h) {
    CKTchargeTruncError(h->gen.GENstate + HFET2qgs, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + HFET2qgd, ckt, timeStep);
  });
  return OK;
}

int HFET2bindCSC(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSC<HFET2model, HFET2instance, HFET2elements>(models, ckt);
}
int HFET2bindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<HFET2model, HFET2instance, HFET2elements>(models, ckt);
}
int HFET2bindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<HFET2model, HFET2instance, HFET2elements>(models, ckt);
}
