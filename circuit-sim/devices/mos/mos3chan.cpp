// Channel current of levels 3 and 9: threshold with junction-depth short-channel
// correction, narrow-width term and static drain feedback, gate-field mobility reduction,
// optional velocity saturation, kappa-driven channel-length modulation with punch-through
// limit, and the optional weak-inversion region.
#include <algorithm>
#include <cmath>

#include "mosdefs.h"

// Fills c like the level 2 code. badmos3 selects alternative channel-length-modulation formulas.
void MOS3channel(const MOSmodel* m, const MOSinstance* h, bool badmos3, MOSchannel* c) {
  using namespace mosc;
  const double vbd = c->vbs - c->vds, vgd = c->vgs - c->vds;
  c->mode = c->vds >= 0 ? 1 : -1;
  const double Vg = c->mode > 0 ? c->vgs : vgd;
  const double Vb = c->mode > 0 ? c->vbs : vbd;
  const double Vd = c->mode * c->vds;
  const double vt = c->vt;
  // Effective length and width add xl and xw to the drawn size less twice the diffusions.
  const double leff = h->l - 2 * m->ld + m->xl;
  const double weff = h->w - 2 * m->wd + m->xw;
  const double ctot = m->cox * leff * h->m * weff;
  double beta = h->tKp * h->m * weff / leff;
  double vdsat = 0;

  // 1. Static feedback.
  const double oneoverxl = 1 / leff;
  // etas is the static-feedback coefficient. It falls with the cube of leff, and vth decreases by
  // etas * Vd.
  const double etas = m->eta * 8.15e-22 / (m->cox * leff * leff * leff);

  // 2. Square-root term.
  double phibs, sqphbs, dsqdvb;
  // Above Vb = 0 the continuation gives phibs as sqphbs squared, so phibs stays consistent with
  // the square-root term.
  if (Vb <= 0) {
    phibs = h->tPhi - Vb;
    sqphbs = MOSsqrt(phibs);
    dsqdvb = -0.5 / sqphbs;
  } else {
    const double sqphis = MOSsqrt(h->tPhi);
    const double sqphs3 = h->tPhi * sqphis;
    sqphbs = sqphis / (1 + Vb / (2 * h->tPhi));
    phibs = sqphbs * sqphbs;
    dsqdvb = -phibs / (2 * sqphs3);
  }

  // 3. Short-channel factor.
  double fshort = 1, dfsdvb = 0;
  // fshort is applied only with both xj and xd nonzero. It is built from a fixed polynomial in the
  // depletion-to-junction ratio wponxj, and dfsdvb is its bulk derivative.
  if (m->xj != 0 && m->xd != 0) {
    const double wps = m->xd * sqphbs;
    const double oneovxj = 1 / m->xj;
    const double xjonxl = m->xj * oneoverxl;
    const double djonxj = m->ld * oneovxj;
    const double wponxj = wps * oneovxj;
    const double wconxj = 0.0631353 + 0.8013292 * wponxj - 0.01110777 * wponxj * wponxj;
    const double arga = wconxj + djonxj;
    const double argc = wponxj / (1 + wponxj);
    const double argb = MOSsqrt(1 - argc * argc);
    fshort = 1 - xjonxl * (arga * argb - djonxj);
    const double dwpdvb = m->xd * dsqdvb;
    const double dadvb = (0.8013292 - 2 * 0.01110777 * wponxj) * dwpdvb * oneovxj;
    const double dbdvb = -argc * argc * (1 - argc) * dwpdvb / (argb * wps);
    dfsdvb = -xjonxl * (dadvb * argb + arga * dbdvb);
  }

  // 4. Body effect with the narrow-width factor.
  const double gammas = m->gamma * fshort;
  // fbody is the body-charge factor in the saturation voltage. delta/weff adds the narrow-width
  // part.
  const double fbodys = 0.5 * gammas / (2 * sqphbs);
  const double fbody = fbodys + m->delta / weff;
  const double onfbdy = 1 / (1 + fbody);
  const double dfbdvb = -fbodys * dsqdvb / sqphbs + fbodys * dfsdvb / fshort;
  const double qbonco = gammas * sqphbs + m->delta * phibs / weff;
  const double dqbdvb = gammas * dsqdvb + m->gamma * dfsdvb * sqphbs - m->delta / weff;

  // 5. Threshold with static feedback.
  const double vth = m->type * h->tVbi - etas * Vd + qbonco;
  const double dvtdvd = -etas;
  const double dvtdvb = dqbdvb;

  // 6. Weak and strong inversion.
  double von = vth, xn = 1, dxndvb = 0, dvodvd = 0, dvodvb = 0;
  // With nfs set, von sits vt * xn above vth. Without it, Vg at or below vth is cutoff with all
  // outputs zero.
  if (m->nfs != 0) {
    const double csonco = q * m->nfs * 1e4 * leff * weff * h->m / ctot;
    const double cdonco = qbonco / (2 * phibs);
    xn = 1 + csonco + cdonco;
    von = vth + vt * xn;
    dxndvb = dqbdvb / (2 * phibs) - qbonco * dsqdvb / (phibs * sqphbs);
    dvodvd = dvtdvd;
    dvodvb = dvtdvb + vt * dxndvb;
  } else if (Vg <= von) {
    c->von = von;
    c->vdsat = 0;
    c->cdrain = c->gm = c->gds = c->gmbs = 0;
    return;
  }
  c->von = von;

  // 7-8. Gate drive and mobility modulation.
  const double vgsx = std::max(Vg, von);
  const double onfg = 1 + m->theta * (vgsx - vth);
  const double fgate = 1 / onfg;
  const double us = h->tU0 * 1e-4 * fgate;
  const double dfgdvg = -m->theta * fgate * fgate;
  const double dfgdvd = -dfgdvg * dvtdvd;
  const double dfgdvb = -dfgdvg * dvtdvb;

  // 9. Saturation voltage.
  vdsat = (vgsx - vth) * onfbdy;
  double dvsdvg, dvsdvd, dvsdvb, onvdsc = 0;
  // Without vmax, vdsat = (vgsx - vth)/(1 + fbody). With vmax, it is arga + vdsc - sqrt(arga^2 +
  // vdsc^2), which lies below both: arga = vdsc = 1 gives about 0.586.
  if (m->vmax <= 0) {
    dvsdvg = onfbdy;
    dvsdvd = -dvsdvg * dvtdvd;
    dvsdvb = -dvsdvg * dvtdvb - vdsat * dfbdvb * onfbdy;
  } else {
    const double vdsc = leff * m->vmax / us;
    onvdsc = 1 / vdsc;
    const double arga = (vgsx - vth) * onfbdy;
    const double argb = std::sqrt(arga * arga + vdsc * vdsc);
    vdsat = arga + vdsc - argb;
    const double dvsdga = (1 - arga / argb) * onfbdy;
    dvsdvg = dvsdga - (1 - vdsc / argb) * vdsc * dfgdvg * onfg;
    dvsdvd = -dvsdvg * dvtdvd;
    dvsdvb = -dvsdvg * dvtdvb - arga * dvsdga * dfbdvb;
  }
  c->vdsat = vdsat;

  // 10. Drain-side voltage.
  const double vdsx = std::min(Vd, vdsat);
  // With no drain-side voltage only gds is set, to beta times the gate drive. In weak inversion
  // that value is scaled by the exponential factor.
  if (vdsx == 0) {
    // 17. Zero drain-side voltage.
    beta *= fgate;
    c->cdrain = c->gm = c->gmbs = 0;
    double gds = beta * (vgsx - vth);
    if (m->nfs != 0 && Vg < von) gds *= std::exp((Vg - von) / (vt * xn));
    c->gds = gds;
    return;
  }

  // 11. Current factors.
  const double cdo = vgsx - vth - 0.5 * (1 + fbody) * vdsx;
  const double dcodvb = -dvtdvb - 0.5 * dfbdvb * vdsx;
  const double cdnorm = cdo * vdsx;
  double gm = vdsx;
  // Past vdsat the drain acts only through static feedback on vth, so gds keeps only the dvtdvd
  // term.
  double gds = Vd > vdsat ? -dvtdvd * vdsx : vgsx - vth - (1 + fbody + dvtdvd) * vdsx;
  double gmbs = dcodvb * vdsx;

  // 12. Current without velocity saturation.
  const double cd1 = beta * cdnorm;
  beta *= fgate;
  double id = beta * cdnorm;
  gm = beta * gm + dfgdvg * cd1;
  gds = beta * gds + dfgdvd * cd1;
  gmbs = beta * gmbs + dfgdvb * cd1;

  // 13. Velocity saturation.
  double fdrain = 0, dfddvg = 0, dfddvd = 0, dfddvb = 0;
  // fdrain = 1/(1 + vdsx/vdsc) reduces the current, and its derivatives come through fgate inside
  // vdsc and through vdsx in the linear region.
  if (m->vmax > 0) {
    fdrain = 1 / (1 + vdsx * onvdsc);
    const double fd2 = fdrain * fdrain;
    const double arga = fd2 * vdsx * onvdsc * onfg;
    dfddvg = -dfgdvg * arga;
    dfddvd = Vd > vdsat ? -dfgdvd * arga : -dfgdvd * arga - fd2 * onvdsc;
    dfddvb = -dfgdvb * arga;
    gm = fdrain * gm + dfddvg * id;
    gds = fdrain * gds + dfddvd * id;
    gmbs = fdrain * gmbs + dfddvb * id;
    id *= fdrain;
    beta *= fdrain;
  }

  // 14. Channel-length modulation.
  double gds0 = 0;
  bool modulate = false;
  double delxl = 0, dldvd = 0, ddldvg = 0, ddldvd = 0, ddldvb = 0;
  if (Vd <= vdsat) {
    // Below vdsat modulation applies only without vmax, with alpha nonzero and without badmos3. It
    // is scaled by (Vd/vdsat)^4, so at Vd = vdsat it matches the saturation branch, whose span
    // there is vdsat/8.
    if (!(m->vmax > 0 || m->alpha == 0 || badmos3)) {
      const double arga = Vd / vdsat;
      delxl = MOSsqrt(m->kappa * m->alpha * vdsat / 8);
      dldvd = 4 * delxl * arga * arga * arga / vdsat;
      delxl *= arga * arga * arga * arga;
      ddldvd = -dldvd;
      modulate = true;
    }
  } else if (m->vmax <= 0) {
    double span = badmos3 ? Vd - vdsat : Vd - vdsat + vdsat / 8;
    delxl = badmos3 ? MOSsqrt(m->kappa * (Vd - vdsat) * m->alpha) : MOSsqrt(m->kappa * m->alpha * span);
    // Guards division when span is zero, which is possible only with badmos3 at Vd = vdsat.
    dldvd = span != 0 ? 0.5 * delxl / span : 0.0;
    ddldvd = -dldvd;
    modulate = true;
  } else if (m->alpha != 0) {
    const double cdsat = id;
    // The floor of 1e-12 keeps the field and its ratios finite when the saturation slope vanishes.
    const double gdsat = std::max(1e-12, cdsat * (1 - fdrain) * onvdsc);
    const double gdoncd = gdsat / cdsat;
    const double gdonfd = gdsat / (1 - fdrain);
    const double gdonfg = gdsat * onfg;
    const double dgdvg = gdoncd * gm - gdonfd * dfddvg + gdonfg * dfgdvg;
    const double dgdvd = gdoncd * gds - gdonfd * dfddvd + gdonfg * dfgdvd;
    const double dgdvb = gdoncd * gmbs - gdonfd * dfddvb + gdonfg * dfgdvb;
    const double emax = badmos3 ? cdsat * oneoverxl / gdsat : m->kappa * cdsat * oneoverxl / gdsat;
    const double emoncd = emax / cdsat;
    const double emongd = emax / gdsat;
    const double demdvg = emoncd * gm - emongd * dgdvg;
    const double demdvd = emoncd * gds - emongd * dgdvd;
    const double demdvb = emoncd * gmbs - emongd * dgdvb;
    const double arga = 0.5 * emax * m->alpha;
    const double argc = m->kappa * m->alpha;
    const double argb = MOSsqrt(arga * arga + argc * (Vd - vdsat));
    delxl = argb - arga;
    double dldem = 0;
    if (argb != 0) {
      dldvd = argc / (2 * argb);
      dldem = 0.5 * (arga / argb - 1) * m->alpha;
    }
    ddldvg = dldem * demdvg;
    ddldvd = dldem * demdvd - dldvd;
    ddldvb = dldem * demdvb;
    modulate = true;
  }

  // 15. Punch-through limit and length scaling.
  if (modulate) {
    // Beyond half of leff, delxl follows leff - leff^2/(4 delxl), which equals leff/2 at the
    // switch point. The scaling factor arga is 1 there, so both value and slopes are continuous.
    if (delxl > 0.5 * leff) {
      delxl = leff - leff * leff / (4 * delxl);
      const double arga = 4 * (leff - delxl) * (leff - delxl) / (leff * leff);
      ddldvg *= arga;
      ddldvd *= arga;
      ddldvb *= arga;
      dldvd *= arga;
    }
    const double dlonxl = delxl * oneoverxl;
    // The current grows as 1/(1 - delxl/leff), and diddl is its sensitivity to delxl.
    const double xlfact = 1 / (1 - dlonxl);
    id *= xlfact;
    const double diddl = id / (leff - delxl);
    gds0 = diddl * ddldvd;
    gm = gm * xlfact + diddl * ddldvg + gds0 * dvsdvg;
    gmbs = gmbs * xlfact + diddl * ddldvb + gds0 * dvsdvb;
    gds = gds * xlfact + diddl * dldvd + gds0 * dvsdvd;
  }

  // 16. Weak inversion / finishing up.
  if (Vg < von) {
    const double onxn = 1 / xn;
    const double ondvt = onxn / vt;
    const double wfact = std::exp((Vg - von) * ondvt);
    id *= wfact;
    const double gms = gm * wfact;
    const double gmw = id * ondvt;
    const double gmNew = gmw + (Vd > vdsat ? gds0 * dvsdvg * wfact : 0.0);
    gds = gds * wfact + (gms - gmw) * dvodvd;
    gmbs = gmbs * wfact + (gms - gmw) * dvodvb - gmw * (Vg - von) * onxn * dxndvb;
    gm = gmNew;
  }
  c->cdrain = id;
  c->gm = gm;
  c->gds = gds;
  c->gmbs = gmbs;
}
