// MES set-up: model and instance defaults, state slots, internal nodes and matrix elements;
// undoing it, initial conditions from a solution, and binding to the KLU solver.
#include <cmath>

#include "devfet3.h"
#include "devnode.h"
#include "mesdefs.h"

namespace {

void def(double& v, bool given, double d) {
  if (!given) v = d;
}

void modelDefaults(MESmodel* m) {
  // Any type other than 1 or -1 becomes n-channel.
  if (m->type != 1 && m->type != -1) m->type = 1;
  def(m->vt0, m->vt0Given, -2.0);
  def(m->alpha, m->alphaGiven, 2.0);
  def(m->beta, m->betaGiven, 2.5e-3);
  def(m->lambda, m->lambdaGiven, 0);
  def(m->b, m->bGiven, 0.3);
  def(m->rd, m->rdGiven, 0);
  def(m->rs, m->rsGiven, 0);
  def(m->cgs, m->cgsGiven, 0);
  def(m->cgd, m->cgdGiven, 0);
  def(m->pb, m->pbGiven, 1.0);
  def(m->is, m->isGiven, 1e-14);
  def(m->fc, m->fcGiven, 0.5);
  def(m->kf, m->kfGiven, 0);
  def(m->af, m->afGiven, 1.0);
}

}  // namespace

// Derives the series conductances, the depletion bound fc pb and the critical voltage for junction
// limiting from the card; a zero resistance gives zero conductance.
int MEStemperature(GENmodel* models, CKTcircuit* ckt) {
  // Vt at 300.15 K: the device has no temperature dependence.
  const double vt0 = CONSTKoverQ * 300.15;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MESmodel* m = reinterpret_cast<MESmodel*>(gm);
    m->drainConductance = m->rd != 0 ? 1 / m->rd : 0;
    m->sourceConductance = m->rs != 0 ? 1 / m->rs : 0;
    m->deplCap = m->fc * m->pb;
    // Without saturation current the limiting voltage is taken at the smallest current the
    // engine computes with, never at infinity.
    const double isat = m->is > 0 ? m->is : ckt->CKTlogArgMin > 0 ? ckt->CKTlogArgMin : 1e-300;
    // With is = 1e-14 and vt about 0.02587 V, vcrit = vt ln(vt / (sqrt2 · 1e-14)), about 0.73 V.
    m->vcrit = vt0 * std::log(vt0 / (M_SQRT2 * isat));
  }
  return OK;
}

int MESelements(MESinstance* h, DEVelem* out) { return FET3elements(h, MESdrainNode(h), out); }

int MESsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MESmodel* m = reinterpret_cast<MESmodel*>(gm);
    modelDefaults(m);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MESinstance* h = reinterpret_cast<MESinstance*>(g);
      if (!h->areaGiven) h->area = 1;
      if (!h->mGiven) h->m = 1;
      // Each instance takes the next MESnumStates consecutive state slots.
      g->GENstate = *states;
      *states += MESnumStates;
      // The internal source and drain nodes are created only for nonzero rs and rd; the drain is
      // attempted only if the source step succeeded.
      int err = DEVinternalNodeIf(ckt, g, m->rs != 0, 3, "source", &h->sourcePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rd != 0, 1, "drain", &h->drainPrime);
      if (err) return err;
      DEVelem e[DEV_MAX_ELEMENTS];
      // Matrix elements are fetched after the internal nodes exist, since the element list refers
      // to them.
      if (int err2 = DEVgetElements(matrix, e, MESelements(h, e))) return err2;
    }
  }
  return OK;
}

int MESunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MESmodel, MESinstance>(models, [&](MESmodel*, MESinstance* h) {
    // Deletes the internal nodes in the reverse order of their creation.
    DEVinternalNodeDelete(ckt, &h->gen, 1, &h->drainPrime);
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->sourcePrime);
  });
  return OK;
}

int MESsetic(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhs;
  DEVforEach<MESmodel, MESinstance>(models, [&](MESmodel*, MESinstance* h) {
    // Initial conditions not given on the card are taken from the current solution as drain-source
    // and gate-source voltages.
    if (!h->icVDSGiven) h->icVDS = v[MESdrainNode(h)] - v[h->sourceNode];
    if (!h->icVGSGiven) h->icVGS = v[h->gateNode] - v[h->sourceNode];
  });
  return OK;
}

int MESbindCSC(GENmodel* models, CKTcircuit* ckt) {
  // The three binders share the element list from MESelements.
  return DEVbindCSC<MESmodel, MESinstance, MESelements>(models, ckt);
}
int MESbindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<MESmodel, MESinstance, MESelements>(models, ckt);
}
int MESbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<MESmodel, MESinstance, MESelements>(models, ckt);
}
