// VDMOS temperature update: channel gain, threshold, subthreshold slope, resistances and the
// body diode's saturation current, junction potential, capacitance and breakdown voltage at
// one temperature.
#include <cmath>

#include "vdmosdefs.h"

namespace {

constexpr double kBoltz = CONSTboltz;
constexpr double kCharge = CHARGE;
constexpr double kOverQ = CONSTKoverQ;
constexpr double kRefTemp = 300.15;

// Shift of a junction potential between 300.15 K and t, built from the band gap egfet(t). At t =
// 300.15 the log term is zero and egfet comes to about 1.1151, so the two parts of arg nearly
// cancel and the shift is close to zero.
double potentialShift(double t) {
  const double vt = kOverQ * t;
  const double egfet = 1.16 - 7.02e-4 * t * t / (t + 1108);
  const double arg = -egfet / (2 * kBoltz * t) + 1.1150877 / (kBoltz * (kRefTemp + kRefTemp));
  return -2 * vt * (1.5 * std::log(t / kRefTemp) + kCharge * arg);
}

}  // namespace

void VDMOSinstanceTemp(VDMOSmodel* m, VDMOSinstance* h, double T, CKTcircuit* ckt) {
  // Everything is referred to the model's tnom, so dt is 0 and ratio is 1 when T equals tnom; mult
  // scales currents and conductances up and resistances down.
  const double tn = m->tnom, mult = h->m, dt = T - tn, ratio = T / tn;
  const double fact1 = tn / kRefTemp, pbfact1 = potentialShift(tn);
  // Power law in T/tnom: with ratio 1.1 and mu -1.5 the gain falls to about 0.867 of kp*mult.
  h->tKP = m->kp * mult * std::pow(ratio, m->mu);
  h->tVto = m->vto - m->type * m->tcvth * dt;
  h->tKsub = m->ksubthres * (1 + m->tksubthres1 * dt + m->tksubthres2 * dt * dt);
  // A given texp0 selects the power law; otherwise a quadratic in dt is used.
  h->tRd = m->texp0Given ? m->rd / mult * std::pow(ratio, m->texp0) : m->rd / mult * (1 + m->trd1 * dt + m->trd2 * dt * dt);
  // Gate and source resistances are kept as conductances; a resistance of zero or below gives
  // conductance 0.
  h->tGateConductance = m->rg > 0 ? mult / m->rg / (1 + m->trg1 * dt + m->trg2 * dt * dt) : 0;
  h->tSourceConductance = m->rs > 0 ? mult / m->rs / (1 + m->trs1 * dt + m->trs2 * dt * dt) : 0;
  h->gateConductance = h->tGateConductance;
  h->sourceConductance = h->tSourceConductance;
  if (m->qsMod) h->tRq = m->rq / mult * std::pow(ratio, m->texp1);
  const double vt = kOverQ * T, fact2 = T / kRefTemp, pbfact = potentialShift(T);
  // Remove the shift at tnom, scale the rest to T, then add the shift at T.
  h->tPhi = fact2 * (m->phi - pbfact1) / fact1 + pbfact;
  h->tM = m->mj;
  // pbo refers VJ back to 300.15 K; gmaold and gmanew are the relative deviations of the potential
  // at tnom and at T from pbo.
  const double pbo = (m->vj - pbfact1) / fact1, gmaold = (m->vj - pbo) / pbo;
  h->tVj = fact2 * pbo + pbfact;
  const double gmanew = (h->tVj - pbo) / pbo;
  // At T = tnom, tVj equals vj, gmanew equals gmaold, and tCj reduces to cjo*mult.
  h->tCj = m->cjo * mult * (1 + h->tM * (4e-4 * (T - kRefTemp) - gmanew)) /
           (1 + h->tM * (4e-4 * (tn - kRefTemp) - gmaold));
  const double vte = m->n * vt;
  const double x = (ratio - 1) * m->eg / vte + (m->xti / m->n) * std::log(ratio);
  const double ex = std::exp(x);
  h->tIs = m->is * mult * ex;
  // Derivative of tIs with respect to T, including the T inside vte.
  h->dtIs = m->is * mult * ex * (m->eg / (tn * vte) - (ratio - 1) * m->eg / (T * vte) + m->xti / (m->n * T));
  // A grading coefficient of 1 is the limit (1 - a^(1-M))/(1 - M) -> -ln(a).
  const double lnOneMinusFc = std::log(1 - m->fc);
  h->tF1 = h->tM == 1 ? -h->tVj * lnOneMinusFc
                      : h->tVj * (1 - std::exp((1 - h->tM) * lnOneMinusFc)) / (1 - h->tM);
  h->tDepCap = m->fc * h->tVj;
  h->tVcrit = vte * std::log(vte / (M_SQRT2 * h->tIs));
  // Above 2.5, VJ is cut to 2.5/n, so tDepCap = n*tVj comes back to exactly 2.5.
  if (h->tDepCap > 2.5) {
    h->tVj = 2.5 / m->n;
    h->tDepCap = m->n * h->tVj;
    DEVreport(ERR_WARNING, "%s: junction potential VJ too large, limited to %f", m->gen.GENmodName, h->tVj);
  }
  if (m->bvGiven) {
    const double B = std::fabs(m->bv), I = m->ibv;
    // If tIs*B/vt already exceeds IBV, the knee stays at BV. Otherwise xbv is refined by
    // fixed-point iteration until the diode current at xbv is within CKTrelativeTol*IBV of IBV.
    // After 25 passes the last value is kept.
    if (h->tIs * B / vt > I) {
      h->tBv = B;
    } else {
      const double tol = ckt->CKTrelativeTol * I;
      double xbv = B - m->nbv * vt * std::log(1 + I / h->tIs);
      for (int i = 0; i < 25; i++) {
        xbv = B - m->nbv * vt * std::log(I / h->tIs + 1 - xbv / vt);
        const double xcbv = h->tIs * (std::exp((B - xbv) / (m->nbv * vt)) - 1 + xbv / vt);
        if (std::fabs(xcbv - I) <= tol) break;
      }
      h->tBv = xbv;
    }
  }
  h->tTT = m->tt;
  const double poly = 1 + m->trb1 * dt + m->trb2 * dt * dt;
  // Body conductance divided by a quadratic in dt; dtGb is its derivative with respect to T.
  h->tGb = h->gbody / poly;
  h->dtGb = -h->gbody * (m->trb1 + 2 * m->trb2 * dt) / (poly * poly);
  h->tF2 = std::exp((1 + h->tM) * lnOneMinusFc);
  h->tF3 = 1 - m->fc * (1 + h->tM);
}

int VDMOStemperature(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel* m, VDMOSinstance* h) {
    // dtemp defaults to 0. A given instance temperature is used as is and ignores dtemp.
    if (!h->dtempGiven) h->dtemp = 0;
    if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
    VDMOSinstanceTemp(m, h, h->temp, ckt);
  });
  return OK;
}
