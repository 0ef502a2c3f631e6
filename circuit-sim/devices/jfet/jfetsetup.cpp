// JFET set-up: model and instance defaults, state slots, internal nodes and matrix elements;
// undoing it, initial conditions from a solution, and binding to the KLU solver.
#include "devfet3.h"
#include "devnode.h"
#include "jfetdefs.h"

namespace {

// Fills in a parameter the card left unset.
void def(double& v, bool given, double d) {
  if (!given) v = d;
}

void modelDefaults(JFETmodel* m) {
  // Any type other than +1 or -1 becomes n-channel.
  if (m->type != 1 && m->type != -1) m->type = 1;
  def(m->vt0, m->vt0Given, -2.0);
  def(m->beta, m->betaGiven, 1e-4);
  def(m->lambda, m->lambdaGiven, 0);
  def(m->rd, m->rdGiven, 0);
  def(m->rs, m->rsGiven, 0);
  def(m->cgs, m->cgsGiven, 0);
  def(m->cgd, m->cgdGiven, 0);
  def(m->pb, m->pbGiven, 1.0);
  def(m->is, m->isGiven, 1e-14);
  def(m->n, m->nGiven, 1.0);
  def(m->fc, m->fcGiven, 0.5);
  def(m->b, m->bGiven, 1.0);
  def(m->tcv, m->tcvGiven, 0);
  def(m->vtotc, m->vtotcGiven, 0);
  def(m->bex, m->bexGiven, 0);
  def(m->betatce, m->betatceGiven, 0);
  def(m->xti, m->xtiGiven, 3.0);
  def(m->eg, m->egGiven, 1.11);
  def(m->kf, m->kfGiven, 0);
  def(m->af, m->afGiven, 1.0);
  // nlev is an int, so it does not go through def.
  if (!m->nlevGiven) m->nlev = 2;
  def(m->gdsnoi, m->gdsnoiGiven, 1.0);
}

}  // namespace

// A zero resistance gives zero conductance instead of a division by zero; set-up and the
// temperature update both call this.
void JFETconductances(JFETmodel* m) {
  m->drainConductance = m->rd != 0 ? 1 / m->rd : 0;
  m->sourceConductance = m->rs != 0 ? 1 / m->rs : 0;
}

int JFETelements(JFETinstance* h, DEVelem* out) { return FET3elements(h, JFETdrainNode(h), out); }

int JFETsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    JFETmodel* m = reinterpret_cast<JFETmodel*>(gm);
    modelDefaults(m);
    JFETconductances(m);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      JFETinstance* h = reinterpret_cast<JFETinstance*>(g);
      if (!h->areaGiven) h->area = 1;
      if (!h->mGiven) h->m = 1;
      // States are handed out consecutively: each instance takes JFETnumStates slots and advances
      // the shared counter.
      g->GENstate = *states;
      *states += JFETnumStates;
      // Internal source and drain nodes are requested only for a nonzero rs or rd, the source
      // first, and any error stops set-up.
      int err = DEVinternalNodeIf(ckt, g, m->rs != 0, 3, "source", &h->sourcePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rd != 0, 1, "drain", &h->drainPrime);
      if (err) return err;
      DEVelem e[DEV_MAX_ELEMENTS];
      // JFETelements fills e from the nodes just settled, so this has to follow node creation.
      if (int err2 = DEVgetElements(matrix, e, JFETelements(h, e))) return err2;
    }
  }
  return OK;
}

int JFETunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<JFETmodel, JFETinstance>(models, [&](JFETmodel*, JFETinstance* h) {
    DEVinternalNodeDelete(ckt, &h->gen, 1, &h->drainPrime);
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->sourcePrime);
  });
  return OK;
}

int JFETsetic(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhs;
  DEVforEach<JFETmodel, JFETinstance>(models, [&](JFETmodel*, JFETinstance* h) {
    // Unless given, the initial conditions are read from the present solution in circuit
    // orientation; load later multiplies them by type.
    if (!h->icVDSGiven) h->icVDS = v[JFETdrainNode(h)] - v[h->sourceNode];
    if (!h->icVGSGiven) h->icVGS = v[h->gateNode] - v[h->sourceNode];
  });
  return OK;
}

// The three bindings use the same JFETelements as set-up, so they see the same element list.
int JFETbindCSC(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSC<JFETmodel, JFETinstance, JFETelements>(models, ckt);
}
int JFETbindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<JFETmodel, JFETinstance, JFETelements>(models, ckt);
}
int JFETbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<JFETmodel, JFETinstance, JFETelements>(models, ckt);
}
