// JFET temperature update: the depletion-capacitance coefficients of each model and the
// threshold, gain, saturation current, junction potential and capacitances of each instance
// at its temperature.
#include <cmath>

#include "jfetdefs.h"

namespace {

constexpr double kBoltz = CONSTboltz;
constexpr double kCharge = CHARGE;
constexpr double kOverQ = CONSTKoverQ;
constexpr double kRefTemp = 300.15;
constexpr double kGapRef = 1.1150877 / (2 * kBoltz * kRefTemp);

// The band-gap term of the junction potential at temperature T.
double potentialShift(double t) {
  const double vt = kOverQ * t;
  const double egfet = 1.16 - 7.02e-4 * t * t / (t + 1108);
  const double gap = -egfet / (2 * kBoltz * t) + kGapRef;
  return -2 * vt * (1.5 * std::log(t / kRefTemp) + kCharge * gap);
}

}  // namespace

int JFETtemperature(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    JFETmodel* m = reinterpret_cast<JFETmodel*>(gm);
    if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
    JFETconductances(m);
    if (m->fc > 0.95) {
      DEVreport(ERR_WARNING, "%s: Depletion cap. coefficient too large, limited to .95", gm->GENmodName);
      m->fc = 0.95;
    }
    m->xfc = std::log(1 - m->fc);
    m->capF2 = std::exp(1.5 * m->xfc);
    m->capF3 = 1 - 1.5 * m->fc;
    // With b = 1 the tail vanishes whatever pb and vto are; a tail over a zero span would
    // be infinite, so it is dropped with a warning instead.
    if (m->b == 1) {
      m->tailFactor = 0;
    } else if (m->pb == m->vt0) {
      DEVreport(ERR_WARNING, "%s: pb equals vto, doping tail parameter b ignored", gm->GENmodName);
      m->tailFactor = 0;
    } else {
      m->tailFactor = (1 - m->b) / (m->pb - m->vt0);
    }
    if (!gm->GENinstances) continue;
    const double fact1 = m->tnom / kRefTemp;
    m->pbo = (m->pb - potentialShift(m->tnom)) / fact1;
    const double gmaold = (m->pb - m->pbo) / m->pbo;
    m->cjfact = 1 / (1 + 0.5 * (4e-4 * (m->tnom - kRefTemp) - gmaold));

    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      JFETinstance* h = reinterpret_cast<JFETinstance*>(g);
      if (!h->dtempGiven) h->dtemp = 0;
      if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
      const double t = h->temp;
      const double vt = kOverQ * t;
      const double ratio1 = t / m->tnom - 1;
      h->tSatCurrent = m->is * std::exp(ratio1 * m->eg / (m->n * vt));
      if (m->xtiGiven) h->tSatCurrent *= std::pow(ratio1 + 1, m->xti);
      h->tGatePotential = t / kRefTemp * m->pbo + potentialShift(t);
      const double gmanew = (h->tGatePotential - m->pbo) / m->pbo;
      const double cjfact1 = 1 + 0.5 * (4e-4 * (t - kRefTemp) - gmanew);
      h->tCgs = m->cgs * m->cjfact * cjfact1;
      h->tCgd = m->cgd * m->cjfact * cjfact1;
      h->tDepCapCorner = m->fc * h->tGatePotential;
      h->capF1 = 2 * h->tGatePotential * (1 - std::exp(0.5 * m->xfc));
      // A junction without saturation current carries none; its limiting voltage is taken
      // at the smallest current the engine computes with, never at infinity.
      const double isat = h->tSatCurrent > 0 ? h->tSatCurrent : ckt->CKTlogArgMin > 0 ? ckt->CKTlogArgMin : 1e-300;
      h->tCriticalVoltage = vt * std::log(vt / (M_SQRT2 * isat));
      h->tThreshold = m->vtotcGiven ? m->vt0 + m->vtotc * (t - m->tnom) : m->vt0 - m->tcv * (t - m->tnom);
      h->tBeta = m->betatceGiven ? m->beta * std::pow(1.01, m->betatce * (t - m->tnom))
                                 : m->beta * std::pow(t / m->tnom, m->bex);
    }
  }
  return OK;
}
