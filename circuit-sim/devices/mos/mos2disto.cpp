// Distortion coefficients of level 2: the level 2 drain-current equations evaluated once
// more at the operating point in derivative arithmetic, the saturation voltage of the
// velocity-saturated channel included (the quartic is solved on derivative records, the
// root chosen on the values).
#include <algorithm>
#include <cmath>

#include "mosjet.h"

namespace {

// Velocity-saturated saturation voltage: the smallest valid positive root of the quartic,
// as a record; false when no candidate passes the residual test.
bool quarticRecord(const MOSjet& K3, const MOSjet& K2, const MOSjet& K1, const MOSjet& K0, MOSjet* root) {
  // This is the quarticRoot algorithm on derivative records. Branches and root choice use values
  // only, so the derivatives follow whichever root the plain computation picks. K3 = (4/3) gammaE
  // here equals gammaE/0.75 there.
  const MOSjet a = -K2;
  const MOSjet b = K3 * K1 - 4 * K0;
  const MOSjet c = -((K3 * K3 - 4 * K2) * K0 + K1 * K1);
  const MOSjet R3 = b - (1.0 / 3.0) * (a * a);
  const MOSjet S3 = (2.0 / 27.0) * cube(a) + c - (1.0 / 3.0) * (a * b);
  const MOSjet P = 0.25 * (S3 * S3) + (1.0 / 27.0) * cube(R3);
  MOSjet y;
  if (P.val() < 0) {
    const MOSjet P2 = sqrt(-P);
    // The power 1/6 of the expression gives the cube root of its square root, the same rho as the
    // plain solver.
    const MOSjet rho = pow(0.25 * (S3 * S3) - P, 1.0 / 6.0);
    const MOSjet phi = atan(-2 * (P2 / S3));
    y = 2 * (rho * cos((1.0 / 3.0) * phi)) - (1.0 / 3.0) * a;
  } else {
    const MOSjet P2 = sqrt(P);
    MOSjet C1 = -0.5 * S3 + P2, C2 = -0.5 * S3 - P2;
    // Negating on a negative value mirrors fabs in the plain solver, and the negation also flips
    // the derivatives.
    if (C1.val() < 0) C1 = -C1;
    if (C2.val() < 0) C2 = -C2;
    y = pow(C2, 1.0 / 3.0) + pow(C1, 1.0 / 3.0) - (1.0 / 3.0) * a;
  }
  const MOSjet U = sqrt(0.25 * (K3 * K3) + y - K2);
  const MOSjet V = sqrt(0.25 * (y * y) - K0);
  const double k3 = K3.val(), k2 = K2.val(), k1 = K1.val(), k0 = K0.val();
  bool found = false;
  const double signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& sg : signs) {
    const MOSjet G4 = 0.5 * K3 + sg[0] * U;
    const MOSjet H4 = 0.5 * y + sg[1] * V;
    const MOSjet delta = 0.25 * (G4 * G4) - H4;
    if (delta.val() < 0) continue;
    const MOSjet sd = sqrt(delta);
    for (const MOSjet& x : {-0.5 * G4 + sd, -0.5 * G4 - sd}) {
      const double xv = x.val();
      if (!(xv > 0)) continue;
      const double res = (((xv + k3) * xv + k2) * xv + k1) * xv + k0;
      if (!(std::fabs(res) <= 1e-6)) continue;
      // The whole record of the smallest passing root is kept, not only its value.
      if (!found || xv <= root->val()) *root = x;
      found = true;
    }
  }
  return found;
}

}  // namespace

// For each instance, recomputes the level 2 drain current as a record seeded in vg, vb and vd. It
// stores the derivatives with MOSdistoStoreDrain and the charge terms with MOSdistoCharges, then
// returns OK.
int MOS2distoSetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel* m, MOSinstance* h) {
    using mosc::epsSi;
    using mosc::q;
    const double vt = h->temp * mosc::kq;
    const double leff = h->l - 2 * m->ld;
    const double oxideCap = m->cox * leff * h->m * h->w;
    const double beta = h->tKp * h->m * h->w / leff;
    const double tPhi = h->tPhi, sqPhi = MOSsqrt(tPhi);

    const MOSdistoPoint p = MOSdistoBegin(m, h, ckt);
    // Seeds 0, 1 and 2 make X, Y and Z carry unit derivatives in gate, bulk and drain voltage.
    const MOSjet X = MOSjet::seed(0, p.vg), Y = MOSjet::seed(1, p.vb), Z = MOSjet::seed(2, p.vd);
    const double Vg = p.vg, Vb = p.vb, Vd = p.vd;

    // Square-root terms at both ends of the channel.
    const MOSjet phiB = tPhi - Y;
    MOSjet Ss, Ss1, Sd;
    // The branches follow MOS2channel but are chosen on the plain operating-point values, so each
    // record keeps one smooth formula.
    if (Vb <= 0) {
      Ss = sqrt(phiB);
      Ss1 = -0.5 * inv(Ss);
    } else {
      Ss = sqPhi * inv(1 + (0.5 / tPhi) * Y);
      Ss1 = (-0.5 / (sqPhi * tPhi)) * (Ss * Ss);
    }
    if (Vb - Vd <= 0) {
      Sd = sqrt(phiB + Z);
    } else {
      Sd = sqPhi * inv(1 + (0.5 / tPhi) * (Y - Z));
    }
    MOSjet Sd1 = Vb - Vd <= 0 ? -0.5 * inv(Sd) : (-0.5 / (sqPhi * tPhi)) * (Sd * Sd);

    // Narrow-width term, with the per-device oxide capacitance the load uses.
    const double cw = m->cox * leff * h->w;
    const double fn = 0.125 * m->delta * 2 * mosc::pi * epsSi / cw * leff;
    const double en = 1 + fn;
    const MOSjet V0 = fn * phiB + m->type * h->tVbi;

    // Short-channel body factor.
    MOSjet gammaS(m->gamma), gammaSb(0.0);
    if ((m->gamma > 0 || m->nsub > 0) && m->xj > 0) {
      const MOSjet As = 1 + (2 / m->xj) * (m->xd * Ss), Ad = 1 + (2 / m->xj) * (m->xd * Sd);
      const MOSjet Rs = sqrt(As), Rd = sqrt(Ad);
      const double t = 0.5 * m->xj / leff;
      const MOSjet Gs = t * Rs - t, Gd = t * Rd - t;
      // -gamma (Gs + Gd - 1) expands to gamma (1 - Gs - Gd), the same reduced body factor as the
      // channel code.
      gammaS = -m->gamma * (Gs + Gd - 1);
      gammaSb = -m->gamma * ((0.5 / leff) * (m->xd * Ss1 / Rs) + (0.5 / leff) * (m->xd * Sd1 / Rd));
    }

    // Threshold and the weak-inversion switch.
    const MOSjet Vth = gammaS * Ss + V0;
    const bool sub = m->nfs != 0 && oxideCap != 0;
    MOSjet von = Vth, nsl(0.0);
    MOSjet ks(0.0);
    MOSjet id;
    double vdsatS = 0;
    bool cutoff = false;
    if (sub) {
      const MOSjet Dn = fn - (gammaS * Ss1 + gammaSb * Ss);
      // The value of nsl includes the constant nfs and 1 terms. Its derivatives come from Dn
      // alone, since the constants have none.
      const double nslS = m->nfs * q * 1e4 / oxideCap * h->m * h->w * leff + 1 + Dn.val();
      nsl = Dn;
      nsl.d.value = nslS;
      von = Vth + vt * nsl;
      ks = inv(vt * nsl);
    } else if (Vg <= von.val()) {
      cutoff = true;
      h->gds = h->gm = h->gmbs = 0;
    }
    if (!cutoff) {
      const MOSjet Vgt = X - von;
      // Mobility.
      const double uc = 100 * m->ucrit * epsSi / m->cox;
      MOSjet fu(1.0), uEff(1e-4 * m->u0);
      if (!(oxideCap <= 0 || Vgt.val() <= uc)) {
        fu = pow(uc * inv(Vgt), m->uexp);
        uEff = (1e-4 * m->u0) * fu;
      }
      const MOSjet Vgx = !sub || Vg > von.val() ? X : von;
      // Saturation voltage, body-charge form.
      const MOSjet gammaE = (1 / en) * gammaS;
      MOSjet vdsat;
      if (gammaE.val() > 0) {
        const MOSjet gammaE2 = gammaE * gammaE;
        const MOSjet av = (1 / en) * (Vgx - V0) + phiB;
        if (av.val() <= 0) {
          vdsat = MOSjet(0.0);
          vdsatS = 0;
        } else {
          const MOSjet r = sqrt(4 * (av / gammaE2) + 1);
          // vdsat keeps its unclamped record, while vdsatS holds the clamped value that the branch
          // tests use.
          vdsat = 0.5 * (gammaE2 - gammaE2 * r) + (av - phiB);
          vdsatS = std::max(vdsat.val(), 0.0);
        }
      } else {
        vdsat = (1 / en) * (Vgx - V0);
        vdsatS = std::max(vdsat.val(), 0.0);
      }
      if (m->vmax > 0) {
        const MOSjet av = (1 / en) * (Vgx - V0) + phiB;
        const MOSjet Xv = (m->vmax * leff) * inv(uEff);
        const MOSjet K3 = (4.0 / 3.0) * gammaE;
        const MOSjet K2 = -2 * (av + Xv);
        const MOSjet K1 = -2 * (gammaE * Xv);
        const MOSjet K0 = 2 * ((phiB + Xv) * av) - ((4.0 / 3.0) * (gammaE * cube(Ss)) + phiB * phiB);
        MOSjet xr;
        if (quarticRecord(K3, K2, K1, K0, &xr)) {
          vdsat = xr * xr - phiB;
          vdsatS = vdsat.val();
        }
      }
      // Channel-length modulation.
      MOSjet lam(m->lambda), Ssat, bodySat;
      if (Vd != 0) {
        Ssat = Vb - vdsatS <= 0 ? sqrt(vdsat + phiB) : sqPhi * inv(1 + (0.5 / tPhi) * (Y - vdsat));
        bodySat = cube(Ssat) - cube(Ss);
        if (m->nsub != 0 && m->lambda <= 0) {
          if (m->vmax <= 0) {
            const MOSjet W4 = 0.25 * (Z - vdsat);
            const MOSjet Sw = sqrt(W4 * W4 + 1);
            lam = ((m->xd / leff) * inv(Z)) * sqrt(Sw + W4);
          } else {
            const double xdv = m->xd / MOSsqrt(m->neff);
            const MOSjet Lv = (0.5 * m->vmax * xdv) * inv(uEff);
            // Below vdsat the drain excess is a zero record, matching the max with 0 in the
            // channel code.
            const MOSjet Dv = Vd < vdsatS ? MOSjet(0.0) : Z - vdsat;
            const MOSjet Ls = sqrt(Lv * Lv + Dv);
            lam = (Ls - Lv) * ((xdv / leff) * inv(Z));
          }
        }
      }
      // Punch-through limit and effective transconductance.
      MOSjet kl = 1 - lam * Z;
      MOSjet lch = leff * kl;
      const MOSjet dL = lam * (leff * Z);
      const double wb0 = m->xd * MOSsqrt(h->tPb);
      double wb = 0;
      // The punch-through width is wb0 only when it exceeds the current length with nsub given, or
      // 2.5e-7 when nsub is zero and the length is below that.
      if (m->nsub != 0 && wb0 > lch.val()) wb = wb0;
      if (m->nsub == 0 && lch.val() < 2.5e-7) wb = 2.5e-7;
      if (wb != 0) {
        lch = wb * inv(1 + (1 / wb) * (dL - (leff - wb0)));
        kl = (1 / leff) * lch;
      }
      const MOSjet betaE = beta * (fu / kl);

      // In strong inversion the linear or saturated formula is chosen by comparing Vd with the
      // plain vdsatS.
      if (Vd > 1e-10 && Vg > von.val()) {
        if (Vd <= vdsatS) {
          const MOSjet body = cube(Sd) - cube(Ss);
          id = betaE * ((X - V0 - (en / 2) * Z) * Z - (2.0 / 3.0) * (gammaS * body));
        } else {
          id = betaE * ((X - V0 - (en / 2) * vdsat) * vdsat - (2.0 / 3.0) * (gammaS * bodySat));
        }
      } else if (Vd > 1e-10) {
        // With no positive saturation voltage, weak inversion gives zero conductances and id keeps
        // its default record.
        if (vdsatS <= 0) {
          h->gds = h->gm = h->gmbs = 0;
        } else {
          const MOSjet vdOn = Vd >= vdsatS ? vdsat : Z;
          const MOSjet body = Vd > vdsatS ? bodySat : cube(Sd) - cube(Ss);
          id = (betaE * ((von - V0 - (en / 2) * vdOn) * vdOn - (2.0 / 3.0) * (gammaS * body))) * exp(ks * (X - von));
        }
      } else {
        // For Vd near zero the current is treated as Vd times H. The z-derivatives of id are
        // filled from H and its own z-derivatives, and gds takes H's value.
        MOSjet H;
        if (Vg > von.val()) {
          H = betaE * (X - (gammaS * Ss + V0));
          h->gds = betaE.val() * (Vg - V0.val() - gammaS.val() * Ss.val());
        } else {
          H = betaE * (von - (gammaS * Ss + V0)) * exp(ks * (X - von));
          h->gds = betaE.val() * (von.val() - V0.val() - gammaS.val() * Ss.val()) * std::exp(ks.val() * (Vg - von.val()));
        }
        h->gm = h->gmbs = 0;
        id = MOSjet();
        id.d.d1_z = H.val();
        id.d.d2_z2 = H.d.d1_z;
        id.d.d3_z3 = H.d.d2_z2;
      }
    }
    MOSdistoStoreDrain(m, h, id.d);
    // Cutoff passes a zero saturation voltage to the charge terms.
    MOSdistoCharges(m, h, p, Vg - von.val(), cutoff ? 0.0 : vdsatS, oxideCap);
  });
  return OK;
}
