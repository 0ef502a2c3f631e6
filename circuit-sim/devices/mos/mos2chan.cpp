// Channel current of level 2: bulk-charge drain current with short-channel and
// narrow-width threshold terms, field-dependent mobility, velocity-saturated saturation
// voltage from a quartic solved in closed form, channel-length modulation with a
// punch-through limit, and the optional weak-inversion region.
#include <algorithm>
#include <cmath>

#include "mosdefs.h"

namespace {

// Smallest positive real root of x^4 + k3 x^3 + k2 x^2 + k1 x + k0 whose residual is
// within 1e-6, found among the closed-form candidates; false when there is none.
bool quarticRoot(double k3, double k2, double k1, double k0, double* root) {
  // a, b and c are the coefficients of the resolvent cubic. r3 and s3 are those of its depressed
  // form, and the sign of p selects the trigonometric or the Cardano solution.
  const double a = -k2;
  const double b = k3 * k1 - 4 * k0;
  const double c = -k0 * (k3 * k3 - 4 * k2) - k1 * k1;
  const double r3 = b - a * a / 3;
  const double s3 = 2 * a * a * a / 27 - a * b / 3 + c;
  const double p = s3 * s3 / 4 + r3 * r3 * r3 / 27;
  double y;
  if (p < 0) {
    // With p < 0 the cubic has three real roots, and the trigonometric form gives one of them.
    // Cube roots are taken as exp(log(.)/3) of non-negative values.
    const double rho = std::exp(std::log(std::sqrt(s3 * s3 / 4 - p)) / 3);
    const double phi = std::atan(-2 * std::sqrt(-p) / s3);
    y = 2 * rho * std::cos(phi / 3) - a / 3;
  } else {
    const double sp = std::sqrt(p);
    // Cardano's form takes each cube root of the magnitude through fabs, so both terms are
    // non-negative.
    y = std::exp(std::log(std::fabs(-s3 / 2 + sp)) / 3) + std::exp(std::log(std::fabs(-s3 / 2 - sp)) / 3) - a / 3;
  }
  // u and v split the quartic into two quadratics x^2 + gg x + hh. The four sign pairs cover every
  // split, and some of those splits do not solve the original quartic.
  const double u = MOSsqrt(k3 * k3 / 4 - k2 + y);
  const double v = MOSsqrt(y * y / 4 - k0);
  bool found = false;
  const double signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& sg : signs) {
    const double gg = k3 / 2 + sg[0] * u;
    const double hh = y / 2 + sg[1] * v;
    const double d = gg * gg / 4 - hh;
    if (d < 0) continue;
    const double sd = std::sqrt(d);
    for (double x : {-gg / 2 + sd, -gg / 2 - sd}) {
      // !(x > 0) also rejects NaN, because comparisons with NaN are false.
      if (!(x > 0)) continue;
      const double res = (((x + k3) * x + k2) * x + k1) * x + k0;
      // The residual test discards candidates from sign pairs that do not satisfy the quartic.
      if (!(std::fabs(res) <= 1e-6)) continue;
      if (!found || x <= *root) *root = x;
      found = true;
    }
  }
  return found;
}

}  // namespace

// Fills c with drain current, gm, gds, gmbs, von, vdsat and mode. It reads the terminal voltages
// and thermal voltage from c and the temperature-adjusted parameters from h.
void MOS2channel(const MOSmodel* m, const MOSinstance* h, MOSchannel* c) {
  using namespace mosc;
  const double vbd = c->vbs - c->vds, vgd = c->vgs - c->vds;
  c->mode = c->vds >= 0 ? 1 : -1;
  const double Vg = c->mode > 0 ? c->vgs : vgd;
  const double Vd = c->mode * c->vds;
  const double Vb = c->mode > 0 ? c->vbs : vbd;
  const double vt = c->vt;
  const double tPhi = h->tPhi;
  const double leff = h->l - 2 * m->ld;
  const double ctot = m->cox * leff * h->w * h->m;
  const double gamma = m->gamma;
  const double xd = m->xd;
  const double sqPhi = MOSsqrt(tPhi);

  // 1. Square-root terms at both channel ends.
  const double phiB = tPhi - Vb;
  double ss, ss1, ss2, sd, sd1, sd2;
  // ss, ss1 and ss2 are sqrt(tPhi - Vb) and its first and second derivatives in Vb. Above Vb = 0
  // the continuation sqPhi / (1 + Vb/(2 tPhi)) matches the value and slope at Vb = 0: ss = sqPhi
  // and ss1 = -0.5/sqPhi.
  if (Vb <= 0) {
    ss = MOSsqrt(phiB);
    ss1 = -0.5 / ss;
    ss2 = 0.5 * ss1 / phiB;
  } else {
    ss = sqPhi / (1 + 0.5 * Vb / tPhi);
    const double t = ss / (sqPhi * tPhi);
    ss1 = -0.5 * ss * t;
    ss2 = -ss1 * t;
  }
  // The same terms are computed at the drain end, whose bulk-to-channel voltage is Vb - Vd.
  if (Vb - Vd <= 0) {
    sd = MOSsqrt(phiB + Vd);
    sd1 = -0.5 / sd;
    sd2 = 0.5 * sd1 / (phiB + Vd);
  } else {
    sd = sqPhi / (1 + 0.5 * (Vb - Vd) / tPhi);
    const double t = sd / (sqPhi * tPhi);
    sd1 = -0.5 * sd * t;
    sd2 = -sd1 * t;
  }

  // 2. Narrow-width term.
  const double cw = m->cox * leff * h->w;
  // fn is the narrow-width threshold term. en = 1 + fn scales the drain-voltage terms of the
  // current, and fn * phiB moves v0 with bulk bias.
  const double fn = 0.125 * m->delta * 2 * pi * epsSi / cw * leff;
  const double en = 1 + fn;
  const double v0 = m->type * h->tVbi + fn * phiB;

  // 3. Short-channel body factor.
  double gammaS = gamma, gammaSb = 0, gammaSd = 0, gammaSbb = 0;
  // The junction-depth correction is applied only with xj > 0 and a body factor or doping given.
  // Otherwise gammaS stays gamma and its derivatives stay zero.
  if ((gamma > 0 || m->nsub > 0) && m->xj > 0) {
    const double as = 1 + 2 * xd * ss / m->xj, ad = 1 + 2 * xd * sd / m->xj;
    const double rs = MOSsqrt(as), rd = MOSsqrt(ad);
    gammaS = gamma * (1 - (rs - 1) * 0.5 * m->xj / leff - (rd - 1) * 0.5 * m->xj / leff);
    gammaSb = -gamma * (0.5 * xd * ss1 / (leff * rs) + 0.5 * xd * sd1 / (leff * rd));
    gammaSd = 0.5 * gamma * xd * sd1 / (leff * rd);
    gammaSbb = 0.5 * gamma * xd *
               ((ss1 * ss1 * xd / (as * m->xj) + ss2) / (leff * rs) + (sd1 * sd1 * xd / (ad * m->xj) + sd2) / (leff * rd));
  }

  // 4. Threshold and the weak-inversion switch.
  const double vth = v0 + gammaS * ss;
  // The weak-inversion region is active only when nfs and the total oxide capacitance are both
  // nonzero.
  const bool sub = m->nfs != 0 && ctot != 0;
  double nsl = 0, ks = 0, von;
  if (sub) {
    // nsl is the subthreshold slope factor. von sits vt * nsl above vth, and ks is the exponent
    // rate used below von.
    nsl = 1 + q * m->nfs * 1e4 * h->w * leff / cw + fn - (gammaS * ss1 + gammaSb * ss);
    von = vth + vt * nsl;
    ks = 1 / (vt * nsl);
  } else {
    // Without weak inversion the cutoff test compares Vg with v0, and von is reported as vth.
    if (Vg <= v0) {
      c->gds = c->gm = c->gmbs = c->cdrain = 0;
      c->vdsat = 0;
      c->von = vth;
      return;
    }
    von = vth;
  }
  c->von = von;

  // 5. Derivatives of von.
  double dvonB = gammaSb * ss - fn + gammaS * ss1;
  double dnslB = 0, dnslD = 0, dvonD = 0;
  if (sub) {
    dnslB = 2 * gammaSb * ss1 + gammaS * ss2 + gammaSbb * ss;
    dvonB += vt * dnslB;
    dnslD = gammaSd * ss1;
    dvonD = gammaSd * ss + vt * dnslD;
  }

  // 6. Mobility.
  const double vgt = Vg - von;
  double fu = 1, dfuG = 0, dfuB = 0;
  const double uc = 100 * m->ucrit * epsSi / m->cox;
  // Above the critical drive uc, mobility falls as (uc/vgt)^uexp. With uc = 1, vgt = 2 and uexp =
  // 0.5, fu is about 0.707.
  if (ctot > 0 && vgt > uc) {
    fu = std::exp(m->uexp * std::log(uc / vgt));
    dfuG = -fu * m->uexp / vgt;
    dfuB = m->uexp * fu * dvonB / vgt;
  }
  const double ueff = 1e-4 * m->u0 * fu;

  // 7-8. Saturation voltage, body-charge form.
  const double vgx = sub ? std::max(Vg, von) : Vg;
  const double gammaE = gammaS / en;
  const double av = (vgx - v0) / en + phiB;
  double vdsat, dvdsatG, dvdsatB;
  if (gammaE > 0) {
    // A non-positive av leaves no saturation voltage, so vdsat and its derivatives are set to
    // zero.
    if (av <= 0) {
      vdsat = dvdsatG = dvdsatB = 0;
    } else {
      const double r = std::sqrt(1 + 4 * av / (gammaE * gammaE));
      vdsat = std::max((vgx - v0) / en + gammaE * gammaE * (1 - r) / 2, 0.0);
      dvdsatG = (1 - 1 / r) / en;
      dvdsatB = (gammaE * (1 - r) + 2 * av / (gammaE * r)) / en * gammaSb + 1 / r + fn * dvdsatG;
    }
  } else {
    vdsat = std::max((vgx - v0) / en, 0.0);
    dvdsatG = 1;
    dvdsatB = 0;
  }

  // 9. Velocity saturation: the saturation point from the quartic.
  if (m->vmax > 0) {
    const double xv = m->vmax * leff / ueff;
    const double k3 = gammaE / 0.75, k2 = -2 * (av + xv), k1 = -2 * gammaE * xv;
    const double k0 = 2 * av * (phiB + xv) - phiB * phiB - (4.0 / 3.0) * gammaE * ss * ss * ss;
    double x;
    if (quarticRoot(k3, k2, k1, k0, &x)) vdsat = x * x - phiB;
  }

  // 10. Channel-length modulation.
  double lam = m->lambda, dlG = 0, dlB = 0, dlD = 0;
  double ssat = 0, ssat1 = 0, bodySat = 0, gbodySat = 0;
  // lam and its derivatives divide by Vd, so they are left at lambda and zero when Vd is 0.
  if (Vd != 0) {
    if (Vb - vdsat <= 0) {
      ssat = MOSsqrt(phiB + vdsat);
      ssat1 = -0.5 / ssat;
    } else {
      ssat = sqPhi / (1 + 0.5 * (Vb - vdsat) / tPhi);
      ssat1 = -0.5 * ssat * ssat / (sqPhi * tPhi);
    }
    bodySat = ssat * ssat * ssat - ss * ss * ss;
    gbodySat = 2 * gammaS * (ssat * ssat * ssat1 - ss * ss * ss1);
    if (m->vmax <= 0) {
      // lambda is computed from the depletion width only when nsub is given and lambda is not
      // positive.
      if (m->nsub != 0 && m->lambda <= 0) {
        const double w4 = (Vd - vdsat) / 4;
        const double sw = std::sqrt(1 + w4 * w4);
        lam = xd / (leff * Vd) * MOSsqrt(w4 + sw);
        const double dlsat = Vd * lam / (8 * sw);
        dlG = dlsat * dvdsatG;
        dlB = dlsat * dvdsatB;
        dlD = dlsat - lam;
      }
    } else {
      // With velocity saturation, dvdsatG and dvdsatB are recomputed by implicit differentiation
      // of the saturation condition, as -fg/fd and -fb/fd.
      const double xl = m->vmax * leff;
      const double qv = (vgx - v0) / en - vdsat - gammaS * ssat;
      const double fd = xl * (gammaS * ssat1 - 1) - ueff * qv;
      const double fg = (xl - ueff * vdsat) / en;
      const double fb = -xl * (gammaS * ssat1 - fn / en) + ueff * (gbodySat - gammaSb * bodySat / 1.5) / en;
      dvdsatG = -fg / fd;
      dvdsatB = -fb / fd;
      if (m->nsub != 0 && m->lambda <= 0) {
        const double xdv = xd / MOSsqrt(m->neff);
        const double lv = m->vmax * xdv / (2 * ueff);
        // The max keeps the square root real when Vd is below vdsat.
        const double ls = std::sqrt(lv * lv + std::max(Vd - vdsat, 0.0));
        lam = xdv / (leff * Vd) * (ls - lv);
        const double dlsat = xdv / (2 * ls) / leff;
        dlG = dlsat * dvdsatG;
        dlB = dlsat * dvdsatB;
        dlD = dlsat - lam;
      }
    }
  }

  // 11. Punch-through limit.
  double dLd = -lam - dlD;
  const double wb0 = xd * MOSsqrt(h->tPb);
  double kl = 1 - lam * Vd;
  double lch = leff * kl;
  // The minimum depletion width is wb0 when nsub is given and 2.5e-7 otherwise.
  const double wb = m->nsub != 0 ? wb0 : 2.5e-7;
  // When that width exceeds the shortened channel, lch follows a hyperbolic limit instead of leff
  // * kl, and the length derivatives are scaled by (lch/wb)^2.
  if (wb > lch) {
    lch = wb / (1 + (lam * Vd * leff - (leff - wb0)) / wb);
    kl = lch / leff;
    const double f = lch * lch / (wb * wb);
    dLd *= f;
    dlG *= f;
    dlB *= f;
  }

  // 12. Effective transconductance.
  const double betaE = h->tKp * h->w * h->m / leff * fu / kl;
  c->vdsat = vdsat;

  // 13. Current and conductances.
  if (Vd <= 1e-10) {
    c->cdrain = c->gm = c->gmbs = 0;
    if (Vg > von) c->gds = betaE * (Vg - vth);
    else c->gds = sub ? betaE * (von - vth) * std::exp(ks * (Vg - von)) : 0.0;
    return;
  }
  const double body = sd * sd * sd - ss * ss * ss;
  const double gbody = 2 * gammaS * (sd * sd * sd1 - ss * ss * ss1);
  // In weak inversion the current is computed at von and scaled by exp(ks (Vg - von)). With vt =
  // 0.0259 and nsl = 1.5, being 0.1 V below von gives a factor of about 0.076.
  if (sub && Vg <= von) {
    const double vdOn = std::min(vdsat, Vd);
    const bool sat = Vd > vdsat;
    const double sdx = sat ? ssat : sd, bodyx = sat ? bodySat : body, gbodyx = sat ? gbodySat : gbody;
    const double ion = betaE * ((von - v0 - en * vdOn / 2) * vdOn - gammaS * bodyx / 1.5);
    const double dion = betaE * (von - v0 - en * vdOn - gammaS * sdx);
    double gdOn = -ion * dLd / kl - betaE * gammaSd * bodyx / 1.5;
    if (Vd < vdsat) gdOn += dion;
    if (vdsat <= 0) {
      // No saturation voltage to scale from: the weak-inversion current is taken as zero on
      // both sides of the threshold, so no field is left with an earlier iteration's value.
      c->gds = 0;
      c->cdrain = c->gm = c->gmbs = 0;
      return;
    }
    double gbOn = -ion * dlB / kl + betaE * (dvonB * vdOn + fn * vdOn - gammaSb * bodyx / 1.5 - gbodyx);
    if (sat) gbOn += dion * dvdsatB;
    const double e = std::exp(ks * (Vg - von));
    const double id = ion * e;
    const double gmw = id * ks;
    double gm = gmw;
    if (sat) gm += dion * dvdsatG * e;
    // tt is the part of the conductances that comes from nsl changing inside the exponent.
    const double tt = gmw * (Vg - von) / nsl;
    c->cdrain = id;
    c->gm = gm;
    c->gds = gdOn * e - gm * dvonD - tt * dnslD;
    c->gmbs = gbOn * e - gm * dvonB - tt * dnslB;
    return;
  }
  // This is the linear region, where the bulk-charge current formula is used at the actual Vd.
  if (Vd <= vdsat) {
    const double id = betaE * ((Vg - v0 - en * Vd / 2) * Vd - gammaS * body / 1.5);
    c->cdrain = id;
    c->gm = id * (dfuG / fu - dlG / kl) + betaE * Vd;
    c->gds = -id * dLd / kl + betaE * (Vg - v0 - en * Vd - gammaS * sd - gammaSd * body / 1.5);
    c->gmbs = id * (dfuB / fu - dlB / kl) - betaE * (gbody + gammaSb * body / 1.5 - fn * Vd);
  } else {
    // In saturation the current is frozen at vdsat. Vd acts only through kl, which is why gds
    // contains only the dLd and gammaSd terms.
    const double gs = betaE * (Vg - v0 - en * vdsat - gammaS * ssat);
    const double id = betaE * ((Vg - v0 - en * vdsat / 2) * vdsat - gammaS * bodySat / 1.5);
    c->cdrain = id;
    c->gm = id * (dfuG / fu - dlG / kl) + betaE * vdsat + gs * dvdsatG;
    c->gds = -id * dLd / kl - betaE * gammaSd * bodySat / 1.5;
    c->gmbs = id * (dfuB / fu - dlB / kl) - betaE * (gbodySat + gammaSb * bodySat / 1.5 - fn * vdsat) + gs * dvdsatB;
  }
}
