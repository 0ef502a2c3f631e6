// Temperature preprocessing of the five MOSFET levels: process-derived model parameters,
// instance geometry defaults, temperature scaling of mobility, surface potential,
// threshold, saturation currents and junction capacitances, the forward-bias continuation
// of the junction charge, critical voltages and series conductances.
#include <algorithm>
#include <cmath>

#include "mosdefs.h"

namespace {

using namespace mosc;

// Rational fit in t: at t = 300 it gives 1.16 - 63.18/1408 ≈ 1.115, and it falls as t rises.
double bandGap(double t) { return 1.16 - 7.02e-4 * t * t / (t + 1108); }

// Model-level values that every instance of the model uses.
struct ModelTemp {
  // Nominal-temperature terms computed once per model and read by every instance of it, so phi,
  // pb, the saturation currents and the band-gap shifts can be carried from tnom to the device
  // temperature.
  double fact1, vtnom, egfet1, pbfact1;
};

// Derives the process parameters of one model in place. It returns E_BADPARM after a fatal report
// when phi is not positive or nsub does not exceed the intrinsic density. The phi check tests the
// stored value before phi may be derived from nsub.
int modelTemperature(MOSmodel* m, CKTcircuit* ckt, ModelTemp* out) {
  const int L = m->level;
  const bool l39 = L == 3 || L == 9;
  // The default is written back, so the instance pass divides by the same tnom.
  if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
  double fact1 = m->tnom / T0;
  double vtnom = m->tnom * kq;
  if (m->phi <= 0) {
    DEVreport(ERR_FATAL, "%s: Phi is not positive.", m->gen.GENmodName);
    return E_BADPARM;
  }
  double egfet1 = bandGap(m->tnom);

  // process gates the nsub-based derivations. Levels 2, 3 and 9 always set it; other levels set it
  // only with a nonzero given tox, and otherwise cox stays 0.
  bool process;
  if (L == 2) {
    if (m->toxGiven && m->tox != 0) {
      m->cox = epsOx / m->tox;
    } else {
      m->tox = 1e-7;
      m->cox = coxDefault;
    }
    process = true;
  } else if (l39) {
    m->cox = epsOx / m->tox;
    process = true;
  } else {
    process = m->toxGiven && m->tox != 0;
    m->cox = process ? epsOx / m->tox : 0;
  }

  if (process) {
    if (L == 6) {
      if (!m->kcGiven) {
        if (!m->u0Given) m->u0 = 600;
        // Level 6 fills kc, not kp, and defaults u0 only when kc is missing. For example, u0 = 600
        // with cox = 3.453e-4 gives kc ≈ 1.036e-5.
        m->kc = 0.5 * m->u0 * m->cox * 1e-4;
      }
    } else if (L == 1) {
      if (!m->kpGiven) {
        if (!m->u0Given) m->u0 = 600;
        m->kp = m->u0 * m->cox * 1e-4;
      }
    } else {
      // Unlike level 1, these levels default u0 even when kp is given.
      if (!m->u0Given) m->u0 = 600;
      if (!m->kpGiven) m->kp = m->u0 * m->cox * 1e-4;
    }
    if (m->nsubGiven) {
      double niT = ni;
      if (l39) {
        double r = m->tnom / 300;
        niT = ni * r * std::sqrt(r) * std::exp((0.0033333333333333335 - 1 / m->tnom) * egfet1 * 0.5 / kq);
      }
      if (m->nsub * 1e6 <= niT) {
        m->nsub = 0;
        DEVreport(ERR_FATAL, l39 ? "%s: Nsub < Ni " : "%s: Nsub < Ni", m->gen.GENmodName);
        return E_BADPARM;
      }
      // The result is floored at 0.1. With vtnom = 0.0259 and a density ratio of 1e6, phi = 0.0518
      // * 13.82 ≈ 0.716.
      if (!m->phiGiven) m->phi = std::max(0.1, 2 * vtnom * std::log(m->nsub * 1e6 / niT));
      double fermis = m->type * 0.5 * m->phi;
      if (!m->tpgGiven) m->tpg = 1;
      // tpg = 0 fixes the value at 3.2. With tpg = 1, type 1 gets 3.25 and type -1 gets 3.25 +
      // egfet1.
      double wkfng = m->tpg == 0 ? 3.2 : 3.25 + 0.5 * egfet1 - m->type * m->tpg * 0.5 * egfet1;
      double wkfngs = wkfng - (3.25 + 0.5 * egfet1 + fermis);
      if (!m->gammaGiven) m->gamma = std::sqrt(m->nsub * twoEpsSiQ * 1e6) / m->cox;
      if (L == 6 && !m->gamma1Given) m->gamma1 = 0;
      if (!m->vtoGiven) {
        if (!m->nssGiven) m->nss = 0;
        double vfb = wkfngs - m->nss * 1e4 * q / m->cox;
        // Flat band from the work-function difference and nss, then plus type*(gamma*sqrt(phi) +
        // phi).
        m->vto = vfb + m->type * (m->gamma * std::sqrt(m->phi) + m->phi);
      }
      if (L == 2) m->xd = std::sqrt(twoEpsSi / (m->nsub * q * 1e6));
      if (l39) {
        m->alpha = twoEpsSi / (m->nsub * q * 1e6);
        m->xd = std::sqrt(m->alpha);
      }
    }
  }
  // This sits outside the process block, so level 2 derives cj from nsub and pb whether or not
  // nsub was given.
  if (L == 2 && !m->cjGiven) m->cj = std::sqrt(epsSiQ * m->nsub * 1e6 / (2 * m->pb));
  if (l39) m->delta = m->inputDelta * 0.5 * pi * epsSi / m->cox;

  out->fact1 = fact1;
  out->vtnom = vtnom;
  out->egfet1 = egfet1;
  // Same form as pbfact in instanceTemperature, evaluated at tnom.
  out->pbfact1 = -2 * vtnom * (1.5 * std::log(fact1) + q * (-egfet1 / (2 * k * m->tnom) + egRef));
  return OK;
}

// Series conductance of one side: from the resistance when given, else from the sheet
// resistance and the number of squares.
double seriesConductance(const MOSmodel* m, double mult, bool rGiven, double r, double* squares, bool squaresGiven) {
  // A given resistance wins over rsh, and a zero resistance gives no conductance. For example, rd
  // = 100 with mult 2 gives 0.02 S.
  if (rGiven) return r != 0 ? mult / r : 0.0;
  if (!m->rshGiven) return 0.0;
  // Level 6 writes a missing or zero square count back into the instance as 1.
  if (m->level == 6 && (!squaresGiven || *squares == 0)) *squares = 1;
  if (m->rsh != 0 && *squares != 0) return mult / (m->rsh * *squares);
  return 0.0;
}

// Sets geometry and temperature defaults first, since every later value reads them. It then
// rescales mobility, potentials, saturation currents and junction capacitances from tnom to temp.
// Only levels 3 and 9 fail, with E_PARMVAL, on a bad effective size; the other levels only warn.
int instanceTemperature(MOSmodel* m, MOSinstance* h, CKTcircuit* ckt, const ModelTemp& mt) {
  const int L = m->level;
  const bool l39 = L == 3 || L == 9;
  if (!h->dtempGiven) h->dtemp = 0;
  // A given temp is kept as it is, so dtemp is added only to the circuit temperature.
  if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
  if (L == 2) {
    h->mode = 1;
    h->von = 0;
  }
  double vt = h->temp * kq;
  double ratio = h->temp / m->tnom;
  double fact2 = h->temp / T0;
  double egfet = bandGap(h->temp);
  double pbfact = -2 * vt * (1.5 * std::log(fact2) + q * (-egfet / (2 * k * h->temp) + egRef));

  // Levels 3 and 9 take no default drain area.
  if (!h->adGiven && !l39) h->ad = ckt->CKTmosDefaultAD;
  if (!h->mGiven && L != 6) h->m = ckt->CKTmosDefaultM;
  if (!h->lGiven) h->l = ckt->CKTmosDefaultL;
  if (!h->asGiven) h->as = ckt->CKTmosDefaultAS;
  if (!h->wGiven) h->w = ckt->CKTmosDefaultW;

  // Level 6 keeps single-device values; the others carry the multiplier.
  const double mult = L == 6 ? 1.0 : h->m;
  if (l39) {
    h->drainconductance = seriesConductance(m, mult, m->rdGiven, m->rd, &h->nrd, h->nrdGiven);
    h->sourceconductance = seriesConductance(m, mult, m->rsGiven, m->rs, &h->nrs, h->nrsGiven);
    double lmin = L == 9 ? 1e-6 : 0.0;
    double leff = h->l - 2 * m->ld + m->xl, weff = h->w - 2 * m->wd + m->xw;
    // Level 9 needs at least 1e-6 m; level 3 needs only a positive value. For example, l = 2e-6,
    // ld = 1e-7 and xl = 0 give leff = 1.8e-6.
    if (L == 9 ? leff < lmin : leff <= 0) {
      DEVreport(ERR_FATAL, "%s: effective channel length less than zero", h->gen.GENname);
      return E_PARMVAL;
    }
    if (L == 9 ? weff < lmin : weff <= 0) {
      DEVreport(ERR_FATAL, "%s: effective channel width less than zero", h->gen.GENname);
      return E_PARMVAL;
    }
  } else if (h->l - 2 * m->ld <= 0) {
    DEVreport(ERR_WARNING, "%s: effective channel length less than zero",
              L == 2 ? h->gen.GENname : m->gen.GENmodName);
  }

  // This is ratio^1.5. A temp of 400 with tnom 300 gives 1.540, so kp, u0 and kc all shrink by
  // that factor.
  double ratio4 = ratio * std::sqrt(ratio);
  h->tKp = m->kp / ratio4;
  h->tU0 = m->u0 / ratio4;
  h->tKc = L == 6 ? m->kc / ratio4 : 0.0;
  double phio = (m->phi - mt.pbfact1) / mt.fact1;
  // At temp == tnom, fact2 == fact1 and pbfact == pbfact1, so tPhi reduces to phi.
  h->tPhi = fact2 * phio + pbfact;
  // At temp == tnom the band-gap and phi terms vanish, leaving vto - type*gamma*sqrt(phi), plus
  // delvto for levels 3 and 9.
  if (l39)
    h->tVbi = m->delvto + m->vto - m->type * m->gamma * std::sqrt(m->phi) + 0.5 * (mt.egfet1 - egfet) +
              m->type * 0.5 * (h->tPhi - m->phi);
  else
    h->tVbi = m->type * 0.5 * (h->tPhi - m->phi) + 0.5 * (mt.egfet1 - egfet) +
              (m->vto - m->type * m->gamma * std::sqrt(m->phi));
  h->tVto = h->tVbi + m->type * m->gamma * MOSsqrt(h->tPhi);
  // Equals 1 at temp == tnom. It grows steeply with temp because egfet/vt falls.
  double isFactor = std::exp(mt.egfet1 / mt.vtnom - egfet / vt);
  h->tIs = m->is * isFactor;
  h->tJs = m->js * isFactor;

  double pbo = (m->pb - mt.pbfact1) / mt.fact1;
  double gmaold = (m->pb - pbo) / pbo;
  // capfact divides out the capacitance scaling at tnom, and the 1 + mj*d factors below apply it
  // at temp. At temp == tnom, tPb == pb and the two cancel.
  double capfact = 1 / (1 + m->mj * (4e-4 * (m->tnom - T0) - gmaold));
  h->tCbd = m->cbd * capfact;
  h->tCbs = m->cbs * capfact;
  h->tCj = m->cj * capfact;
  capfact = 1 / (1 + m->mjsw * (4e-4 * (m->tnom - T0) - gmaold));
  h->tCjsw = m->cjsw * capfact;
  h->tPb = fact2 * pbo + pbfact;
  double gmanew = (h->tPb - pbo) / pbo;
  double d = 4e-4 * (h->temp - T0) - gmanew;
  h->tCbd *= 1 + m->mj * d;
  h->tCbs *= 1 + m->mj * d;
  h->tCj *= 1 + m->mj * d;
  h->tCjsw *= 1 + m->mjsw * d;
  // Forward bias above tDepCap switches the junction capacitance to the linear continuation
  // computed below.
  h->tDepCap = m->fc * h->tPb;

  // Without area data both sides share one value taken from tIs. Each tenfold drop in the current
  // raises vcrit by vt*ln 10, about 0.06 V.
  if (h->tJs == 0 || h->ad == 0 || h->as == 0) {
    h->drainvcrit = h->sourcevcrit = vt * std::log(vt / (sqrt2 * mult * h->tIs));
  } else {
    h->drainvcrit = vt * std::log(vt / (sqrt2 * mult * h->tJs * h->ad));
    h->sourcevcrit = vt * std::log(vt / (sqrt2 * mult * h->tJs * h->as));
  }

  // A given cbd or cbs overrides cj times area. Sidewall terms appear only when cjsw is given.
  double czbd = m->cbdGiven ? h->tCbd * mult : m->cjGiven ? h->tCj * h->ad * mult : 0.0;
  double czbdsw = m->cjswGiven ? h->tCjsw * h->pd * mult : 0.0;
  double czbs = m->cbsGiven ? h->tCbs * mult : m->cjGiven ? h->tCj * h->as * mult : 0.0;
  double czbssw = m->cjswGiven ? h->tCjsw * h->ps * mult : 0.0;
  double a = 1 - m->fc;
  // s = a^-mj; for example, fc = 0.5 and mj = 0.5 give 1.414.
  double s = std::exp(-m->mj * std::log(a));
  double ssw = std::exp(-m->mjsw * std::log(a));
  // Linear continuation past tDepCap. cap0 + slope*tDepCap equals cz*s + czsw*ssw, the depletion
  // capacitance there. charge0 + cap0*v + slope*v*v/2 equals the depletion charge at v = tDepCap,
  // so both capacitance and charge stay continuous.
  auto continuation = [&](double cz, double czsw, double* c0, double* csw0, double* cap0, double* slope,
                          double* charge0) {
    *c0 = cz;
    *csw0 = czsw;
    *cap0 = cz * (1 - m->fc * (1 + m->mj)) * s / a + czsw * (1 - m->fc * (1 + m->mjsw)) * ssw / a;
    *slope = cz * m->mj * s / a / h->tPb + czsw * m->mjsw * ssw / a / h->tPb;
    *charge0 = cz * h->tPb * (1 - a * s) / (1 - m->mj) + czsw * h->tPb * (1 - a * ssw) / (1 - m->mjsw) -
               *slope / 2 * h->tDepCap * h->tDepCap - h->tDepCap * *cap0;
  };
  continuation(czbd, czbdsw, &h->cbd0, &h->cbdsw0, &h->fbCap0D, &h->fbCapSlopeD, &h->fbCharge0D);
  continuation(czbs, czbssw, &h->cbs0, &h->cbssw0, &h->fbCap0S, &h->fbCapSlopeS, &h->fbCharge0S);

  if (!l39) {
    h->drainconductance = seriesConductance(m, mult, m->rdGiven, m->rd, &h->nrd, h->nrdGiven);
    h->sourceconductance = seriesConductance(m, mult, m->rsGiven, m->rs, &h->nrs, h->nrsGiven);
  }
  return OK;
}

}  // namespace

// Models are processed in list order. Each model's pass runs before its instances, which read mt
// and the derived kp, u0, phi, gamma and vto. The first error stops the walk and leaves later
// models unprocessed.
int MOStemp(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
    MOSlevelOf(gm);
    ModelTemp mt;
    int err = modelTemperature(m, ckt, &mt);
    if (err) return err;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      err = instanceTemperature(m, reinterpret_cast<MOSinstance*>(g), ckt, mt);
      if (err) return err;
    }
  }
  return OK;
}
