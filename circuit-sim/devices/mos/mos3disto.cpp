// Distortion coefficients of levels 3 and 9: the level 3 drain-current equations evaluated
// once more at the operating point in derivative arithmetic.
#include <cmath>

#include "mosjet.h"

// For each instance, this takes the oriented point from MOSdistoBegin and recomputes the level 3
// drain current in MOSjet arithmetic, with gate, bulk and drain seeded as the three variables. It
// then passes the derivatives to MOSdistoStoreDrain and the region values to MOSdistoCharges.
// MOSdistoBegin must run first because it sets h->mode, which both later calls read.
int MOS3distoSetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel* m, MOSinstance* h) {
    using mosc::q;
    const double vt = h->temp * mosc::kq;
    const double weff = h->w - 2 * m->wd + m->xw;
    const double leff = h->l - 2 * m->ld + m->xl;
    const double oxideCap = m->cox * leff * h->m * weff;
    const double oneoverxl = 1 / leff;
    const double etas = m->eta * 8.15e-22 / (m->cox * leff * leff * leff);
    const double beta = h->tKp * h->m * weff / leff;

    const MOSdistoPoint p = MOSdistoBegin(m, h, ckt);
    const MOSjet X = MOSjet::seed(0, p.vg), Y = MOSjet::seed(1, p.vb), Z = MOSjet::seed(2, p.vd);

    MOSjet phibs, sqphbs;
    // Zero or reverse bulk bias uses the exact root of phi - vb. Forward bias uses sqrt(phi)/(1 +
    // vb/(2 phi)), which stays positive. Example: phi = 0.7 and vb = 0.35 give 0.837 / 1.25 =
    // 0.669, so phibs = 0.448.
    if (p.vb <= 0) {
      phibs = h->tPhi - Y;
      sqphbs = sqrt(phibs);
    } else {
      sqphbs = MOSsqrt(h->tPhi) * inv(1 + (1 / (2 * h->tPhi)) * Y);
      phibs = sqphbs * sqphbs;
    }

    MOSjet fshort(1.0);
    // The short-channel reduction of gamma applies only when xj and xd are both nonzero; otherwise
    // fshort stays 1.
    if (m->xj != 0 && m->xd != 0) {
      const MOSjet wponxj = (1 / m->xj) * (m->xd * sqphbs);
      const MOSjet wconxj = (-0.01110777 * wponxj + 0.8013292) * wponxj + 0.0631353;
      const double djonxj = m->ld / m->xj;
      const MOSjet arga = wconxj + djonxj;
      const MOSjet argc = wponxj * inv(wponxj + 1);
      const MOSjet argb = sqrt(1 - argc * argc);
      const double xjonxl = m->xj * oneoverxl;
      fshort = 1 - xjonxl * (arga * argb - djonxj);
    }

    const MOSjet gammas = m->gamma * fshort;
    const MOSjet fbodys = 0.25 * (gammas / sqphbs);
    const MOSjet fbody = fbodys + m->delta / weff;
    const MOSjet onfbdy = inv(fbody + 1);
    const MOSjet qbonco = gammas * sqphbs + (m->delta / weff) * phibs;

    MOSjet vth = MOSjet(m->type * h->tVbi) - etas * Z + qbonco;
    MOSjet von = vth, xn(1.0);
    MOSjet id;  // zero unless a current is formed
    double vdsatScalar = 0;
    double vgst;
    // Without weak inversion (nfs zero), a gate at or below threshold is cut off. id stays the
    // zero jet and vdsat stays 0, so every drain-current coefficient is zero.
    if (m->nfs == 0 && p.vg <= vth.val()) {
      vgst = p.vg - vth.val();
    } else {
      if (m->nfs != 0) {
        const double csonco = q * m->nfs * 1e4 * leff * weff * h->m / oxideCap;
        const MOSjet cdonco = 0.5 * (qbonco / phibs);
        xn = cdonco + (1 + csonco);
        von = vt * xn + vth;
      }
      vgst = p.vg - von.val();
      // Above von the gate is the free variable X. Below it, which only happens with nfs nonzero,
      // the gate is pinned at von, and the exponential further down restores the gate dependence.
      const MOSjet vgsx = von.val() <= p.vg ? X : von;
      const MOSjet onfg = m->theta * (vgsx - vth) + 1;
      const MOSjet fgate = inv(onfg);
      const MOSjet us = (1e-4 * h->tU0) * fgate;
      MOSjet vdsat = (vgsx - vth) * onfbdy;
      MOSjet onvdsc;
      // Velocity saturation lowers vdsat to vdsat + vdsc - sqrt(vdsat^2 + vdsc^2). For vdsat =
      // vdsc = 1 that is 2 - 1.414 = 0.586.
      if (m->vmax > 0) {
        const MOSjet vdsc = (m->vmax * leff) * inv(us);
        onvdsc = inv(vdsc);
        const MOSjet argb = sqrt(vdsat * vdsat + vdsc * vdsc);
        vdsat = -argb + vdsc + vdsat;
      }
      vdsatScalar = vdsat.val();
      const MOSjet vdsx = p.vd < vdsat.val() ? Z : vdsat;
      if (vdsx.val() != 0) {
        const MOSjet cdo = vgsx - (vth + 0.5 * ((fbody + 1) * vdsx));
        const MOSjet cdnorm = cdo * vdsx;
        const MOSjet bf = beta * fgate;
        id = bf * cdnorm;
        MOSjet fdrain;
        if (m->vmax > 0) {
          fdrain = inv(vdsx * onvdsc + 1);
          id = id * fdrain;
        }
        // Beyond vdsat, delxl comes from kappa, alpha and the excess drain voltage when vmax is
        // not positive, or from the saturation field when vmax is set and alpha is nonzero. With
        // vmax set and alpha zero, no length correction is applied.
        if (p.vd > vdsat.val()) {
          bool formed = false;
          MOSjet delxl;
          if (m->vmax <= 0) {
            const MOSjet arg = (m->kappa * m->alpha) * (Z - vdsat);
            delxl = arg.val() == 0 ? MOSjet(0.0) : sqrt(arg);
            formed = true;
          } else if (m->alpha != 0) {
            const MOSjet cdsat = id;
            MOSjet gdsat = (cdsat * (1 - fdrain)) * onvdsc;
            if (gdsat.val() <= 1e-12) gdsat = MOSjet(1e-12);
            const MOSjet emax = oneoverxl * (cdsat / gdsat);
            const MOSjet arga = (0.5 * m->alpha) * emax;
            const MOSjet argb = sqrt((m->kappa * m->alpha) * (Z - vdsat) + arga * arga);
            delxl = argb - arga;
            formed = true;
          }
          if (formed) {
            // Past half the effective length, delxl becomes leff - leff^2/(4 delxl). This equals
            // leff/2 at the switch and stays below leff, so xlfact stays finite.
            if (delxl.val() > 0.5 * leff) delxl = leff - (0.25 * leff * leff) * inv(delxl);
            const MOSjet xlfact = inv(1 - oneoverxl * delxl);
            id = id * xlfact;
          }
        }
        if (von.val() > p.vg) id = id * exp((X - von) * ((1 / vt) * inv(xn)));
      } else {
        // No drain-side voltage: only the channel conductance and its z-derivatives remain.
        const double weak = (m->nfs != 0 && von.val() > p.vg) ? std::exp((p.vg - von.val()) / (xn.val() * vt)) : 1.0;
        // gds is the zero-drain-voltage conductance, scaled by the weak-inversion exponential
        // below von. The current jet then takes H's value as its first z-derivative and H's
        // z-derivatives as its higher ones, leaving all x and y derivatives zero.
        h->gds = beta * fgate.val() * (vgsx.val() - vth.val()) * weak;
        MOSjet H = (vgsx - vth) * (beta * fgate);
        if (m->nfs != 0 && von.val() > p.vg) H = H * exp((1 / vt) * ((X - von) / xn));
        id = MOSjet();
        id.d.d1_z = H.val();
        id.d.d2_z2 = H.d.d1_z;
        id.d.d3_z3 = H.d.d2_z2;
      }
    }
    MOSdistoStoreDrain(m, h, id.d);
    MOSdistoCharges(m, h, p, vgst, vdsatScalar, oxideCap);
  });
  return OK;
}
