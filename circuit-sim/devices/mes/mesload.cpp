// MES load: choice of the operating point, bypass, limiting, gate diode and Statz drain
// currents, the smoothed gate charge, convergence bookkeeping and stamps; the small-signal
// loads, the truncation-error control of the two gate charges, and noise.
#include <algorithm>
#include <cmath>

#include "devfet3.h"
#include "devsup.h"
#include "mesdefs.h"
#include "niter.h"

namespace {

constexpr double kOverQ = CONSTKoverQ;
constexpr double kE = 2.718281828459045;

// One gate junction: current and conductance at V, with the cubic reverse tail below -3 vtn.
void junction(double v, double csat, double vtn, double gmin, double* i, double* g) {
  // At v = -3 vtn, a = -e^-3, so both branches give current csat(e^-3 - 1) and conductance csat
  // e^-3 / vtn, and the junction stays continuous in value and slope.
  if (v <= -3 * vtn) {
    double a = 3 * vtn / (kE * v);
    a = a * a * a;
    *i = -csat * (1 + a) + gmin * v;
    *g = 3 * csat * a / v + gmin;
  } else {
    const double ev = std::exp(v / vtn);
    *i = csat * (ev - 1) + gmin * v;
    *g = csat * ev / vtn + gmin;
  }
}

bool within(double a, double b, double scale, double floor, double reltol) {
  return std::fabs(a - b) < reltol * scale + floor;
}

}  // namespace

// Statz drain current with gm (by vgs) and gds (by vds). For vds < 0, drain and source swap roles:
// vgd controls the channel and the current is negated. gds then becomes d + g, because moving vds
// at fixed vgs also moves vgd.
void MESdrainCurrent(const MESmodel* m, const MESinstance* h, double vgs, double vgd, double* cdrain, double* gm,
                     double* gds) {
  const double vds = vgs - vgd, betaA = m->beta * h->area;
  *cdrain = *gm = *gds = 0;
  const bool normal = vds >= 0;
  const double vgst = (normal ? vgs : vgd) - m->vt0;
  if (vgst <= 0) return;
  const double prod = normal ? 1 + m->lambda * vds : 1 - m->lambda * vds;
  const double betap = betaA * prod, denom = 1 + m->b * vgst, inv = 1 / denom;
  const double vdsE = normal ? vds : -vds;
  double c, g, d;
  // Saturation starts at vdsE = 3 / alpha, where afact is 0 and lfact is 1, so the two branches
  // meet.
  if (vdsE >= 3 / m->alpha) {
    c = betap * vgst * vgst * inv;
    g = betap * vgst * (1 + denom) * inv * inv;
    d = m->lambda * betaA * vgst * vgst * inv;
  } else {
    // Example with lambda 0, beta 2.5e-3, b 0.3, vgst 2 and alpha 2: saturation gives 0.01 / 1.6 =
    // 6.25e-3. At vdsE 0.75, afact is 0.5 and lfact 0.875, so the current is 5.46875e-3.
    const double afact = 1 - m->alpha * vdsE / 3, lfact = 1 - afact * afact * afact;
    c = betap * vgst * vgst * inv * lfact;
    g = betap * vgst * (1 + denom) * inv * inv * lfact;
    d = betaA * vgst * vgst * inv * (m->alpha * afact * afact * prod + m->lambda * lfact);
  }
  if (normal) {
    *cdrain = c, *gm = g, *gds = d;
  } else {
    *cdrain = -c, *gm = -g, *gds = d + g;
  }
}

double MESgateCharge(double vgs, double vgd, double phi, double vcap, double vto, double cs, double cd, double* cgs,
                     double* cgd) {
  const double veroot = std::sqrt((vgs - vgd) * (vgs - vgd) + vcap * vcap);
  const double veff1 = 0.5 * (vgs + vgd + veroot), veff2 = veff1 - veroot;
  const double vnroot = std::sqrt((veff1 - vto) * (veff1 - vto) + 0.04000000000000001);
  const double vnew1 = 0.5 * (veff1 + vto + vnroot);
  double qroot, ext;
  // From vnew1 = 0.5 upward, qroot is frozen and the charge grows linearly with the slope 1 /
  // qroot it had there.
  if (vnew1 < 0.5) {
    ext = 0;
    qroot = std::sqrt(1 - vnew1 / phi);
  } else {
    qroot = std::sqrt(1 - 0.5 / phi);
    ext = (vnew1 - 0.5) / qroot;
  }
  // par1 is d vnew1 / d veff1; cplus and cminus are d veff1 / d vgs and d veff1 / d vgd, and they
  // swap roles for veff2.
  const double par1 = 0.5 * (1 + (veff1 - vto) / vnroot);
  const double cfact = (vgs - vgd) / veroot, cplus = 0.5 * (1 + cfact), cminus = cplus - cfact;
  *cgs = cs * par1 * cplus / qroot + cd * cminus;
  *cgd = cs * par1 * cminus / qroot + cd * cplus;
  return cs * (2 * phi * (1 - qroot) + ext) + cd * veff2;
}

int MESload(GENmodel* models, CKTcircuit* ckt) {
  const unsigned mode = ckt->CKTmodeWord;
  const double reltol = ckt->CKTrelativeTol, abstol = ckt->CKTcurrentTol, vntol = ckt->CKTvoltageTol;
  const double gmin = ckt->CKTgminValue;
  const double* rhsOld = ckt->CKTrhsOld;
  double* rhs = ckt->CKTrhs;
  // A transient operating point with UIC evaluates the charges but neither integrates nor stamps
  // them.
  const bool useIcOp = (mode & MODETRANOP) && (mode & MODEUIC);
  for (GENmodel* gm_ = models; gm_; gm_ = gm_->GENnextModel) {
    MESmodel* m = reinterpret_cast<MESmodel*>(gm_);
    const double t = m->type;
    for (GENinstance* g = gm_->GENinstances; g; g = g->GENnextInstance) {
      MESinstance* h = reinterpret_cast<MESinstance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] + g->GENstate;
      double* s2 = ckt->CKTstates[2] + g->GENstate;
      const double A = h->area, mult = h->m;
      const double gdpr = m->drainConductance * A, gspr = m->sourceConductance * A, csat = m->is * A;
      const double vtT = kOverQ * 300.15;
      // Stays 1 on every initialization path, so those iterations count as not converged unless
      // INITFIX and UIC are both set; only the limiting calls below change it.
      int icheck = 1;
      double vgs = 0, vgd = 0, vds = 0, cg = 0, cd = 0, cgd = 0, gm = 0, gds = 0, ggs = 0, ggd = 0;
      double cghat = 0, cdhat = 0;
      bool bypass = false;
      if (mode & MODEINITSMSIG) {
        vgs = s0[MESvgs], vgd = s0[MESvgd];
      } else if (mode & MODEINITTRAN) {
        vgs = s1[MESvgs], vgd = s1[MESvgd];
      } else if ((mode & MODEINITJCT) && useIcOp) {
        vds = t * h->icVDS;
        vgs = t * h->icVGS;
        vgd = vgs - vds;
      } else if (mode & MODEINITJCT) {
        // Without a solution to start from, both junctions begin at -1 V, or at 0 V for an off
        // device.
        vgs = vgd = h->off ? 0.0 : -1.0;
      } else if ((mode & MODEINITFIX) && h->off) {
        vgs = vgd = 0;
      } else {
        if (mode & MODEINITPRED) {
          // Linear extrapolation from the last two accepted points; with equal steps xfact is 1
          // and vgs = 2 s1 - s2.
          const double xfact = ckt->CKTcurStep / ckt->CKTpastSteps[1];
          s0[MESvgs] = s1[MESvgs];
          vgs = (1 + xfact) * s1[MESvgs] - xfact * s2[MESvgs];
          s0[MESvgd] = s1[MESvgd];
          vgd = (1 + xfact) * s1[MESvgd] - xfact * s2[MESvgd];
          // Also carries the stored currents and conductances forward, which needs MEScg to MESggd
          // to be contiguous slots.
          for (int k = MEScg; k <= MESggd; k++) s0[k] = s1[k];
        } else {
          vgs = t * (rhsOld[h->gateNode] - rhsOld[h->sourcePrime]);
          vgd = t * (rhsOld[h->gateNode] - rhsOld[h->drainPrime]);
        }
        const double vgs0 = s0[MESvgs], vgd0 = s0[MESvgd];
        const double cg0 = s0[MEScg], cd0 = s0[MEScd];
        const double gm0 = s0[MESgm], gds0 = s0[MESgds], ggs0 = s0[MESggs], ggd0 = s0[MESggd];
        const double delvgs = vgs - vgs0, delvgd = vgd - vgd0, delvds = delvgs - delvgd;
        // Currents predicted from the last linearization, used by both the bypass test and the
        // convergence test.
        cghat = cg0 + ggd0 * delvgd + ggs0 * delvgs;
        cdhat = cd0 + gm0 * delvgs + gds0 * delvds - ggd0 * delvgd;
        // Bypass needs both voltages and both predicted currents within tolerance, and is never
        // taken on a predictor step. It skips evaluation, state writes and charge integration, and
        // stamps the stored values.
        if (ckt->CKTbypassOn && !(mode & MODEINITPRED) &&
            within(vgs, vgs0, std::max(std::fabs(vgs), std::fabs(vgs0)), vntol, reltol) &&
            within(vgd, vgd0, std::max(std::fabs(vgd), std::fabs(vgd0)), vntol, reltol) &&
            within(cghat, cg0, std::max(std::fabs(cghat), std::fabs(cg0)), abstol, reltol) &&
            within(cdhat, cd0, std::max(std::fabs(cdhat), std::fabs(cd0)), abstol, reltol)) {
          bypass = true;
          vgs = vgs0, vgd = vgd0;
          vds = vgs - vgd;
          cg = cg0, cd = cd0, cgd = s0[MEScgd], gm = gm0, gds = gds0, ggs = ggs0, ggd = ggd0;
        } else {
          vgs = pnjlim(vgs, vgs0, vtT, m->vcrit, &icheck);
          int ichk1 = 1;
          vgd = pnjlim(vgd, vgd0, vtT, m->vcrit, &ichk1);
          if (ichk1 == 1) icheck = 1;
          vgs = fetlim(vgs, vgs0, m->vt0);
          vgd = fetlim(vgd, vgd0, m->vt0);
        }
      }
      if (!bypass) {
        vds = vgs - vgd;
        junction(vgs, csat, vtT, gmin, &cg, &ggs);
        junction(vgd, csat, vtT, gmin, &cgd, &ggd);
        // cg is the whole gate current; cd is the drain terminal current, which is the channel
        // current minus the gate-drain junction current.
        cg += cgd;
        double cdrain;
        MESdrainCurrent(m, h, vgs, vgd, &cdrain, &gm, &gds);
        cd = cdrain - cgd;

        if ((mode & (MODETRAN | MODEINITSMSIG)) || useIcOp) {
          const double cs = m->cgs * A, cdz = m->cgd * A, vcap = 1 / m->alpha;
          const double vgs1 = s1[MESvgs], vgd1 = s1[MESvgd];
          double capgs, capgd, unused1, unused2;
          const double qa = MESgateCharge(vgs, vgd, m->pb, vcap, m->vt0, cs, cdz, &capgs, &capgd);
          // qb, qc and qd redo the charge with vgs, vgd or both taken at the last accepted point.
          // The two increments sum to qa - qd, the whole change in charge.
          const double qb = MESgateCharge(vgs1, vgd, m->pb, vcap, m->vt0, cs, cdz, &unused1, &unused2);
          const double qc = MESgateCharge(vgs, vgd1, m->pb, vcap, m->vt0, cs, cdz, &unused1, &unused2);
          const double qd = MESgateCharge(vgs1, vgd1, m->pb, vcap, m->vt0, cs, cdz, &unused1, &unused2);
          if (mode & MODEINITTRAN) s1[MESqgs] = s1[MESqgd] = qa;
          s0[MESqgs] = s1[MESqgs] + 0.5 * (qa - qb + qc - qd);
          s0[MESqgd] = s1[MESqgd] + 0.5 * (qa - qc + qb - qd);
          if (!useIcOp) {
            // Small-signal initialization leaves the capacitances in the charge slots and skips
            // the state writes and stamps.
            if (mode & MODEINITSMSIG) {
              s0[MESqgs] = capgs;
              s0[MESqgd] = capgd;
              continue;
            }
            if (mode & MODEINITTRAN) {
              s1[MESqgs] = s0[MESqgs];
              s1[MESqgd] = s0[MESqgd];
            }
            double geq, ceq;
            // Each integration adds its companion conductance to its junction; the charge current
            // is then read from the state slot.
            if (int err = NIintegrateState(ckt, &geq, &ceq, capgs, g->GENstate + MESqgs)) return err;
            ggs += geq;
            cg += s0[MEScqgs];
            if (int err = NIintegrateState(ckt, &geq, &ceq, capgd, g->GENstate + MESqgd)) return err;
            ggd += geq;
            cg += s0[MEScqgd];
            // The gate-drain charge current enters at the gate and leaves at the drain.
            cd -= s0[MEScqgd];
            cgd += s0[MEScqgd];
            if (mode & MODEINITTRAN) {
              s1[MEScqgs] = s0[MEScqgs];
              s1[MEScqgd] = s0[MEScqgd];
            }
          }
        }
        // Otherwise, a limited voltage or a current that is off its prediction by more than the
        // tolerance counts as a nonconvergence and names this instance.
        if (!((mode & MODEINITFIX) && (mode & MODEUIC))) {
          if (icheck == 1 || std::fabs(cghat - cg) >= reltol * std::max(std::fabs(cghat), std::fabs(cg)) + abstol ||
              std::fabs(cdhat - cd) > reltol * std::max(std::fabs(cdhat), std::fabs(cd)) + abstol) {
            ckt->CKTnonconCount++;
            ckt->CKTblameInstance = g;
          }
        }
        s0[MESvgs] = vgs;
        s0[MESvgd] = vgd;
        s0[MEScg] = cg;
        s0[MEScd] = cd;
        s0[MEScgd] = cgd;
        s0[MESgm] = gm;
        s0[MESgds] = gds;
        s0[MESggs] = ggs;
        s0[MESggd] = ggd;
      }

      // Norton currents are each branch current less its conductance times its voltage, signed by
      // t so that p-channel stamps mirror n-channel ones; mult scales both stamps.
      const double ceqgd = t * (cgd - ggd * vgd);
      const double ceqgs = t * ((cg - cgd) - ggs * vgs);
      const double cdreq = t * ((cd + cgd) - gds * vds - gm * vgs);
      FET3stampCurrents(h, rhs, mult, ceqgs, ceqgd, cdreq);
      FET3stampConductances(h, mult, gdpr, gspr, gm, gds, ggs, ggd);
    }
  }
  return OK;
}

// Each instance's two gate charges may narrow the proposed timestep through their truncation
// error.
int MEStrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<MESmodel, MESinstance>(models, [&](MESmodel*, MESinstance* h) {
    CKTchargeTruncError(h->gen.GENstate + MESqgs, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + MESqgd, ckt, timeStep);
  });
  return OK;
}
