// JFET2 set-up, unsetup, temperature update with the Parker-Skellern constants, initial
// conditions and binding to the KLU solver.
#include <cmath>

#include "devfet3.h"
#include "devnode.h"
#include "jfet2defs.h"

namespace {

// kRefTemp is the temperature, in kelvin, that pbo, the gate-potential scaling and the capacitance
// factors below are all referred to.
constexpr double kBoltz = CONSTboltz;
constexpr double kCharge = CHARGE;
constexpr double kOverQ = CONSTKoverQ;
constexpr double kRefTemp = 300.15;

// Writes the default only when the card did not set the parameter, so a value the user gave as
// zero is kept.
void def(double& v, bool given, double d) {
  if (!given) v = d;
}

void modelDefaults(JFET2model* m) {
  // Any type other than +1 or -1 is treated as n-channel.
  if (m->type != 1 && m->type != -1) m->type = 1;
  def(m->acgam, m->acgamGiven, 0);
  def(m->af, m->afGiven, 1);
  def(m->beta, m->betaGiven, 1e-4);
  def(m->cds, m->cdsGiven, 0);
  def(m->cgd, m->cgdGiven, 0);
  def(m->cgs, m->cgsGiven, 0);
  def(m->delta, m->deltaGiven, 0);
  def(m->hfeta, m->hfetaGiven, 0);
  def(m->hfe1, m->hfe1Given, 0);
  def(m->hfe2, m->hfe2Given, 0);
  def(m->hfg1, m->hfg1Given, 0);
  def(m->hfg2, m->hfg2Given, 0);
  def(m->mvst, m->mvstGiven, 0);
  def(m->mxi, m->mxiGiven, 0);
  def(m->fc, m->fcGiven, 0.5);
  def(m->ibd, m->ibdGiven, 0);
  def(m->is, m->isGiven, 1e-14);
  def(m->kf, m->kfGiven, 0);
  def(m->lambda_, m->lambda_Given, 0);
  def(m->lfgam, m->lfgamGiven, 0);
  def(m->lfg1, m->lfg1Given, 0);
  def(m->lfg2, m->lfg2Given, 0);
  def(m->n, m->nGiven, 1);
  def(m->p, m->pGiven, 2);
  def(m->vbi, m->vbiGiven, 1);
  def(m->q, m->qGiven, 2);
  def(m->rd, m->rdGiven, 0);
  def(m->rs, m->rsGiven, 0);
  def(m->taud, m->taudGiven, 0);
  def(m->taug, m->taugGiven, 0);
  def(m->vbd, m->vbdGiven, 1);
  def(m->ver, m->verGiven, 0);
  def(m->vst, m->vstGiven, 0);
  def(m->vt0, m->vt0Given, -2);
  def(m->xc, m->xcGiven, 0);
  def(m->xi, m->xiGiven, 1000);
  def(m->z, m->zGiven, 1);
  // This must stay after the lfgam line because an unset hfgam copies the already defaulted lfgam;
  // the tests set lfgam 0.1 and read hfgam 0.1.
  def(m->hfgam, m->hfgamGiven, m->lfgam);
}

// Shift of the built-in potential at t, relative to kRefTemp. 1.1150877 is egfet evaluated at
// kRefTemp (1.16 - 7.02e-4*300.15²/1408.15 ≈ 1.115088), so at t = kRefTemp both gap and the log
// term are 0 and the shift is 0.
double potentialShift(double t) {
  const double vt = kOverQ * t;
  const double egfet = 1.16 - 7.02e-4 * t * t / (t + 1108);
  const double gap = -egfet / (2 * kBoltz * t) + 1.1150877 / (2 * kBoltz * kRefTemp);
  return -2 * vt * (1.5 * std::log(t / kRefTemp) + kCharge * gap);
}

}  // namespace

// Setup and the three bind functions all use this one entry list, so the bindings find entries in
// the same order setup allocated them.
int JFET2elements(JFET2instance* h, DEVelem* out) { return FET3elements(h, JFET2drainNode(h), out); }

// Fills model defaults, then, per instance, sets area and m to 1 if unset and reserves
// JFET2numStates state slots by advancing *states. It then adds the internal nodes and allocates
// the matrix entries. JFET2temperature reads rs, rd, fc and the other values filled here.
int JFET2setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    JFET2model* m = reinterpret_cast<JFET2model*>(gm);
    modelDefaults(m);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      JFET2instance* h = reinterpret_cast<JFET2instance*>(g);
      if (!h->areaGiven) h->area = 1;
      if (!h->mGiven) h->m = 1;
      g->GENstate = *states;
      *states += JFET2numStates;
      // A prime node is made only when the matching series resistance is nonzero. If the source
      // node fails, the drain node is skipped and the error returns before any entries are
      // allocated.
      int err = DEVinternalNodeIf(ckt, g, m->rs != 0, 3, "source", &h->sourcePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rd != 0, 1, "drain", &h->drainPrime);
      if (err) return err;
      DEVelem e[DEV_MAX_ELEMENTS];
      // Entries are requested only after the prime nodes exist, so they use the final node
      // numbers.
      if (int err2 = DEVgetElements(matrix, e, JFET2elements(h, e))) return err2;
    }
  }
  return OK;
}

int JFET2unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<JFET2model, JFET2instance>(models, [&](JFET2model*, JFET2instance* h) {
    // Removes the nodes in the reverse of their creation order: drain prime, then source prime.
    DEVinternalNodeDelete(ckt, &h->gen, 1, &h->drainPrime);
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->sourcePrime);
  });
  return OK;
}

int JFET2temperature(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    JFET2model* m = reinterpret_cast<JFET2model*>(gm);
    // An unset tnom follows the circuit's nominal temperature on every call.
    if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
    // A zero resistance gives zero conductance instead of a division by zero, matching setup,
    // which adds no prime node in that case.
    m->drainConductance = m->rd != 0 ? 1 / m->rd : 0;
    m->sourceConductance = m->rs != 0 ? 1 / m->rs : 0;
    // The clamp keeps 1 - fc at 0.05 or more, so the log below stays finite.
    if (m->fc > 0.95) {
      DEVreport(ERR_WARNING, "%s: Depletion cap. coefficient too large, limited to .95", gm->GENmodName);
      m->fc = 0.95;
    }
    m->xfc = std::log(1 - m->fc);
    // With fc = 0.5: xfc = ln 0.5 ≈ -0.693, capF2 = 0.5^1.5 ≈ 0.354, capF3 = 0.25.
    m->capF2 = std::exp(1.5 * m->xfc);
    m->capF3 = 1 - 1.5 * m->fc;
    const double fact1 = m->tnom / kRefTemp;
    // Refers vbi, which is given at tnom, back to kRefTemp. With tnom = kRefTemp, fact1 = 1 and
    // the shift is 0, so pbo = vbi, gmaold = 0 and cjfact = 1.
    m->pbo = (m->vbi - potentialShift(m->tnom)) / fact1;
    const double gmaold = (m->vbi - m->pbo) / m->pbo;
    m->cjfact = 1 / (1 + 0.5 * (4e-4 * (m->tnom - kRefTemp) - gmaold));
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      JFET2instance* h = reinterpret_cast<JFET2instance*>(g);
      if (!h->dtempGiven) h->dtemp = 0;
      if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
      const double t = h->temp, vt = kOverQ * t;
      // At t = tnom the exponent is 0, so tSatCurrent equals is.
      h->tSatCurrent = m->is * std::exp((t / m->tnom - 1) * 1.11 / vt);
      // Scales pbo forward to the instance temperature; at t = kRefTemp this is just pbo.
      h->tGatePotential = t / kRefTemp * m->pbo + potentialShift(t);
      const double gmanew = (h->tGatePotential - m->pbo) / m->pbo;
      const double cjfact1 = 1 + 0.5 * (4e-4 * (t - kRefTemp) - gmanew);
      h->tCgs = m->cgs * m->cjfact * cjfact1;
      h->tCgd = m->cgd * m->cjfact * cjfact1;
      h->tDepCapCorner = m->fc * h->tGatePotential;
      h->capF1 = 2 * h->tGatePotential * (1 - std::exp(0.5 * m->xfc));
      // A junction without saturation current keeps a finite limiting voltage.
      const double isat = h->tSatCurrent > 0 ? h->tSatCurrent : ckt->CKTlogArgMin > 0 ? ckt->CKTlogArgMin : 1e-300;
      // With is = 1e-14 at 300.15 K (vt ≈ 0.02586), this is about 0.02586*ln(1.83e12) ≈ 0.73 V.
      h->tCriticalVoltage = vt * std::log(vt / (M_SQRT2 * isat));
      // With defaults at kRefTemp: woo = 1 - (-2) = 3, psXiWoo = 3000 and psD3 = (3000/1001)²/4 ≈
      // 2.25. With p = q = 2, psAlpha = 1.
      const double woo = h->tGatePotential - m->vt0;
      h->psXiWoo = m->xi * woo;
      // Depends only on the model; with z = 1 it is 0.5*√2 ≈ 0.707.
      m->psZa = 0.5 * std::sqrt(1 + m->z);
      h->psD3 = h->psXiWoo * h->psXiWoo / ((1 + m->xi) * (1 + m->xi)) / 4;
      h->psAlpha = (m->p / m->q) / std::pow(woo, m->p - m->q);
    }
  }
  return OK;
}

// Only the initial conditions that were not given are filled, using the node values currently in
// CKTrhs at the drain, gate and source indexes.
int JFET2setic(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhs;
  DEVforEach<JFET2model, JFET2instance>(models, [&](JFET2model*, JFET2instance* h) {
    if (!h->icVDSGiven) h->icVDS = v[JFET2drainNode(h)] - v[h->sourceNode];
    if (!h->icVGSGiven) h->icVGS = v[h->gateNode] - v[h->sourceNode];
  });
  return OK;
}

// All three bindings reuse JFET2elements, so they cover exactly the entries setup allocated.
int JFET2bindCSC(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSC<JFET2model, JFET2instance, JFET2elements>(models, ckt);
}
int JFET2bindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<JFET2model, JFET2instance, JFET2elements>(models, ckt);
}
int JFET2bindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<JFET2model, JFET2instance, JFET2elements>(models, ckt);
}
