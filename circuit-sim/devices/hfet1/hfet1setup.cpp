// HFET1 set-up: model and instance defaults, state slots, internal nodes and matrix elements;
// undoing it, the temperature update, initial conditions from a solution, truncation of the
// gate charges, and binding to the KLU solver.
#include <cmath>

#include "devnode.h"
#include "hfet1defs.h"

namespace {

// Forces any type other than +1 or -1 to n-channel, then gives every real parameter that was not
// set its n- or p-channel default from hfet1.def; a row whose n default is NaN is left as it is
// for both polarities.
void modelDefaults(HFET1model* m, const CKTcircuit* ckt) {
  if (m->type != 1 && m->type != -1) m->type = 1;
  const bool n = m->type == 1;
#define HFET1_INST(...)
#define HFET1_MOD(...)
#define HFET1_REAL(kw, id, field, dn, dp, desc) \
  if (!m->field##Given && !std::isnan(double(dn))) m->field = n ? double(dn) : double(dp);
#include "hfet1.def"
#undef HFET1_INST
#undef HFET1_MOD
#undef HFET1_REAL
  // The default tf equals the circuit temperature, so for an instance at that temperature with no
  // dtemp the factor exp(t / tf) in HFET1temperature is e, about 2.718.
  if (!m->tfGiven) m->tf = ckt->CKTcircTemp;
}

// Maps a zero resistance to zero conductance instead of dividing by zero, in step with set-up,
// where a zero resistor makes no internal node.
double inverse(double r) { return r != 0 ? 1 / r : 0; }

}  // namespace

// Lists the 28 matrix entries of one instance as a pointer field plus row and column node. Set-up
// and the three bind functions all use this one list, so they see the same entries in the same
// order. When a charge node aliases a primed node, entries such as drainPrimeGd fall on the same
// position as drainPrimeDrainPrime.
int HFET1elements(HFET1instance* h, DEVelem* out) {
  const int D = HFET1drainNode(h), G = HFET1gateNode(h), S = HFET1sourceNode(h);
  const int DP = h->drainPrime, GP = h->gatePrime, SP = h->sourcePrime, DD = h->gdNode, SS = h->gsNode;
  int n = 0;
  out[n++] = {&h->drainDrainPrime, D, DP};
  out[n++] = {&h->gatePrimeDrainPrime, GP, DP};
  out[n++] = {&h->gatePrimeSourcePrime, GP, SP};
  out[n++] = {&h->sourceSourcePrime, S, SP};
  out[n++] = {&h->drainPrimeDrain, DP, D};
  out[n++] = {&h->drainPrimeGatePrime, DP, GP};
  out[n++] = {&h->drainPrimeSourcePrime, DP, SP};
  out[n++] = {&h->sourcePrimeGatePrime, SP, GP};
  out[n++] = {&h->sourcePrimeSource, SP, S};
  out[n++] = {&h->sourcePrimeDrainPrime, SP, DP};
  out[n++] = {&h->drainDrain, D, D};
  out[n++] = {&h->gatePrimeGatePrime, GP, GP};
  out[n++] = {&h->sourceSource, S, S};
  out[n++] = {&h->drainPrimeDrainPrime, DP, DP};
  out[n++] = {&h->sourcePrimeSourcePrime, SP, SP};
  out[n++] = {&h->drainPrimeGd, DP, DD};
  out[n++] = {&h->gdDrainPrime, DD, DP};
  out[n++] = {&h->gdGatePrime, DD, GP};
  out[n++] = {&h->gatePrimeGd, GP, DD};
  out[n++] = {&h->gdGd, DD, DD};
  out[n++] = {&h->sourcePrimeGs, SP, SS};
  out[n++] = {&h->gsSourcePrime, SS, SP};
  out[n++] = {&h->gsGatePrime, SS, GP};
  out[n++] = {&h->gatePrimeGs, GP, SS};
  out[n++] = {&h->gsGs, SS, SS};
  out[n++] = {&h->gateGate, G, G};
  out[n++] = {&h->gateGatePrime, G, GP};
  out[n++] = {&h->gatePrimeGate, GP, G};
  return n;
}

// Model defaults come first. Each instance then gets its size defaults, a block of HFET1numStates
// state slots taken from *states, and its internal nodes. Its matrix pointers come last, because
// they need the node numbers already fixed.
int HFET1setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    HFET1model* m = reinterpret_cast<HFET1model*>(gm);
    modelDefaults(m, ckt);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      HFET1instance* h = reinterpret_cast<HFET1instance*>(g);
      if (!h->lGiven) h->l = 1e-6;
      if (!h->wGiven) h->w = 2e-5;
      if (!h->mGiven) h->m = 1;
      g->GENstate = *states;
      *states += HFET1numStates;
      // Each primed node is made only when its resistor is nonzero; they are created source,
      // drain, gate, and unsetup deletes them in the reverse order.
      int err = DEVinternalNodeIf(ckt, g, m->rs != 0, 3, "source", &h->sourcePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rd != 0, 1, "drain", &h->drainPrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rg != 0, 2, "gate", &h->gatePrime);
      // Without rf or ri the charge nodes collapse into the primed nodes, made or not.
      if (!err) {
        if (m->rf == 0) h->gdNode = h->drainPrime;
        else err = DEVinternalNode(ckt, g, 1, "gd", &h->gdNode);
      }
      if (!err) {
        if (m->ri == 0) h->gsNode = h->sourcePrime;
        else err = DEVinternalNode(ckt, g, 3, "gs", &h->gsNode);
      }
      // The first failure ends set-up for all later instances and models.
      if (err) return err;
      DEVelem e[DEV_MAX_ELEMENTS];
      // e has DEV_MAX_ELEMENTS entries, which must cover the 28 that HFET1elements writes.
      if (int err2 = DEVgetElements(matrix, e, HFET1elements(h, e))) return err2;
    }
  }
  return OK;
}

// Removes a charge node only when it was made on its own: positive and distinct from the primed
// node it would otherwise alias. dp and sp are read before any deletion, so the comparison sees
// the numbers set-up stored.
int HFET1unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<HFET1model, HFET1instance>(models, [&](HFET1model*, HFET1instance* h) {
    const int dp = h->drainPrime, sp = h->sourcePrime;
    if (h->gsNode > 0 && h->gsNode != sp) CKTdltNNum(ckt, h->gsNode);
    if (h->gdNode > 0 && h->gdNode != dp) CKTdltNNum(ckt, h->gdNode);
    h->gsNode = h->gdNode = 0;
    DEVinternalNodeDelete(ckt, &h->gen, 2, &h->gatePrime);
    DEVinternalNodeDelete(ckt, &h->gen, 1, &h->drainPrime);
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->sourcePrime);
  });
  return OK;
}

int HFET1temperature(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    HFET1model* m = reinterpret_cast<HFET1model*>(gm);
    m->drainConductance = inverse(m->rd);
    m->sourceConductance = inverse(m->rs);
    m->gateConductance = inverse(m->rg);
    m->gi = inverse(m->ri);
    m->gf = inverse(m->rf);
    m->deltaSqr = m->delta * m->delta;
    // vto carries the polarity: a p-channel vt0 of -0.15 gives vto = +0.15.
    const double vto = m->type * m->vt0;
    if (!m->vt2Given) m->vt2 = vto;
    // vt1 and vt2 keep their Given flags false, so each call recomputes them from the present vt0,
    // nmax, di and epsi.
    if (!m->vt1Given) m->vt1 = vto + CHARGE * m->nmax * m->di / m->epsi;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      HFET1instance* h = reinterpret_cast<HFET1instance*>(g);
      if (!h->dtempGiven) h->dtemp = 0;
      if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
      // The coefficients act linearly on the offset from nominal: at dt = 10 K, tVto = vto - 10
      // kvto and tMu = mu - 10 kmu.
      const double t = h->temp, dt = t - ckt->CKTnominalTemp, vt = CONSTKoverQ * t;
      h->tLambda = m->lambda + m->klambda * dt;
      h->tMu = m->mu - m->kmu * dt;
      h->tVto = vto - m->kvto * dt;
      h->n0 = m->epsi * m->eta * vt / 2 / CHARGE / (m->di + m->deltad);
      h->n02 = m->eta2Given ? m->epsi * m->eta2 * vt / 2 / CHARGE / m->d2 : 0;
      h->gchi0 = CHARGE * h->w * h->tMu / h->l;
      h->cf = 0.5 * m->epsi * h->w;
      h->imax = CHARGE * m->nmax * m->vs * h->w;
      // Half the gate area scales the saturation and leakage currents; the default 2e-5 by 1e-6
      // gives 1e-11.
      const double half = h->w * h->l / 2;
      h->is1d = m->js1d * half;
      h->is2d = m->js2d * half;
      h->is1s = m->js1s * half;
      h->is2s = m->js2s * half;
      h->iso = m->astar * half;
      h->ggrwl = m->ggr * half;
      h->tFgds = m->fgds * std::exp(t / m->tf);
      h->tDelf = m->delf * std::exp(t / m->tf);
    }
  }
  return OK;
}

// Fills each initial voltage not given from the present solution at the external terminals.
int HFET1setic(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhs;
  DEVforEach<HFET1model, HFET1instance>(models, [&](HFET1model*, HFET1instance* h) {
    if (!h->icVDSGiven) h->icVDS = v[HFET1drainNode(h)] - v[HFET1sourceNode(h)];
    if (!h->icVGSGiven) h->icVGS = v[HFET1gateNode(h)] - v[HFET1sourceNode(h)];
  });
  return OK;
}

// Limits the time step by the truncation error of both gate charges.
int HFET1trunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<HFET1model, HFET1instance>(models, [&](HFET1model*, HFET1instance* h) {
    CKTchargeTruncError(h->gen.GENstate + HFET1qgs, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + HFET1qgd, ckt, timeStep);
  });
  return OK;
}

int HFET1bindCSC(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSC<HFET1model, HFET1instance, HFET1elements>(models, ckt);
}
int HFET1bindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<HFET1model, HFET1instance, HFET1elements>(models, ckt);
}
int HFET1bindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<HFET1model, HFET1instance, HFET1elements>(models, ckt);
}
