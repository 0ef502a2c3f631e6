// The Parker-Skellern evaluation: gate junctions with breakdown, trapping and drain-feedback
// filters, subthreshold smoothing, the power-law drain current with velocity saturation and
// self-heating; the smoothed gate charge; and the frequency-dependent small-signal
// admittance.
#include <cmath>

#include "jfet2defs.h"

namespace {

constexpr double kOverQ = CONSTKoverQ;
// Bounds on the exponent argument: at or below FX the exponential is treated as zero, and above MX
// it continues linearly.
constexpr double FX = -10;
constexpr double MX = 40;
constexpr double EMX = 2.3538526683702e17;

// Forward junction current with a linear continuation past MX thermal voltages.
void junction(double v, double isat, double nvt, double gmin, double* i, double* g) {
  const double arg = v / nvt;
  if (arg <= FX) {
    *i = gmin * v - isat;
    *g = gmin;
  } else if (arg < MX) {
    const double ex = isat * std::exp(arg);
    *i = ex - isat + gmin * v;
    *g = ex / nvt + gmin;
  } else {
    *i = (arg - MX + 1) * EMX * isat - isat + gmin * v;
    *g = EMX * isat / nvt + gmin;
  }
}

// Reverse breakdown current added to a junction.
void breakdown(double v, double ibd, double vbd, double* i, double* g) {
  const double arg = -v / vbd;
  if (arg <= FX) {
    *i += ibd;
  } else if (arg < MX) {
    const double ex = ibd * std::exp(arg);
    *g += ex / vbd;
    *i -= ex - ibd;
  } else {
    *g += EMX * ibd / vbd;
    *i -= (arg - MX + 1) * EMX * ibd - ibd;
  }
}

}  // namespace

// Gate junctions come first, then trap-filtered gate voltages set the effective overdrive, a
// soft-thresholded overdrive gives the power-law current L, and averaged power lowers the current
// through delta; gm and gds follow from the same terms.
double JFET2psDrainCurrent(CKTcircuit* ckt, JFET2model* m, JFET2instance* h, double vgs, double vgd,
                           JFET2junctions* j) {
  const double A = h->area, gmin = ckt->CKTgminValue;
  const double isat = h->tSatCurrent * A, nvt = h->temp * kOverQ * m->n;
  junction(vgs, isat, nvt, gmin, &j->igs, &j->ggs);
  junction(vgd, isat, nvt, gmin, &j->igd, &j->ggd);
  const double ibd = m->ibd * A;
  if (ibd != 0) {
    breakdown(vgs, ibd, m->vbd, &j->igs, &j->ggs);
    breakdown(vgd, ibd, m->vbd, &j->igd, &j->ggd);
  }
  double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
  double* s1 = ckt->CKTstates[1] + h->gen.GENstate;
  const bool tran = ckt->CKTmodeWord & MODETRAN;
  const double step = ckt->CKTcurStep;
  double wg = 0, vgdtrap = vgd, vgstrap = vgs;
  // One-pole trap filter: wg=(taug/(taug+step/4))^4, so taug equal to step/4 gives wg=1/16.
  // Outside transient wg is 0 and the trapped voltages equal the present ones; both are saved in
  // s0 on every call.
  if (tran) {
    wg = std::pow(m->taug / (m->taug + step / 4), 4);
    vgdtrap = wg * s1[JFET2vtrap] + (1 - wg) * vgd;
    vgstrap = wg * s1[JFET2vgstrap] + (1 - wg) * vgs;
  }
  s0[JFET2vtrap] = vgdtrap;
  s0[JFET2vgstrap] = vgstrap;

  const double hfgamE = m->hfgam - m->hfg1 * vgstrap + m->hfg2 * vgdtrap;
  const double hfetaE = m->hfeta - m->hfe1 * vgdtrap + m->hfe2 * vgstrap;
  const double lfgamE = m->lfgam - m->lfg1 * vgstrap + m->lfg2 * vgdtrap;
  const double vgst = vgs - m->vt0 - lfgamE * vgdtrap + hfgamE * (vgdtrap - vgd) + hfetaE * (vgstrap - vgs);

  const double vds = vgs - vgd;
  const double vste = m->vst * (1 + m->mvst * vds);
  double L = 0, an = 0, ao = 0;
  // At or below -10*vste, L stays 0 and no drain current flows. Up to 40*vste,
  // vgt=vste*ln(1+exp(vgst/vste)), giving vste*ln2 at vgst=0; above that, vgt is vgst itself.
  if (vgst > -10 * vste) {
    double N, vgt;
    if (vgst <= 40 * vste) {
      N = 1 + std::exp(vgst / vste);
      vgt = vste * std::log(N);
    } else {
      N = EMX;
      vgt = vgst;
    }
    const double p = m->p, q = m->q, mxi = m->mxi, za = m->psZa;
    const double apow = h->psAlpha * std::pow(vgt, p - q);
    const double R = vgt / (mxi * vgt + h->psXiWoo);
    const double vdp = vgt / (1 + R);
    const double a = apow * vds * za + 0.5 * vdp;
    const double d = 0.25 * m->z * vdp * vdp;
    const double b = a - vdp;
    const double s1q = std::sqrt(a * a + d), s2q = std::sqrt(b * b + d);
    const double vdt = s1q - s2q;
    const double Y = std::pow(vgt - vdt, q - 1), at = std::pow(vgt, q - 1);
    const double dvdt = za * (a / s1q - b / s2q);
    L = vgt * (at - Y) + vdt * Y;
    const double P = (p - q) * Y * q * dvdt * apow * vds / vgt +
                     ((mxi * R * R + 1) * (vdt - apow * vds * dvdt) / (R + 1) / vgt) * Y * q + (at - Y) * q;
    ao = Y * q * dvdt * apow;
    if (vste != 0) ao += m->vst * P * m->mvst * (vgt - vgst * (1 - 1 / N)) / vste;
    an = (1 - 1 / N) * P;
  }
  // lambda_ scales the current with vds through betap.
  const double betap = m->beta * A * (1 + m->lambda_ * vds);
  const double F = (m->hfe1 * (vgstrap - vgs) - m->hfg2 * (vgdtrap - vgd) + 2 * m->lfg2 * vgdtrap -
                    m->lfg1 * vgstrap + m->lfgam) *
                       (1 - wg) +
                   hfgamE * wg;
  const double gds0 = m->lambda_ * m->beta * A * L + (ao + an * F) * betap;
  const double gm0 = ((vgdtrap * m->lfg1 + m->hfe2 * (vgstrap - vgs) - m->hfg1 * (vgdtrap - vgd)) * (1 - wg) +
                      (1 - wg * hfetaE) - F) *
                     an * betap;
  const double dA = m->delta / A;
  double wd = 0, pave, Q;
  // Self-heating averages power with the taud filter in transient; otherwise the instantaneous
  // power goes into both s0 and s1, so a later transient starts from it.
  if (tran) {
    wd = std::pow(m->taud / (m->taud + step / 4), 4);
    pave = vds * (1 - wd) * betap * L + wd * s1[JFET2pave];
    s0[JFET2pave] = pave;
    Q = (1 - wd) * dA;
  } else {
    pave = vds * betap * L;
    s0[JFET2pave] = s1[JFET2pave] = pave;
    Q = dA;
  }
  // The current is divided by 1+delta/area*power: a product of 0.1 cuts it to 1/1.1 of betap*L.
  const double O = 1 + dA * pave;
  const double ef = (wd * dA * s1[JFET2pave] + 1) / (O * O);
  const double ids = betap * L / O;
  j->gm = gm0 * ef;
  j->gds = gds0 * ef - Q * ids * ids;
  return ids;
}

// veff is a smooth maximum of vgs and vgd, vnew a smooth floor near vto, and past vmax the charge
// grows without the square root reaching pb. At vds=0, cplus and cminus are both 0.5.
double JFET2psGateCharge(double vgs, double vgd, double gamma, double pb, double alpha, double vto, double vmax,
                         double xc, double cgso, double cgdo, double* cgs, double* cgd) {
  const double vds = vgs - vgd;
  const double vert = std::sqrt(vds * vds + alpha);
  const double veff = 0.5 * (vgs + vgd + vert) + gamma * vds;
  const double vnr = (1 - xc) * (veff - vto);
  const double vnrt = std::sqrt(vnr * vnr + 0.04);
  const double vnew = veff + 0.5 * (vnrt - vnr);
  double ext, qrt, cgsx;
  const double shape = 1 + xc + (1 - xc) * vnr / vnrt;
  if (vnew < vmax) {
    ext = 0;
    qrt = std::sqrt(1 - vnew / pb);
    cgsx = 0.5 * cgso / qrt * shape;
  } else {
    const double vx = 0.5 * (vnew - vmax), par = 1 + vx / (pb - vmax);
    qrt = std::sqrt(1 - vmax / pb);
    ext = vx * (1 + par) / qrt;
    cgsx = 0.5 * cgso / qrt * shape * par;
  }
  const double cplus = 0.5 * (1 + vds / vert), cminus = cplus - vds / vert;
  *cgs = cgsx * (cplus + gamma) + cgdo * (cminus + gamma);
  *cgd = cgsx * (cminus - gamma) + cgdo * (cplus - gamma);
  return cgso * (2 * pb * (1 - qrt) + ext) + cgdo * (veff - vert);
}

// Outside transient both charge slots get the total gate charge, in s0 and s1. In transient, four
// evaluations at present and previous voltages split the change: qgs gains the vgs-driven part
// averaged over both vgd values, qgd the vgd-driven part.
void JFET2psCharge(CKTcircuit* ckt, JFET2model* m, JFET2instance* h, double vgs, double vgd, double* capgs,
                   double* capgd) {
  double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
  double* s1 = ckt->CKTstates[1] + h->gen.GENstate;
  auto charge = [&](double a, double b, double* cs, double* cd) {
    return JFET2psGateCharge(a, b, m->acgam, h->tGatePotential, h->psD3, m->vt0, h->tDepCapCorner, m->xc,
                             h->tCgs * h->area, h->tCgd * h->area, cs, cd);
  };
  if (!(ckt->CKTmodeWord & MODETRAN)) {
    const double qg = charge(vgs, vgd, capgs, capgd);
    s0[JFET2qgs] = s0[JFET2qgd] = s1[JFET2qgs] = s1[JFET2qgd] = qg;
    return;
  }
  const double vgs1 = s1[JFET2vgs], vgd1 = s1[JFET2vgd];
  double cgsA, cgdA, cgsB, cgdB, cgsC, cgdC, cgsD, cgdD;
  const double qa = charge(vgs, vgd, &cgsA, &cgdA);
  const double qb = charge(vgs1, vgd, &cgsB, &cgdB);
  const double qc = charge(vgs, vgd1, &cgsC, &cgdC);
  const double qd = charge(vgs1, vgd1, &cgsD, &cgdD);
  s0[JFET2qgs] = s1[JFET2qgs] + 0.5 * (qa - qb + qc - qd);
  s0[JFET2qgd] = s1[JFET2qgd] + 0.5 * (qa - qc + qb - qd);
  *capgs = 0.5 * (cgsA + cgsC);
  *capgd = 0.5 * (cgdA + cgdB);
}

// Bends gm and gds through one-pole responses for traps (taug) and heating (taud). At omega=0, gm0
// and gds0 equal the inputs, re is 1 and ia and xd are 0, so gm and gds come back unchanged with
// zero imaginary parts.
void JFET2psAcAdmittance(JFET2model* m, JFET2instance* h, double vgs, double vgd, double ids, double omega, double* gm,
                         double* gds, double* xgm, double* xgds) {
  const double lfg = m->lfgam - m->lfg1 * vgs + 2 * m->lfg2 * vgd;
  const double hfg = m->hfgam - m->hfg1 * vgs + m->hfg2 * vgd;
  const double hfe = m->hfeta - m->hfe1 * vgd + m->hfe2 * vgs;
  const double gmo = *gm / (1 - lfg + m->lfg1 * vgd);
  const double wtg = omega * m->taug;
  const double t1 = gmo / (wtg * wtg + 1), t2 = t1 * (hfg - lfg), t3 = t1 * (m->lfg1 * vgd + hfe) + t2;
  const double gm0 = (1 - hfe - hfg) * gmo + t3;
  const double gds0 = (hfg - lfg) * gmo - t2 + *gds;
  const double dtp = m->delta / h->area * ids;
  const double fh = 1 / (1 - (vgs - vgd) * dtp);
  const double wtd = omega * m->taud, den = wtd * wtd + 1;
  const double ra = (fh - 1) / den, re = fh - ra, ia = ra * wtd;
  const double xd = ids * dtp * fh * wtd / den;
  *gm = gm0 * re + wtg * t3 * ia;
  *xgm = gm0 * ia - wtg * t3 * re;
  *gds = gds0 * re - wtg * t2 * ia + wtd * xd;
  *xgds = gds0 * ia + wtg * t2 * re + xd;
}
