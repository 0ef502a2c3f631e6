// BJT temperature adjustment: the card's values at each instance's temperature, scaled by
// its area factors.
#include <cmath>

#include "bjtdefs.h"

namespace {

// kq gives the thermal voltage vt = kq·T, for example 0.02587 V at 300.15 K.
constexpr double kq = 8.617330337217213e-5;  // Boltzmann's constant over the elementary charge
constexpr double kB = 1.38064852e-23;
constexpr double qe = 1.6021766208e-19;
constexpr double tRef = 300.15;

// Band gap of silicon in eV at absolute temperature t.
double egfet(double t) { return 1.16 - 7.02e-4 * t * t / (t + 1108); }
// Temperature term of the junction potential, passed to depletion as pbfact and pbfact1.
double pbfactAt(double t) {
  double arg = -egfet(t) / (2 * kB * t) + 1.3454189808117719e20;
  return -2 * kq * t * (1.5 * std::log(t / tRef) + qe * arg);
}

// Grading coefficient with its temperature factor, held at 0.999.
double grading(const BJTmodel* m, double value, const char* name) {
  if (value > 0.999) {
    ENGprintf(stderr, "Warning: parameter %s (including tempco) of model %s is limited to 0.999\n", name,
              m->gen.GENmodName);
    return 0.999;
  }
  return value;
}

// Depletion capacitance and potential at the instance temperature by the tlevc rule.
void depletion(const BJTmodel* m, double cj, double vj, double mj, double ct, double tvj, double tnom, double temp,
               double fact1, double fact2, double pbfact, double pbfact1, double* tcj, double* tvjOut) {
  const double dT = temp - tnom;
  if (m->tlevc == 0) {
    double pbo = (vj - pbfact1) / fact1;
    double gmaold = (vj - pbo) / pbo;
    *tvjOut = fact2 * pbo + pbfact;
    double gmanew = (*tvjOut - pbo) / pbo;
    *tcj = cj / (1 + mj * (4e-4 * (tnom - tRef) - gmaold)) * (1 + mj * (4e-4 * (temp - tRef) - gmanew));
  } else if (m->tlevc == 1) {
    *tcj = (1 + ct * dT) * cj;
    *tvjOut = vj - tvj * dT;
  }
}

}  // namespace

int BJTtemperature(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    // A default card gets the circuit's nominal temperature, so dT is 0 at that temperature.
    if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
    if (!m->rbmGiven) m->rbm = m->rb;
    // A vtf that is absent or 0 makes the factor 0, which turns the term off.
    m->transtimevbcfact = m->vtfGiven && m->vtf != 0 ? 1 / (1.44 * m->vtf) : 0;
    // ptf is converted from degrees to radians, then multiplied by tf.
    m->excessphasefactor = (m->ptf / 57.29577951308232) * m->tf;
    if (m->fcGiven) {
      if (m->fc > 0.9999) {
        m->fc = 0.9999;
        DEVreport(1, "BJT model %s, parameter fc limited to 0.9999", m->gen.GENmodName);
      }
    } else {
      m->fc = 0.5;
    }
    // With the default fc of 0.5, xfc is about -0.693.
    m->xfc = std::log(1 - m->fc);
    const double fact1 = m->tnom / tRef;
    // Every subs other than -1 counts as vertical. This choice decides which area factor scales
    // the base-collector and substrate terms below.
    const bool vertical = m->subs != -1;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      if (!h->dtempGiven) h->dtemp = 0;
      if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
      const double dT = h->temp - m->tnom;
      // Quadratic temperature factor: c1=1e-3, c2=0, dT=25 gives 1.025.
      auto Q = [dT](double c1, double c2) { return 1 + c1 * dT + c2 * dT * dT; };
      const double area = h->area;
      // A parameter given as 0 is absent: its reciprocal is 0.
      h->t_invvaf = m->vafGiven && m->vaf != 0 ? 1 / (Q(m->tvaf1, m->tvaf2) * m->vaf) : 0;
      // Currents scale up with area, so reciprocals of knee currents divide by it. Resistances
      // divide by area and conductances multiply.
      h->t_invikf = m->ikfGiven && m->ikf != 0 ? 1 / (Q(m->tikf1, m->tikf2) * m->ikf) / area : 0;
      h->t_invvar = m->varGiven && m->var != 0 ? 1 / (Q(m->tvar1, m->tvar2) * m->var) : 0;
      h->t_invikr = m->ikrGiven && m->ikr != 0 ? 1 / (Q(m->tikr1, m->tikr2) * m->ikr) / area : 0;
      h->t_gc = m->rcGiven && m->rc != 0 ? area / (Q(m->trc1, m->trc2) * m->rc) : 0;
      h->t_ge = m->reGiven && m->re != 0 ? area / (Q(m->tre1, m->tre2) * m->re) : 0;
      h->t_rb = Q(m->trb1, m->trb2) * m->rb / area;
      h->t_rbm = Q(m->trm1, m->trm2) * m->rbm / area;
      h->t_irb = Q(m->tirb1, m->tirb2) * m->irb * area;
      h->t_nf = Q(m->tnf1, m->tnf2) * m->nf;
      h->t_nr = Q(m->tnr1, m->tnr2) * m->nr;
      h->t_ne = Q(m->tne1, m->tne2) * m->ne;
      h->t_nc = Q(m->tnc1, m->tnc2) * m->nc;
      h->t_itf = Q(m->titf1, m->titf2) * m->itf * area;
      h->t_tf = Q(m->ttf1, m->ttf2) * m->tf;
      h->t_tr = Q(m->ttr1, m->ttr2) * m->tr;
      h->t_mje = grading(m, Q(m->tmje1, m->tmje2) * m->mje, "mje");
      h->t_mjc = grading(m, Q(m->tmjc1, m->tmjc2) * m->mjc, "mjc");
      h->t_mjs = grading(m, Q(m->tmjs1, m->tmjs2) * m->mjs, "mjs");
      h->t_ns = Q(m->tns1, m->tns2) * m->ns;

      const double vt = kq * h->temp;
      const double fact2 = h->temp / tRef;
      const double pbfact = pbfactAt(h->temp), pbfact1 = pbfactAt(m->tnom);
      const double ratio = h->temp / m->tnom, ratlog = std::log(ratio);
      const double factlog = (ratio - 1) * m->eg / vt + m->xti * ratlog;
      // ibe and ibc are handled separately only when both are given; otherwise both copy t_is.
      const bool split = m->ibeGiven && m->ibcGiven;
      if (m->tlev == 0 || m->tlev == 1) {
        double factor = std::exp(factlog);
        h->t_is = m->is * area * factor;
        if (split) {
          h->t_ibe = area * m->ibe * std::exp(factlog / m->nf);
          h->t_ibc = m->ibc * std::exp(factlog / m->nr);
          // In the split case, iss scales with the nr exponent; otherwise it uses the plain is
          // factor.
          factor = std::exp(factlog / m->nr);
        } else {
          h->t_ibe = h->t_ibc = h->t_is;
        }
        if (m->issGiven) h->t_iss = factor * m->iss;
      } else if (m->tlev == 3) {
        const double p = Q(m->tis1, m->tis2);
        h->t_is = std::pow(m->is, p) * area;
        if (split) {
          h->t_ibe = area * std::pow(m->ibe, p);
          h->t_ibc = std::pow(m->ibc, p);
        } else {
          h->t_ibe = h->t_ibc = h->t_is;
        }
        if (m->issGiven) h->t_iss = std::pow(m->iss, Q(m->tiss1, m->tiss2));
      }
      // The base-collector area is areab for vertical devices and areac for lateral ones, applied
      // after either tlev branch.
      h->t_ibc *= vertical ? h->areab : h->areac;
      if (m->issGiven) h->t_iss *= split ? (vertical ? h->areac : h->areab) : area;

      // With quasimod 1, rco, vo and gamma follow power laws in T/tnom. Otherwise the card values
      // are used unchanged.
      if (m->rcoGiven) {
        if (m->quasimod == 1) {
          const double rT = h->temp / m->tnom;
          h->t_rco = std::pow(rT, m->cn) * m->rco;
          h->t_vo = m->vo * std::pow(rT, m->d);
          h->t_gamma = m->gamma * std::pow(rT, m->xti) * std::exp(-m->vg * (1 - rT) / vt);
        } else {
          h->t_rco = m->rco;
          h->t_vo = m->vo;
          h->t_gamma = m->gamma;
        }
      }
      // tlev 0 uses (T/tnom)^xtb, tlev 1 uses 1 + xtb·dT, and other tlev values use 1. Any tbf or
      // tbr coefficient replaces this factor for its own gain.
      const double bfactor = m->tlev == 0 ? std::exp(ratlog * m->xtb) : m->tlev == 1 ? 1 + m->xtb * dT : 1.0;
      h->t_bf = m->tbf1Given || m->tbf2Given ? m->bf * Q(m->tbf1, m->tbf2) : m->bf * bfactor;
      h->t_br = m->tbr1Given || m->tbr2Given ? m->br * Q(m->tbr1, m->tbr2) : m->br * bfactor;
      if (m->tlev == 0 || m->tlev == 1) {
        // The leakage currents are divided by the same gain factor.
        h->t_ise = m->ise * area * std::exp(factlog / m->ne) / bfactor;
        h->t_isc = m->isc * std::exp(factlog / m->nc) / bfactor;
      } else if (m->tlev == 3) {
        h->t_ise = std::pow(m->ise, Q(m->tise1, m->tise2)) * area;
        h->t_isc = std::pow(m->isc, Q(m->tisc1, m->tisc2));
      }
      h->t_isc *= vertical ? h->areab : h->areac;

      depletion(m, m->cje, m->vje, h->t_mje, m->cte, m->tvje, m->tnom, h->temp, fact1, fact2, pbfact, pbfact1,
                &h->t_cje, &h->t_vje);
      // Capacitances are scaled after each call: cje by area, cjc by the base-collector area and
      // cjs by the other factor.
      h->t_cje *= area;
      depletion(m, m->cjc, m->vjc, h->t_mjc, m->ctc, m->tvjc, m->tnom, h->temp, fact1, fact2, pbfact, pbfact1,
                &h->t_cjc, &h->t_vjc);
      h->t_cjc *= vertical ? h->areab : h->areac;
      depletion(m, m->cjs, m->vjs, h->t_mjs, m->cts, m->tvjs, m->tnom, h->temp, fact1, fact2, pbfact, pbfact1,
                &h->t_cjs, &h->t_vjs);
      h->t_cjs *= vertical ? h->areac : h->areab;

      h->t_fcvje = m->fc * h->t_vje;
      h->t_f1be = h->t_vje * (1 - std::exp((1 - h->t_mje) * m->xfc)) / (1 - h->t_mje);
      h->t_fcvjc = m->fc * h->t_vjc;
      h->t_f1bc = h->t_vjc * (1 - std::exp((1 - h->t_mjc) * m->xfc)) / (1 - h->t_mjc);
      // For example, vt=0.02587 and t_is=1e-16 give vcrit of about 0.85 V.
      h->t_vcrit = vt * std::log(vt / (1.4142135623730951 * h->t_is));
      if (m->issGiven) h->t_vcritsub = vt * std::log(vt / (1.4142135623730951 * h->t_iss));
      // These coefficients come from xfc and the capped grading of each junction.
      h->t_f2be = std::exp((1 + h->t_mje) * m->xfc);
      h->t_f3be = 1 - m->fc * (1 + h->t_mje);
      h->t_f2bc = std::exp((1 + h->t_mjc) * m->xfc);
      h->t_f3bc = 1 - m->fc * (1 + h->t_mjc);
    }
  }
  return OK;
}
