// The diode's distortion: Taylor coefficients of the junction current and of the diffusion
// and junction charges at the operating point, and the distortion currents they produce
// from the lower-order responses.
#include <cmath>

#include "analysis.h"
#include "diodefs.h"
#include "disto.h"

namespace {

// Boltzmann's constant over the electron charge, in volts per kelvin; multiplied by a temperature
// in kelvin it gives the thermal voltage.
constexpr double KoverQ = 8.617330337217213e-05;
constexpr double EULER = 2.718281828459045;

// Stores on the instance the second- and third-order Taylor coefficients (the n-th derivative
// divided by n!) at junction voltage vd. They cover the junction current (dg2, dg3), the diffusion
// charge (cdif2, cdif3) and the depletion charge (cjnc2, cjnc3); DIOdisto reads them for every
// product.
void coefficients(const DIOmodel* m, DIOinstance* h, double vd) {
  const double vt = KoverQ * h->temp, vte = m->n * vt;
  const double ist = h->tSatCur + h->tSatSWCur;
  const double bveff = h->tBrkdwnV;
  // The regions follow the load: exponential down to -3·vte, then the cubic reverse approximation,
  // then breakdown. With vte = 0.026 V, a bias of -0.1 V lies below -0.078 V and takes the reverse
  // branch.
  if (vd >= -3 * vte) {
    const double ev = std::exp(vd / vte);
    // The second derivative of ist·exp(vd/vte) is ist·ev/vte², halved here; the third coefficient
    // ist·ev/(6·vte³) equals dg2/(3·vte).
    h->dg2 = ist * ev / (2 * vte * vte);
    h->dg3 = h->dg2 / (3 * vte);
    // The diffusion charge is transit time times current, so its coefficients are the current's
    // scaled by tTransitTime.
    h->cdif2 = h->tTransitTime * h->dg2;
    h->cdif3 = h->tTransitTime * h->dg3;
  } else if (!m->bvGiven || bveff == 0 || vd >= -bveff) {
    // The reverse current is -ist·(1+a) with a proportional to vd⁻³; its second and third
    // derivatives, divided by 2 and 6, give the factors -6 and 10.
    const double a = std::pow(3 * vte / (EULER * vd), 3);
    h->dg2 = -6 * ist * a / (vd * vd);
    h->dg3 = 10 * ist * a / (vd * vd * vd);
    h->cdif2 = h->cdif3 = 0;
  } else {
    const double r = std::exp(-(bveff + vd) / vt);
    h->dg2 = -ist * r / (2 * vt * vt);
    h->dg3 = ist * r / (6 * vt * vt * vt);
    h->cdif2 = h->cdif3 = 0;
  }
  const double M = h->tGradingCoeff, threshold = h->tDepCap;
  // Both charge coefficients start at zero, so the sidewall terms below can be added and a
  // junction without capacitance contributes nothing.
  h->cjnc2 = h->cjnc3 = 0;
  if (h->tJctCap != 0 && m->vj != 0) {
    // Below the threshold the capacitance is tJctCap·w^-M, and its first and second derivatives
    // over 2 and 6 give cjnc2 and cjnc3. Above it the capacitance is linear in vd, so only cjnc2
    // is set and cjnc3 stays 0.
    if (vd < threshold) {
      const double w = 1 - vd / m->vj;
      h->cjnc2 = h->tJctCap * std::pow(w, -M) * M / (2 * m->vj * w);
      h->cjnc3 = h->cjnc2 * (M + 1) / (3 * m->vj * w);
    } else if (h->tF2 != 0) {
      h->cjnc2 = h->tJctCap / h->tF2 * M / (2 * m->vj);
    }
  }
  // The sidewall adds the same terms with php and mjsw, tested against the area junction's
  // threshold tDepCap.
  if (h->tJctSWCap != 0 && m->php != 0) {
    if (vd < threshold) {
      const double ws = 1 - vd / m->php;
      const double c2 = h->tJctSWCap * std::pow(ws, -m->mjsw) * m->mjsw / (2 * m->php * ws);
      h->cjnc2 += c2;
      h->cjnc3 += c2 * (m->mjsw + 1) / (3 * m->php * ws);
    } else if (h->tF2SW != 0) {
      h->cjnc2 += h->tJctSWCap / h->tF2SW * m->mjsw / (2 * m->php);
    }
  }
}

struct Response {
  double re, im;
};

// Phasor difference between nodes p and n of one response. Null arrays give zero; conjugate
// negates the imaginary part, which turns an F2 response into its -F2 counterpart.
Response across(const double* re, const double* im, int p, int n, bool conjugate = false) {
  if (!re || !im) return {0, 0};
  double r = re[p] - re[n], i = im[p] - im[n];
  return {r, conjugate ? -i : i};
}

// One product's value for the coefficient pair (k2, k3).
Response product(int mode, double k2, double k3, Response r1, Response r2, Response v, Response w) {
  // D_F1MF2 shares the sum-frequency formula: the caller passes the conjugated F2 response, so the
  // product lands at F1-F2.
  switch (mode) {
    case D_TWOF1: return {disto1_2f1_re(k2, r1.re, r1.im), disto1_2f1_im(k2, r1.re, r1.im)};
    case D_THRF1:
      return {disto1_3f1_re(k2, k3, r1.re, r1.im, v.re, v.im), disto1_3f1_im(k2, k3, r1.re, r1.im, v.re, v.im)};
    case D_F1PF2:
    case D_F1MF2:
      return {disto1_f1pf2_re(k2, r1.re, r1.im, r2.re, r2.im), disto1_f1pf2_im(k2, r1.re, r1.im, r2.re, r2.im)};
    default:
      return {disto1_2f1mf2_re(k2, k3, r1.re, r1.im, r2.re, r2.im, v.re, v.im, w.re, w.im),
              disto1_2f1mf2_im(k2, k3, r1.re, r1.im, r2.re, r2.im, v.re, v.im, w.re, w.im)};
  }
}

}  // namespace

// Evaluates the coefficients at the operating point across the internal junction (posPrime to
// negNode) from CKTrhsOld; this must run before any product mode reads them.
int DIOdistoSetup(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    DIOmodel* m = reinterpret_cast<DIOmodel*>(gm);
    for (GENinstance* gi = gm->GENinstances; gi; gi = gi->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(gi);
      coefficients(m, h, ckt->CKTrhsOld[h->posPrime] - ckt->CKTrhsOld[h->negNode]);
    }
  }
  return OK;
}

int DIOdisto(int mode, GENmodel* models, CKTcircuit* ckt) {
  if (mode == D_SETUP) return DIOdistoSetup(models, ckt);
  // Modes outside the D_TWOF1..D_2F1MF2 range are rejected.
  if (mode < D_TWOF1 || mode > D_2F1MF2) return E_BADPARM;
  const DISTOjob* job = reinterpret_cast<const DISTOjob*>(ckt->CKTactiveJob);
  if (!job) return E_BADPARM;
  const double omega = ckt->CKTangularFreq;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* gi = gm->GENinstances; gi; gi = gi->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(gi);
      const int p = h->posPrime, n = h->negNode;
      // Each mode fetches only the responses its formula uses; the rest stay zero.
      const Response r1 = across(job->r1H1stF1, job->i1H1stF1, p, n);
      Response r2{0, 0}, v{0, 0}, w{0, 0};
      if (mode == D_F1PF2) r2 = across(job->r1H1stF2, job->i1H1stF2, p, n);
      if (mode == D_F1MF2 || mode == D_2F1MF2) r2 = across(job->r1H1stF2, job->i1H1stF2, p, n, true);
      if (mode == D_THRF1 || mode == D_2F1MF2) v = across(job->r2H11stF1, job->i2H11stF1, p, n);
      if (mode == D_2F1MF2) w = across(job->r1H1F1mF2, job->i1H1F1mF2, p, n);
      Response cur = product(mode, h->dg2, h->dg3, r1, r2, v, w);
      // A charge product becomes a current through multiplication by jω: (q.re + j·q.im)·jω =
      // -ω·q.im + j·ω·q.re. The charge product is skipped entirely when the second-order charge
      // coefficient is zero.
      const double c2 = h->cjnc2 + h->cdif2, c3 = h->cjnc3 + h->cdif3;
      if (c2 != 0) {
        Response q = product(mode, c2, c3, r1, r2, v, w);
        cur.re -= omega * q.im;
        cur.im += omega * q.re;
      }
      // The distortion current leaves p and enters n, so it is subtracted at p and added at n in
      // both the real and imaginary right-hand sides.
      ckt->CKTrhs[p] -= cur.re;
      ckt->CKTirhs[p] -= cur.im;
      ckt->CKTrhs[n] += cur.re;
      ckt->CKTirhs[n] += cur.im;
    }
  return OK;
}
