// HFET1 load: choice of the operating point, bypass, limiting, the gate diodes or thermionic
// gate current, the charge-control channel and its capacitances, the charges, convergence
// bookkeeping and stamps; and the small-signal loads.
#include <algorithm>
#include <cmath>

#include "devhfet.h"
#include "devsup.h"
#include "hfet1defs.h"
#include "niter.h"

namespace {

constexpr double kOverQ = CONSTKoverQ;
constexpr double kBoltz = CONSTboltz;
constexpr double kPi = 3.141592653589793;

// True when a and b differ by less than reltol times the larger magnitude plus floor. For example,
// 1.000 and 1.001 with reltol 1e-3 and floor 1e-6: the difference 0.001 is below 0.001001, so the
// result is true.
bool within(double a, double b, double floor, double reltol) {
  return std::fabs(a - b) < reltol * std::max(std::fabs(a), std::fabs(b)) + floor;
}

// The channel and gate values of one evaluation at oriented voltages.
struct Eval {
  double cdrain = 0, gm = 0, gds = 0, cgs = 0, ggs = 0, cgd = 0, ggd = 0, gmg = 0, gmd = 0;
  double capgs = 0, capgd = 0;
};

// Packs the model values and the temperature-adjusted instance values in the order the shared
// channel evaluator expects. The eighth entry is true only when both eta2 and d2 were given.
HFETchannelParams channelParams(const HFET1model* m, const HFET1instance* h, double vt) {
  return {vt,        h->tVto,     m->vsigmat, m->vsigma, m->sigma0, m->eta,   h->n0,    m->eta2Given && m->d2Given,
          m->eta2,   h->n02,      m->vt2,     m->deltaSqr, m->nmax, m->gamma, h->gchi0, h->imax,
          m->rdi,    m->rsi,      m->vs,      h->l,      h->w,      h->tMu,   h->tLambda, m->m,
          m->eta1,   m->vt1,      m->d1,      m->epsi,   m->mc,     m->p,     h->cf};
}

// x / y, with the 0 / 0 of a cut-off channel at zero drain voltage taken as 0.
double ratio(double x, double y) { return x == 0 && y == 0 ? 0 : x / y; }

// The thermionic gate current with its field-heated electron temperature (VDS >= 0).
void thermionic(const HFET1model* m, const HFET1instance* h, double vt, double gmin, double vgs, double vds,
                const HFETchannel& c, Eval* e) {
  // The electron temperature tt is raised above T by talpha·vdss², with the rise softly limited
  // through b5. U is the thermionic current at tt and cA the same current at T, so cgd = U - cA
  // vanishes when U equals the equilibrium value. gmg and gmd are the derivatives of cgd with
  // respect to vgs and vds, taken through vsate and tt.
  const double T = h->temp;
  const double kd = m->cm2 + m->cm1 * c.vsate, kk = m->ck2 + m->ck1 * c.vsate;
  const double b3 = std::pow(ratio(vds, kd), m->mt2);
  // A soft clip of vds at kd. It stays close to vds while vds is well below kd and approaches kd
  // above it, with mt2 setting how sharp the bend is. ratio keeps 0/0 from appearing when both are
  // zero.
  const double vdss = vds / std::pow(1 + b3, 1 / m->mt2);
  const double b5 = std::pow(ratio(vdss, kk), m->mt1);
  const double tt = T + m->talpha * vdss * vdss / std::pow(1 + b5, 1 / m->mt1);
  const double nvt = kOverQ * tt * m->m2d;
  const double U = h->iso * tt * tt * std::exp(-m->phib / (kBoltz * tt)) * std::exp((vgs - vdss) / nvt);
  const double cA = h->iso * T * T * std::exp(-m->phib / (kBoltz * T));
  e->cgd = U - cA;
  const double dvdssdvsate = kd != 0 ? b3 * vdss / (kd * (1 + b3)) * m->cm1 : 0;
  const double dTtdvdss = (2 - b5 / (1 + b5)) * m->talpha * vdss / std::pow(1 + b5, 1 / m->mt1);
  const double dTtdvsate = kk != 0 ? (tt - T) * b5 / ((1 + b5) * kk) * m->ck1 : 0;
  const double dUdTt = U * (m->phib / (kBoltz * tt) - (vgs - vdss) / nvt + 2) / tt;
  const double dvsatedvgs = c.dvgtdvgs * c.dvsatedvgt;
  e->gmg = (dvsatedvgs * dvdssdvsate * dTtdvdss + dvsatedvgs * dTtdvsate) * dUdTt + U / nvt;
  const double dvdssdvds =
      dvdssdvsate * c.sigma * c.dvsatedvgt + (1 - b3 / (1 + b3)) / std::pow(1 + b3, 1 / m->mt2);
  e->gmd = (dTtdvdss * dvdssdvds + dTtdvsate * c.sigma * c.dvsatedvgt) * dUdTt - dvdssdvds * U / nvt;
  // Below -5 vt the gate-source current is held at -cA with a linear gmin path, so the exponential
  // is never evaluated far into reverse bias.
  if (vgs <= -5 * vt) {
    e->ggs = -cA / vgs + gmin;
    e->cgs = vgs * e->ggs;
  } else {
    const double x = std::exp(vgs / (m->m2s * vt));
    e->cgs = (x - 1) * cA + gmin * vgs;
    e->ggs = cA * x / (m->m2s * vt) + gmin;
  }
  // When a1 or a2 is nonzero, a share of the gate currents is added to the drain current. Its
  // derivatives are added to gds and gm so the Jacobian stays consistent with the current.
  if (m->a1 != 0 || m->a2 != 0) {
    const double W = std::pow(ratio(vds, c.vsate * m->cm3), m->mv1);
    const double vdse2 = vds / std::pow(1 + W, 1 / m->mv1);
    const double cJ = 1 + m->a2 * c.vgte * vdse2;
    const double X = c.vsate != 0 ? W * vdse2 * c.dvsatedvgt / (c.vsate * (1 + W)) : 0;
    e->cdrain += m->a1 * (e->cgd * cJ - e->cgs);
    e->gds += m->a1 * ((((1 - W / (1 + W)) / std::pow(1 + W, 1 / m->mv1) + c.sigma * X) * c.vgte +
                        c.sigma * vdse2 * c.dvgtedvgt) *
                           m->a2 * e->cgd +
                       e->gmd * cJ);
    e->gm += m->a1 * ((X * c.dvgtdvgs * c.vgte + vdse2 * c.dvgtedvgt * c.dvgtdvgs) * m->a2 * e->cgd +
                      cJ * e->gmg - e->ggs);
  }
}

// The ggr leakage of one gate junction plus its two-diode current.
void diodeGate(const HFET1model* m, const HFET1instance* h, double vt, double gmin, double v, double rser,
               double is1, double is2, double m1, double m2, double* i, double* g) {
  *i = *g = 0;
  // The two-diode chain is used only when both saturation currents are nonzero. The ggr leakage is
  // added in every case.
  if (is1 != 0 && is2 != 0) HFET1gateLeak(gmin, vt, v, rser, is1, is2, m1, m2, i, g);
  HFETaddGgrLeak(h->ggrwl, m->del, vt, v, i, g);
}

}  // namespace

// Returns y with y + ln y close to x. A closed-form first guess is used, split at x = -2.303,
// where e^x·(1 - e^x) serves far below. That guess is then refined by one higher-order correction
// built from the residual r = x - (ln y + y).
double HFET1wrightOmega(double x) {
  double y;
  if (x <= -2.303) {
    const double ex = std::exp(x);
    y = ex * (1 - ex);
  } else {
    const double hh = (2.303 + x) / 2;
    y = 2.221 * std::exp((-2.303 - x) / 6.804) + x - std::log(std::sqrt(hh * hh + 0.70980625) + hh);
  }
  const double r = x - (std::log(y) + y), w = 1 + y;
  return y * (1 + r / w + 0.5 * r * r / (w * w * w));
}

void HFET1gateLeak(double gmin, double vt, double v, double rs, double is1, double is2, double m1, double m2,
                   double* il, double* gl) {
  const double vt1 = m1 * vt;
  // Far in reverse (below -10·m1·vt) the chain is taken as saturated at -is1 plus gmin·v, with
  // conductance gmin, and the iteration is skipped.
  if (v <= -10 * vt1) {
    *il = gmin * v - is1;
    *gl = gmin;
    return;
  }
  const double vt2 = m2 * vt, vtt = vt1 + vt2;
  // Merges the two saturation currents, weighted by the ideality factors. When is1 equals is2,
  // iaux equals is1.
  const double iaux = is2 * std::pow(is1 / is2, m1 / (m1 + m2));
  double t1, t2;
  // With a series resistance, each branch is solved exactly as a diode plus resistor through the
  // Wright omega function. Without one, plain exponentials are used.
  if (rs > 0) {
    t1 = HFET1wrightOmega(std::log(is1 * rs / vt1) + (is1 * rs + v) / vt1) * vt1 / rs - is1;
    t2 = HFET1wrightOmega(std::log(iaux * rs / vtt) + (iaux * rs + v) / vtt) * vtt / rs - iaux;
  } else {
    t1 = is1 * (std::exp(v / vt1) - 1);
    t2 = iaux * (std::exp(v / vtt) - 1);
  }
  // The starting guess combines both estimates like series conductances, so the smaller one
  // dominates. If either estimate is zero, their mean is used instead.
  double i = t1 * t2 != 0 ? 1 / (1 / t1 + 1 / t2) : (t1 + t2) / 2;
  // Newton steps on the chain's voltage until the current settles, so that the conductance
  // below is the derivative of the current returned (one step leaves them apart by percents).
  for (int k = 0; k < 50; k++) {
    // A Newton step on f(i) = v - vt1·ln(1+i/is1) - vt2·ln(1+i/is2) - rs·i, whose derivative is
    // minus the denominator. At most 50 steps are taken, stopping early when the relative change
    // falls to 1e-13.
    const double step = (v - vt1 * std::log(1 + i / is1) - vt2 * std::log(1 + i / is2) - rs * i) /
                        (vt1 / (is1 + i) + rs + vt2 / (is2 + i));
    double next = i + step;
    if (next <= -is1) next = 0.5 * (i - is1);  // stay inside the logarithms' domain
    const bool settled = std::fabs(next - i) <= 1e-13 * std::fabs(next) + 1e-300;
    i = next;
    if (settled) break;
  }
  *il = 0.99999 * std::max(-is1, i);
  *gl = 1 / (vt1 / (is1 + *il) + rs + vt2 / (is2 + *il));
}

// For each instance the bias is chosen by mode. Stored results are then either reused (bypass) or
// the gate and channel are evaluated afresh. In transient the charges are integrated, drift from
// the predicted currents is flagged, and the state is saved. Finally the right-hand side and
// matrix are stamped, scaled by m. Voltages are multiplied by type t, so a p-channel device runs
// through the same n-channel equations.
int HFET1load(GENmodel* models, CKTcircuit* ckt) {
  const unsigned mode = ckt->CKTmodeWord;
  const double reltol = ckt->CKTrelativeTol, abstol = ckt->CKTcurrentTol, vntol = ckt->CKTvoltageTol;
  const double gmin = ckt->CKTgminValue;
  const double* v = ckt->CKTrhsOld;
  double* rhs = ckt->CKTrhs;
  // A transient operating point with UIC starts from icVDS and icVGS and keeps the charge
  // bookkeeping.
  const bool useIcOp = (mode & MODETRANOP) && (mode & MODEUIC);
  for (GENmodel* gmod = models; gmod; gmod = gmod->GENnextModel) {
    HFET1model* m = reinterpret_cast<HFET1model*>(gmod);
    const double t = m->type;
    for (GENinstance* g = gmod->GENinstances; g; g = g->GENnextInstance) {
      HFET1instance* h = reinterpret_cast<HFET1instance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] + g->GENstate;
      double* s2 = ckt->CKTstates[2] + g->GENstate;
      const double vt = kOverQ * h->temp;
      const int GP = h->gatePrime, DP = h->drainPrime, SP = h->sourcePrime;
      double vgs = 0, vgd = 0, vgspp = 0, vgdpp = 0, vds = 0;
      // The predicted currents of this instance; zero where its bias came from no prediction.
      double cghat = 0, cdhat = 0;
      double cd = 0, cg = 0, cgs = 0, cgd = 0, ggs = 0, ggd = 0, gm = 0, gds = 0, gmg = 0, gmd = 0;
      double gqgs = 0, gqgd = 0, cqgs = 0, cqgd = 0;
      bool bypass = false;
      // Small-signal setup reuses the present state. The first transient step starts from the
      // state of the previous time point.
      if (mode & MODEINITSMSIG) {
        vgs = s0[HFET1vgs], vgd = s0[HFET1vgd], vgspp = s0[HFET1vgspp], vgdpp = s0[HFET1vgdpp];
      } else if (mode & MODEINITTRAN) {
        vgs = s1[HFET1vgs], vgd = s1[HFET1vgd], vgspp = s1[HFET1vgspp], vgdpp = s1[HFET1vgdpp];
      } else if ((mode & MODEINITJCT) && useIcOp) {
        vds = t * h->icVDS;
        vgs = t * h->icVGS;
        vgd = vgs - vds;
        vgspp = vgs, vgdpp = vgd;
      } else if (mode & MODEINITJCT) {
        // At the initial junction guess, devices marked off start at 0 V and all others at -1 V on
        // both gate junctions.
        vgs = vgd = h->off ? 0.0 : -1.0;
        vgspp = vgdpp = 0;
      } else if ((mode & MODEINITFIX) && h->off) {
        vgs = vgd = vgspp = vgdpp = 0;
      } else {
        if (mode & MODEINITPRED) {
          // Extrapolate over the last step from the two points before it.
          const double xfact = ckt->CKTcurStep / ckt->CKTpastSteps[1];
          // The stored state is carried forward so that the deltas below are measured against the
          // last accepted point.
          for (int k = HFET1vgs; k <= HFET1ggd; k++) s0[k] = s1[k];
          for (int k = HFET1vgspp; k <= HFET1ichgd; k++) s0[k] = s1[k];
          s0[HFET1gmg] = s1[HFET1gmg];
          s0[HFET1gmd] = s1[HFET1gmd];
          auto pred = [&](int k) { return (1 + xfact) * s1[k] - xfact * s2[k]; };
          vgs = pred(HFET1vgs), vgd = pred(HFET1vgd), vgspp = pred(HFET1vgspp), vgdpp = pred(HFET1vgdpp);
        } else {
          vgs = t * (v[GP] - v[SP]);
          vgd = t * (v[GP] - v[DP]);
          vgspp = t * (v[GP] - v[h->gsNode]);
          vgdpp = t * (v[GP] - v[h->gdNode]);
        }
        const double delvgs = vgs - s0[HFET1vgs], delvgd = vgd - s0[HFET1vgd];
        const double delvgspp = vgspp - s0[HFET1vgspp], delvgdpp = vgdpp - s0[HFET1vgdpp];
        const double delvds = delvgs - delvgd;
        // cghat and cdhat are first-order predictions of the currents, from the stored
        // conductances and the voltage changes. The thermionic gmg and gmd terms move current from
        // the drain to the gate.
        const double gmgDelta = s0[HFET1gmg] * delvgs + s0[HFET1gmd] * delvds;
        cghat = s0[HFET1cg] + s0[HFET1ggs] * delvgs + s0[HFET1ggd] * delvgd + s0[HFET1gqgs] * delvgspp +
                s0[HFET1gqgd] * delvgdpp + gmgDelta;
        cdhat = s0[HFET1cd] + s0[HFET1gm] * delvgs + s0[HFET1gds] * delvds - s0[HFET1ggd] * delvgd - gmgDelta;
        // Bypass needs all of the following: bypass enabled, no prediction in progress, all four
        // voltages within tolerance, and both predicted currents within tolerance. Every stored
        // value, including the charge currents, is then reused.
        if (ckt->CKTbypassOn && !(mode & MODEINITPRED) && within(vgs, s0[HFET1vgs], vntol, reltol) &&
            within(vgd, s0[HFET1vgd], vntol, reltol) && within(vgspp, s0[HFET1vgspp], vntol, reltol) &&
            within(vgdpp, s0[HFET1vgdpp], vntol, reltol) && within(cghat, s0[HFET1cg], abstol, reltol) &&
            within(cdhat, s0[HFET1cd], abstol, reltol)) {
          bypass = true;
          vgs = s0[HFET1vgs], vgd = s0[HFET1vgd], vgspp = s0[HFET1vgspp], vgdpp = s0[HFET1vgdpp];
          vds = vgs - vgd;
          cd = s0[HFET1cd], cgs = s0[HFET1cgs], cgd = s0[HFET1cgd], ggs = s0[HFET1ggs], ggd = s0[HFET1ggd];
          gm = s0[HFET1gm], gds = s0[HFET1gds], gmg = s0[HFET1gmg], gmd = s0[HFET1gmd];
          gqgs = s0[HFET1gqgs], gqgd = s0[HFET1gqgd], cqgs = s0[HFET1ichgs], cqgd = s0[HFET1ichgd];
        } else {
          // Only vgs and vgd are step-limited, around tVto. vgspp and vgdpp go through unlimited.
          vgs = fetlim(vgs, s0[HFET1vgs], h->tVto);
          vgd = fetlim(vgd, s0[HFET1vgd], h->tVto);
        }
      }
      if (!bypass) {
        vds = vgs - vgd;
        Eval e;
        // With gatemod 0 the two diode gates supply the gate currents. Otherwise they stay zero
        // until thermionic fills them.
        if (m->gatemod == 0) {
          diodeGate(m, h, vt, gmin, vgs, m->rgs, h->is1s, h->is2s, m->m1s, m->m2s, &e.cgs, &e.ggs);
          diodeGate(m, h, vt, gmin, vgd, m->rgd, h->is1d, h->is2d, m->m1d, m->m2d, &e.cgd, &e.ggd);
        }
        // Negative vds is handled by evaluating the channel at |vds| and mirroring the results.
        const bool reverse = vds < 0;
        const double vdsE = reverse ? -vds : vds;
        HFETchannel c;
        HFETevalChannel(channelParams(m, h, vt), vgs, vdsE, &c);
        e.cdrain = c.cdrain, e.gm = c.gm, e.gds = c.gds, e.capgs = c.capgs, e.capgd = c.capgd;
        if (m->gatemod != 0) thermionic(m, h, vt, gmin, vgs, vdsE, c, &e);
        if (reverse) {
          // The channel was evaluated at |vds|: the current and its derivatives with respect
          // to vgs change sign, those with respect to vds do not.
          e.cdrain = -e.cdrain;
          e.gm = -e.gm;
          e.gmd = -e.gmd;
          // Source and drain exchange roles, so their capacitances swap.
          std::swap(e.capgs, e.capgd);
        }
        cgs = e.cgs, cgd = e.cgd, ggs = e.ggs, ggd = e.ggd, gm = e.gm, gds = e.gds, gmg = e.gmg, gmd = e.gmd;
        cg = cgs + cgd;
        // The drain terminal current is the channel current minus the gate-drain current.
        cd = e.cdrain - cgd;

        // Charges are needed in transient, during small-signal setup and for a UIC operating
        // point.
        if ((mode & (MODETRAN | MODEINITSMSIG)) || useIcOp) {
          if (mode & MODEINITTRAN) {
            // On the first transient step the previous charge is set to C·V, so the incremental
            // update below starts from the full charge.
            s1[HFET1qgs] = e.capgs * vgspp;
            s1[HFET1qgd] = e.capgd * vgdpp;
            s1[HFET1qds] = m->cds * vds;
          }
          // Each charge grows from the previous one by the present capacitance times the voltage
          // change since then.
          s0[HFET1qgs] = s1[HFET1qgs] + e.capgs * (vgspp - s1[HFET1vgspp]);
          s0[HFET1qgd] = s1[HFET1qgd] + e.capgd * (vgdpp - s1[HFET1vgdpp]);
          s0[HFET1qds] = s1[HFET1qds] + m->cds * (vds - (s1[HFET1vgs] - s1[HFET1vgd]));
          if (!useIcOp) {
            // During small-signal setup the charge slots receive the capacitances themselves,
            // which smallSignal later reads. continue then skips the stamps.
            if (mode & MODEINITSMSIG) {
              s0[HFET1qgs] = e.capgs;
              s0[HFET1qgd] = e.capgd;
              s0[HFET1qds] = m->cds;
              continue;
            }
            if (mode & MODEINITTRAN) {
              s1[HFET1qgs] = s0[HFET1qgs];
              s1[HFET1qgd] = s0[HFET1qgd];
              s1[HFET1qds] = s0[HFET1qds];
            }
            double ceq, gqds;
            // Each call reports an equivalent conductance. ceq is discarded, and the charge
            // currents are read afterwards from the cq slots that follow each charge.
            if (int err = NIintegrateState(ckt, &gqgs, &ceq, e.capgs, g->GENstate + HFET1qgs)) return err;
            if (int err = NIintegrateState(ckt, &gqgd, &ceq, e.capgd, g->GENstate + HFET1qgd)) return err;
            if (int err = NIintegrateState(ckt, &gqds, &ceq, m->cds, g->GENstate + HFET1qds)) return err;
            cqgs = s0[HFET1cqgs];
            cqgd = s0[HFET1cqgd];
            // The drain-source charge acts only on gds and the drain current. The two gate charges
            // add their currents to the gate.
            gds += gqds;
            cd += s0[HFET1cqds] - cqgd;
            cg += cqgs + cqgd;
            if (mode & MODEINITTRAN) {
              s1[HFET1cqgs] = s0[HFET1cqgs];
              s1[HFET1cqgd] = s0[HFET1cqgd];
              s1[HFET1cqds] = s0[HFET1cqds];
            }
          }
        }
        // Skipped for MODEINITFIX together with UIC. Where no prediction was made, cghat and cdhat
        // are zero, so any nonzero current counts as not converged.
        if (!((mode & MODEINITFIX) && (mode & MODEUIC))) {
          if (std::fabs(cghat - cg) >= reltol * std::max(std::fabs(cghat), std::fabs(cg)) + abstol ||
              std::fabs(cdhat - cd) > reltol * std::max(std::fabs(cdhat), std::fabs(cd)) + abstol) {
            ckt->CKTnonconCount++;
            ckt->CKTblameInstance = g;
          }
        }
        // Saved for the next iteration's prediction and bypass, for ask, and for the small-signal
        // loads.
        s0[HFET1vgs] = vgs, s0[HFET1vgd] = vgd, s0[HFET1cg] = cg, s0[HFET1cd] = cd;
        s0[HFET1cgd] = cgd, s0[HFET1cgs] = cgs, s0[HFET1gm] = gm, s0[HFET1gds] = gds;
        s0[HFET1ggs] = ggs, s0[HFET1ggd] = ggd;
        s0[HFET1vgspp] = vgspp, s0[HFET1gqgs] = gqgs, s0[HFET1ichgs] = cqgs;
        s0[HFET1vgdpp] = vgdpp, s0[HFET1gqgd] = gqgd, s0[HFET1ichgd] = cqgd;
        s0[HFET1gmg] = gmg, s0[HFET1gmd] = gmd;
      }

      const double mult = h->m;
      const double gdpr = m->drainConductance, gspr = m->sourceConductance, gg = m->gateConductance;
      const double gi = m->gi, gf = m->gf;
      // These are the equivalent currents: the present current minus its linearised part, so that
      // matrix and right-hand side together reproduce the current at the operating point.
      const double ceqgs = t * (cqgs + cgs - ggs * vgs - gqgs * vgspp);
      const double ceqgd = t * (cqgd + cgd - ggd * vgd - gmg * vgs - gmd * vds - gqgd * vgdpp);
      const double cdreq = t * (cd + cgd + cqgd - gds * vds - gm * vgs);
      rhs[GP] -= mult * (ceqgs + ceqgd);
      rhs[DP] += mult * (t * (cgd - ggd * vgd - gmg * vgs - gmd * vds) - cdreq);
      rhs[h->gdNode] += mult * t * (cqgd - gqgd * vgdpp);
      rhs[SP] += mult * (t * (cgs - ggs * vgs) + cdreq);
      rhs[h->gsNode] += mult * t * (cqgs - gqgs * vgspp);

      *h->drainDrain += mult * gdpr;
      *h->sourceSource += mult * gspr;
      *h->gatePrimeGatePrime += mult * (ggd + ggs + gqgs + gqgd + gmg + gg);
      *h->drainPrimeDrainPrime += mult * (gds + ggd - gmd + gdpr + gf);
      *h->sourcePrimeSourcePrime += mult * (gds + gm + ggs + gspr + gi);
      *h->gsGs += mult * (gi + gqgs);
      *h->gdGd += mult * (gf + gqgd);
      *h->drainDrainPrime -= mult * gdpr;
      *h->drainPrimeDrain -= mult * gdpr;
      *h->sourceSourcePrime -= mult * gspr;
      *h->sourcePrimeSource -= mult * gspr;
      *h->gatePrimeDrainPrime += mult * (gmd - ggd);
      *h->drainPrimeGatePrime += mult * (gm - ggd - gmg);
      *h->gatePrimeSourcePrime -= mult * (gmg + ggs + gmd);
      *h->sourcePrimeGatePrime -= mult * (ggs + gm);
      *h->drainPrimeSourcePrime += mult * (gmg + gmd - gds - gm);
      *h->sourcePrimeDrainPrime -= mult * gds;
      *h->sourcePrimeGs -= mult * gi;
      *h->gsSourcePrime -= mult * gi;
      *h->gatePrimeGs -= mult * gqgs;
      *h->gsGatePrime -= mult * gqgs;
      *h->drainPrimeGd -= mult * gf;
      *h->gdDrainPrime -= mult * gf;
      *h->gatePrimeGd -= mult * gqgd;
      *h->gdGatePrime -= mult * gqgd;
      *h->gateGate += mult * gg;
      *h->gateGatePrime -= mult * gg;
      *h->gatePrimeGate -= mult * gg;
    }
  }
  return OK;
}

namespace {

// Small-signal stamps of one instance: the conductances of the operating point (without the
// thermionic gmg and gmd), and the capacitances times (RE, IM) of the frequency variable.
void smallSignal(const HFET1model* m, HFET1instance* h, const double* s0, double omega, double re, double im) {
  // The multiplier applies to every stamp, conductances and capacitances alike.
  const double mult = h->m;
  double gds = s0[HFET1gds];
  // gds rises with frequency by up to the factor 1 + kappa, through a tanh step centred at tFgds
  // of width tDelf. At f = tFgds, tanh(0) = 0 gives a factor of 1 + kappa/2.
  if (m->kappaGiven && h->tDelf != 0)
    gds *= 1 + m->kappa / 2 * (1 + std::tanh((omega / (2 * kPi) - h->tFgds) / h->tDelf));
  const double gm = s0[HFET1gm], ggs = s0[HFET1ggs], ggd = s0[HFET1ggd];
  const double gqgs = s0[HFET1gqgs], gqgd = s0[HFET1gqgd];
  const double gdpr = m->drainConductance, gspr = m->sourceConductance, gg = m->gateConductance;
  const double gi = m->gi, gf = m->gf;
  *h->drainDrain += mult * gdpr;
  *h->sourceSource += mult * gspr;
  *h->gatePrimeGatePrime += mult * (ggs + ggd + gqgs + gqgd + gg);
  *h->drainPrimeDrainPrime += mult * (gds + ggd + gdpr + gf);
  *h->sourcePrimeSourcePrime += mult * (gds + gm + ggs + gspr + gi);
  *h->gsGs += mult * (gi + gqgs);
  *h->gdGd += mult * (gf + gqgd);
  *h->drainDrainPrime -= mult * gdpr;
  *h->drainPrimeDrain -= mult * gdpr;
  *h->sourceSourcePrime -= mult * gspr;
  *h->sourcePrimeSource -= mult * gspr;
  *h->gatePrimeDrainPrime -= mult * ggd;
  *h->drainPrimeGatePrime += mult * (gm - ggd);
  *h->gatePrimeSourcePrime -= mult * ggs;
  *h->sourcePrimeGatePrime -= mult * (ggs + gm);
  *h->drainPrimeSourcePrime -= mult * (gds + gm);
  *h->sourcePrimeDrainPrime -= mult * gds;
  *h->sourcePrimeGs -= mult * gi;
  *h->gsSourcePrime -= mult * gi;
  *h->gatePrimeGs -= mult * gqgs;
  *h->gsGatePrime -= mult * gqgs;
  *h->drainPrimeGd -= mult * gf;
  *h->gdDrainPrime -= mult * gf;
  *h->gatePrimeGd -= mult * gqgd;
  *h->gdGatePrime -= mult * gqgd;
  *h->gateGate += mult * gg;
  *h->gateGatePrime -= mult * gg;
  *h->gatePrimeGate -= mult * gg;

  // Adds c times (re, im) into the real and imaginary parts of a complex matrix entry, scaled by
  // mult.
  auto add = [&](double* e, double c) {
    e[0] += re * c * mult;
    e[1] += im * c * mult;
  };
  // After small-signal setup these slots hold the capacitances written there by HFET1load, not
  // charges.
  const double cgs = s0[HFET1qgs], cgd = s0[HFET1qgd], cds = s0[HFET1qds];
  add(h->gatePrimeGatePrime, cgs + cgd);
  add(h->gdGd, cgd);
  add(h->gsGs, cgs);
  add(h->gatePrimeGd, -cgd);
  add(h->gdGatePrime, -cgd);
  add(h->gatePrimeGs, -cgs);
  add(h->gsGatePrime, -cgs);
  add(h->drainPrimeDrainPrime, cds);
  add(h->sourcePrimeSourcePrime, cds);
  add(h->drainPrimeSourcePrime, -cds);
  add(h->sourcePrimeDrainPrime, -cds);
}

}  // namespace

int HFET1acLoad(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<HFET1model, HFET1instance>(models, [&](HFET1model* m, HFET1instance* h) {
    const double w = ckt->CKTangularFreq;
    // The frequency variable here is j·omega, so its real part is 0.
    smallSignal(m, h, ckt->CKTstates[0] + h->gen.GENstate, w, 0.0, w);
  });
  return OK;
}

int HFET1pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<HFET1model, HFET1instance>(models, [&](HFET1model* m, HFET1instance* h) {
    // Pole-zero uses the complex s. omega is still passed because the gds frequency term reads it.
    smallSignal(m, h, ckt->CKTstates[0] + h->gen.GENstate, ckt->CKTangularFreq, s->real, s->imag);
  });
  return OK;
}
