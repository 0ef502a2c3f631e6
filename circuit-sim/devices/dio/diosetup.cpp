// Diode set-up (model defaults, geometry, internal node, elements), unsetup and the
// temperature scaling of every junction quantity.
#include <cmath>

#include "devsens.h"
#include "devnode.h"
#include "diodefs.h"
#include "compat_modes.h"
#include "frontend_services.h"

namespace {

constexpr double KoverQ = 8.617330337217213e-05;
constexpr double Q = 1.6021766208e-19;
constexpr double TWO_K = 2.76129704e-23;
constexpr double REFTEMP = 300.15;
constexpr double EPS_OX = 3.453133248871952e-11;

// In the ps and lt netlist dialects a shell variable may supply a default for a model
// quantity the card leaves out; only a real above 0 counts.
bool compatDefault(const char* var, double* out) {
  // Outside those dialects, or when the variable is unset or not above 0, *out is left untouched.
  if (!(newcompat.ps || newcompat.lt)) return false;
  double v = 0.0;
  if (!fe_var_real(var, &v) || !(v > 0.0)) return false;
  *out = v;
  return true;
}

template <class T>
void dflt(T& value, bool given, T d) {
  if (!given) value = d;
}

// The order matters here: nbv defaults to n and eg depends on tlev, so both follow their defaults,
// and is is clamped only after its default.
void modelDefaults(DIOmodel* m, CKTcircuit* ckt) {
  dflt(m->level, m->levelGiven, 1);
  dflt(m->is, m->isGiven, 1e-14);
  dflt(m->jsw, m->jswGiven, 0.0);
  dflt(m->n, m->nGiven, 1.0);
  dflt(m->ns, m->nsGiven, 1.0);
  dflt(m->tt, m->ttGiven, 0.0);
  dflt(m->ttt1, m->ttt1Given, 0.0);
  dflt(m->ttt2, m->ttt2Given, 0.0);
  if (!m->cjoGiven) {
    m->cjo = 0.0;
    if (compatDefault("diode_cj0", &m->cjo) && ENGcvdebug())
      ENGprintf(stderr, "Diode junction capacitance in model %s set to %e F\n", m->gen.GENmodName, m->cjo);
  }
  dflt(m->vj, m->vjGiven, 1.0);
  dflt(m->mj, m->mjGiven, 0.5);
  dflt(m->tm1, m->tm1Given, 0.0);
  dflt(m->tm2, m->tm2Given, 0.0);
  dflt(m->cjp, m->cjpGiven, 0.0);
  dflt(m->php, m->phpGiven, 1.0);
  dflt(m->mjsw, m->mjswGiven, 0.33);
  dflt(m->area, m->areaGiven, 1.0);
  dflt(m->pj, m->pjGiven, 0.0);
  dflt(m->tlev, m->tlevGiven, 0);
  dflt(m->tlevc, m->tlevcGiven, 0);
  dflt(m->gap1, m->gap1Given, 7.02e-4);
  dflt(m->gap2, m->gap2Given, 1108.0);
  dflt(m->xti, m->xtiGiven, 3.0);
  dflt(m->cta, m->ctaGiven, 0.0);
  dflt(m->ctp, m->ctpGiven, 0.0);
  dflt(m->tpb, m->tpbGiven, 0.0);
  dflt(m->tphp, m->tphpGiven, 0.0);
  dflt(m->jtun, m->jtunGiven, 0.0);
  dflt(m->jtunsw, m->jtunswGiven, 0.0);
  dflt(m->ntun, m->ntunGiven, 30.0);
  dflt(m->xtitun, m->xtitunGiven, 3.0);
  dflt(m->keg, m->kegGiven, 1.0);
  dflt(m->kf, m->kfGiven, 0.0);
  dflt(m->af, m->afGiven, 1.0);
  dflt(m->fc, m->fcGiven, 0.5);
  dflt(m->fcs, m->fcsGiven, 0.5);
  dflt(m->ibv, m->ibvGiven, 1e-3);
  dflt(m->tcv, m->tcvGiven, 0.0);
  dflt(m->isr, m->isrGiven, 1e-14);
  dflt(m->nr, m->nrGiven, 2.0);
  dflt(m->trs, m->trsGiven, 0.0);
  dflt(m->trs2, m->trs2Given, 0.0);
  dflt(m->fvMax, m->fvMaxGiven, 1e99);
  dflt(m->bvMax, m->bvMaxGiven, 1e99);
  dflt(m->idMax, m->idMaxGiven, 1e99);
  dflt(m->teMax, m->teMaxGiven, 1e99);
  dflt(m->pdMax, m->pdMaxGiven, 1e99);
  dflt(m->rth0, m->rth0Given, 0.0);
  dflt(m->cth0, m->cth0Given, 1e-5);
  dflt(m->lm, m->lmGiven, 0.0);
  dflt(m->lp, m->lpGiven, 0.0);
  dflt(m->wm, m->wmGiven, 0.0);
  dflt(m->wp, m->wpGiven, 0.0);
  dflt(m->xom, m->xomGiven, 1e-6);
  dflt(m->xoi, m->xoiGiven, 1e-6);
  dflt(m->xm, m->xmGiven, 0.0);
  dflt(m->xp, m->xpGiven, 0.0);
  dflt(m->xw, m->xwGiven, 0.0);
  double epsmin = ckt->CKTlogArgMin;
  // A knee current below CKTlogArgMin has its given bit cleared, so junction() ignores the knee.
  if (m->ikfGiven && m->ikf < epsmin) {
    m->ikfGiven = false;
    ENGprintf(stderr, "Warning: %s: IKF too small - model effect disabled!\n", m->gen.GENmodName);
  }
  if (m->ikrGiven && m->ikr < epsmin) {
    m->ikrGiven = false;
    ENGprintf(stderr, "Warning: %s: IKR too small - model effect disabled!\n", m->gen.GENmodName);
  }
  dflt(m->nbv, m->nbvGiven, m->n);
  // With tlev = 2 the default gap is 1.16, otherwise 1.11.
  dflt(m->eg, m->egGiven, m->tlev == 2 ? 1.16 : 1.11);
  if (m->is < epsmin) m->is = epsmin;
  dflt(m->tnom, m->tnomGiven, ckt->CKTnominalTemp);
  if (!m->rsGiven) m->rs = 0.0;
  // A given nonzero rs sets cond = 1/rs, so rs = 10 Ω gives 0.1 S. A given zero rs falls through,
  // where a dialect default may still apply.
  if (m->rsGiven && m->rs != 0.0) {
    m->cond = 1.0 / m->rs;
  } else if (compatDefault("diode_rser", &m->rs)) {
    // The given bit stays clear: the value is a default, not part of the card.
    m->cond = 1.0 / m->rs;
    if (ENGcvdebug())
      ENGprintf(stderr, "Diode series resistance in model %s set to %e Ohm\n", m->gen.GENmodName, m->rs);
  } else {
    m->cond = 0.0;
  }
}

void instanceGeometry(DIOmodel* m, DIOinstance* h, double scale) {
  // An explicit area wins, and the model perimeter is used only when neither w nor l was given. w
  // or l alone sets area 1 and perimeter 0. Otherwise the model's area and perimeter apply.
  if (h->areaGiven) {
    if (!h->pjGiven) h->pj = (h->wGiven || h->lGiven) ? 0.0 : m->pj;
  } else if (h->wGiven || h->lGiven) {
    h->area = 1.0;
    if (!h->pjGiven) h->pj = 0.0;
  } else {
    h->area = m->area;
    if (!h->pjGiven) h->pj = m->pj;
  }
  if (!h->mGiven) h->m = 1.0;
  if (m->level == 3) {
    // Level 3 with both w and l derives area and perimeter from them plus xw. w = 2, l = 3, xw = 0
    // and scale 1e-6 give 6e-12 and 1e-5.
    if (h->wGiven && h->lGiven) {
      h->area = (h->w + m->xw) * (h->l + m->xw) * scale * scale;
      h->pj = (2 * (h->w + m->xw) + 2 * (h->l + m->xw)) * scale;
    }
    double lm = h->lmGiven ? h->lm : m->lm, wm = h->wmGiven ? h->wm : m->wm;
    double lp = h->lpGiven ? h->lp : m->lp, wp = h->wpGiven ? h->wp : m->wp;
    // Metal and poly capacitances are EPS_OX over xom or xoi, times m and the scaled dimensions
    // each extended by xm or xp.
    h->cmetal = EPS_OX / m->xom * h->m * (wm * scale + m->xm) * (lm * scale + m->xm);
    h->cpoly = EPS_OX / m->xoi * h->m * (wp * scale + m->xp) * (lp * scale + m->xp);
  } else {
    h->cmetal = h->cpoly = 0.0;
  }
  // These area- and multiplier-scaled values are the ones evaluateAtArea rescales.
  h->ikf = m->ikf * h->area * h->m;
  h->ikr = m->ikr * h->area * h->m;
  h->cj0 = h->area * m->cjo * h->m;
  h->cjsw0 = h->pj * m->cjp * h->m;
}

}  // namespace

// Lists the matrix elements with their pointer fields, rows and columns: seven always and seven
// more with self-heating, at most 14, the size DIOsetup provides.
int DIOelementsOf(DIOmodel* m, DIOinstance* h, DEVelem* out) {
  int p = DIOpos(h), n = h->negNode, pp = h->posPrime, t = h->tempNode;
  int k = 0;
  out[k++] = {&h->posPosPrime, p, pp};
  out[k++] = {&h->negPosPrime, n, pp};
  out[k++] = {&h->posPrimePos, pp, p};
  out[k++] = {&h->posPrimeNeg, pp, n};
  out[k++] = {&h->posPos, p, p};
  out[k++] = {&h->negNeg, n, n};
  out[k++] = {&h->posPrimePosPrime, pp, pp};
  if (DIOselfHeating(m, h)) {
    out[k++] = {&h->tempPos, t, p};
    out[k++] = {&h->tempPosPrime, t, pp};
    out[k++] = {&h->tempNeg, t, n};
    out[k++] = {&h->tempTemp, t, t};
    out[k++] = {&h->posTemp, p, t};
    out[k++] = {&h->posPrimeTemp, pp, t};
    out[k++] = {&h->negTemp, n, t};
  }
  return k;
}

int DIOsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  double scale = DEVscaleOption();
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    DIOmodel* m = reinterpret_cast<DIOmodel*>(gm);
    modelDefaults(m, ckt);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(g);
      instanceGeometry(m, h, scale);
      // Each instance's state block holds DIO_NUMSTATES slots plus the sensitivity transient slots
      // that senSlot indexes.
      h->gen.GENstate = *states;
      *states += DIO_NUMSTATES + DEVsenTranStates(ckt);
      // The internal node is requested only when rs is nonzero.
      int err = DEVinternalNodeIf(ckt, g, m->rs != 0.0, 1, "internal", &h->posPrime);
      if (err) return err;
      DEVelem e[14];
      int n = DIOelementsOf(m, h, e);
      for (int k = 0; k < n; k++)
        if (!DEVgetElement(matrix, e[k].ptr, e[k].row, e[k].col)) return E_NOMEM;
    }
  }
  return OK;
}

int DIOunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel*, DIOinstance* h) {
    // The internal node is deleted only when it exists and differs from the anode; posPrime is
    // reset to 0 so a later setup creates it again.
    if (h->posPrime > 0 && h->posPrime != DIOpos(h)) CKTdltNNum(ckt, h->posPrime);
    h->posPrime = 0;
  });
  return OK;
}

namespace {

struct Gap {
  double eg, deg;  // energy gap and its temperature derivative
};
Gap energyGap(const DIOmodel* m, double T) {
  // tlev 0 or 1 uses fixed coefficients and reports zero derivative; other levels use eg, gap1 and
  // gap2. Their derivative is -gap1·T·(T+2·gap2)/(T+gap2)².
  if (m->tlev == 0 || m->tlev == 1) return {1.16 - 7.02e-4 * T * T / (T + 1108.0), 0.0};
  double d = T + m->gap2;
  return {m->eg - m->gap1 * T * T / d, -m->gap1 * T * (T + 2 * m->gap2) / (d * d)};
}

// A saturation current base * exp(exponent) and its temperature derivative.
struct Sat {
  double value, deriv;
};
// Returns base·exp(e) and its temperature derivative value·de, since d/dT exp(e) = exp(e)·de. At T
// = tnom, r = 1 and e = 0, so the value equals base.
Sat saturation(const DIOmodel* m, double base, double kg, double nn, double xx, double T, const Gap& gT,
               const Gap& gTn) {
  double Tn = m->tnom, r = T / Tn, vt = KoverQ * T, vtn = KoverQ * Tn;
  double e, de;
  if (m->tlev == 0 || m->tlev == 1) {
    // tlev 0 or 1 uses the model's eg at both temperatures; otherwise the gaps at T and tnom enter
    // separately.
    e = (r - 1) * kg * m->eg / (nn * vt) + (xx / nn) * std::log(r);
    de = kg * m->eg / (nn * KoverQ * T * T) + xx / (nn * T);
  } else {
    e = kg * gTn.eg / (nn * vtn) - kg * gT.eg / (nn * vt) + (xx / nn) * std::log(r);
    de = -kg * (gT.deg * T - gT.eg) / (nn * KoverQ * T * T) + xx / (nn * T);
  }
  double v = base * std::exp(e);
  return {v, v * de};
}

}  // namespace

// Recomputes every temperature-dependent instance value at T. It is called from DIOtemperature,
// from the load with the self-heating rise, and from evaluateAtArea.
void DIOtempUpdate(DIOmodel* m, DIOinstance* h, double T, CKTcircuit* ckt) {
  double Tn = m->tnom, dT = T - Tn;
  double vt = KoverQ * T, vtn = KoverQ * Tn;
  double A = h->area, P = h->pj, mult = h->m;
  // The grading coefficient varies quadratically with the offset from tnom.
  double M = m->mj * (1 + m->tm1 * dT + m->tm2 * dT * dT);
  h->tGradingCoeff = M;
  Gap gT = energyGap(m, T), gTn = energyGap(m, Tn);
  double pbfact = -2 * vt * (1.5 * std::log(T / REFTEMP) + Q * (1.3454189808117719e20 - gT.eg / (TWO_K * T)));
  double pbfact1 = -2 * vtn * (1.5 * std::log(Tn / REFTEMP) + Q * (1.3454189808117719e20 - gTn.eg / (TWO_K * Tn)));
  // tlevc 0 scales potentials and capacitances through pbfact, and tlevc 1 linearly. Any other
  // tlevc keeps their earlier values.
  if (m->tlevc == 0) {
    double pbo = (m->vj - pbfact1) / (Tn / REFTEMP);
    h->tJctPot = (T / REFTEMP) * pbo + pbfact;
    h->tJctCap = h->cj0 * (1 + M * (4e-4 * (T - REFTEMP) - (h->tJctPot - pbo) / pbo)) /
                 (1 + M * (4e-4 * (Tn - REFTEMP) - (m->vj - pbo) / pbo));
    double pbosw = (m->php - pbfact1) / (Tn / REFTEMP);
    h->tJctSWPot = (T / REFTEMP) * pbosw + pbfact;
    h->tJctSWCap = h->cjsw0 * (1 + m->mjsw * (4e-4 * (T - REFTEMP) - (h->tJctSWPot - pbosw) / pbosw)) /
                   (1 + m->mjsw * (4e-4 * (Tn - REFTEMP) - (m->php - pbosw) / pbosw));
  } else if (m->tlevc == 1) {
    h->tJctPot = m->vj - m->tpb * (T - REFTEMP);
    h->tJctCap = h->cj0 * (1 + m->cta * (T - REFTEMP));
    h->tJctSWPot = m->php - m->tphp * (T - REFTEMP);
    h->tJctSWCap = h->cjsw0 * (1 + m->ctp * (T - REFTEMP));
  }
  // Area currents scale with A, sidewall currents with the perimeter P, and all with the
  // multiplier; tunnelling uses keg, ntun and xtitun.
  Sat is = saturation(m, m->is * A * mult, 1.0, m->n, m->xti, T, gT, gTn);
  Sat isw = saturation(m, m->jsw * P * mult, 1.0, m->ns, m->xti, T, gT, gTn);
  Sat itun = saturation(m, m->jtun * A * mult, m->keg, m->ntun, m->xtitun, T, gT, gTn);
  Sat itunsw = saturation(m, m->jtunsw * P * mult, m->keg, m->ntun, m->xtitun, T, gT, gTn);
  Sat irec = saturation(m, m->isr * A * mult, 1.0, m->nr, m->xti, T, gT, gTn);
  h->tSatCur = is.value, h->tSatCur_dT = is.deriv;
  h->tSatSWCur = isw.value, h->tSatSWCur_dT = isw.deriv;
  h->tTunSatCur = itun.value, h->tTunSatCur_dT = itun.deriv;
  h->tTunSatSWCur = itunsw.value, h->tTunSatSWCur_dT = itunsw.deriv;
  h->tRecSatCur = irec.value, h->tRecSatCur_dT = irec.deriv;
  // tF1, tDepCap and tDepSWCap set where depletion() switches to the linear extension.
  h->tF1 = h->tJctPot * (1 - std::exp((1 - M) * std::log(1 - m->fc))) / (1 - M);
  h->tDepCap = m->fc * h->tJctPot;
  h->tDepSWCap = m->fcs * h->tJctSWPot;
  double vte = m->n * vt;
  // Critical voltage for limiting and junction initialisation: vte = 0.02585 with 1e-14 A gives
  // 0.02585·ln(1.83e12) ≈ 0.730 V.
  h->tVcrit = vte * std::log(vte / (std::sqrt(2.0) * (h->tSatCur + h->tSatSWCur)));
  if (m->bvGiven) {
    double bv = m->tlev == 0 ? m->bv - m->tcv * dT : m->bv * (1 - m->tcv * dT);
    // At level 1 the breakdown current is not scaled by area.
    double ibv = m->level == 1 ? m->ibv * mult : m->ibv * A * mult;
    double ist = h->tSatCur + h->tSatSWCur;
    double vb = m->nbv * vt;
    // If ist·bv/vt already exceeds ibv, bv is kept. Otherwise a fixed-point iteration of at most
    // 25 steps adjusts xbv until the breakdown current matches ibv within relative tolerance; the
    // last value stands either way.
    if (bv * ist / vt > ibv) {
      h->tBrkdwnV = bv;
    } else {
      double x = (bv - vb * std::log(ibv / ist + 1)) / vt;
      double xbv = bv;
      for (int i = 0; i < 25; i++) {
        xbv = bv - vb * std::log(ibv / ist + 1 - x);
        x = xbv / vt;
        if (std::fabs(ist * (std::exp((bv - xbv) / vb) - 1 + x) - ibv) <= ckt->CKTrelativeTol * ibv) break;
      }
      h->tBrkdwnV = xbv;
    }
  }
  h->tTransitTime = m->tt * (1 + m->ttt1 * dT + m->ttt2 * dT * dT);
  double g0 = m->cond * A * mult;
  h->tConductance = g0;
  h->tConductance_dT = 0.0;
  // Only a given nonzero rs is temperature-scaled; the derivative feeds the self-heating stamp.
  if (m->rsGiven && m->rs != 0.0) {
    double den = 1 + m->trs * dT + m->trs2 * dT * dT;
    h->tConductance = g0 / den;
    h->tConductance_dT = -g0 * (m->trs + 2 * m->trs2 * dT) / (den * den);
  }
  // tF2 and tF3 shape the capacitance above the fc threshold, for the area and sidewall junctions.
  h->tF2 = std::exp((1 + M) * std::log(1 - m->fc));
  h->tF3 = 1 - m->fc * (1 + M);
  h->tF2SW = std::exp((1 + m->mjsw) * std::log(1 - m->fcs));
  h->tF3SW = 1 - m->fcs * (1 + m->mjsw);
}

int DIOtemperature(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel* m, DIOinstance* h) {
    // A missing dtemp counts as 0, and temp defaults to circuit temperature plus dtemp before all
    // values are recomputed.
    if (!h->dtempGiven) h->dtemp = 0.0;
    if (!h->tempGiven) h->temp = ckt->CKTcircTemp + h->dtemp;
    DIOtempUpdate(m, h, h->temp, ckt);
  });
  return OK;
}
