// HFET2 load: choice of the operating point, bypass, junction and FET limiting, the gate
// diodes and the charge-control channel, the gate charges, convergence bookkeeping and stamps;
// and the small-signal loads.
#include <algorithm>
#include <cmath>

#include "devfet3.h"
#include "devhfet.h"
#include "devsup.h"
#include "hfet2defs.h"
#include "niter.h"

namespace {

// Thermal voltage at a fixed 300.15 K, used only for junction limiting, whatever the instance
// temperature.
constexpr double kVtRef = CONSTKoverQ * 300.15;

// True when the difference is below reltol times the larger magnitude plus an absolute floor: a =
// 1, b = 1.0005, reltol 1e-3 and floor 1e-6 give 5e-4 < 1.001e-3.
bool within(double a, double b, double floor, double reltol) {
  return std::fabs(a - b) < reltol * std::max(std::fabs(a), std::fabs(b)) + floor;
}

// The brace order must match the fields of HFETchannelParams. The eta2 path is enabled only when
// both eta2 and d2 were given.
HFETchannelParams channelParams(const HFET2model* m, const HFET2instance* h, double vt) {
  return {vt,      h->tVto, m->vsigmat,  m->vsigma, m->sigma0, m->eta,   h->n0,    m->eta2Given && m->d2Given,
          m->eta2, h->n02,  m->vt2,      m->deltaSqr, h->tNmax, m->gamma, h->gchi0, h->imax,
          m->rdi,  m->rsi,  m->vs,       h->l,      h->w,      h->tMu,   h->tLambda, m->m,
          m->eta1, m->vt1,  m->d1,       m->epsi,   m->mc,     m->p,     m->cf};
}

// One gate diode with its ggr leakage: current and conductance at V.
void gateDiode(const HFET2model* m, const HFET2instance* h, double vt, double v, double* i, double* g) {
  // The diode current is is (exp(v / n vt) - 1) and its conductance is the derivative of that; the
  // ggr leakage is then added to both.
  const double nvt = m->n * vt, ex = std::exp(v / nvt);
  *i = h->is * (ex - 1);
  *g = h->is * ex / nvt;
  HFETaddGgrLeak(h->ggrlw, m->del, vt, v, i, g);
}

}  // namespace

// For each instance, picks the junction voltages, then either reuses the stored point or limits
// the voltages and evaluates diodes, channel and charges. It counts non-convergence, stores state
// 0, and stamps the linearized currents and conductances, scaled by the multiplier.
int HFET2load(GENmodel* models, CKTcircuit* ckt) {
  const unsigned mode = ckt->CKTmodeWord;
  const double reltol = ckt->CKTrelativeTol, abstol = ckt->CKTcurrentTol, vntol = ckt->CKTvoltageTol;
  const double* v = ckt->CKTrhsOld;
  double* rhs = ckt->CKTrhs;
  const bool useIcOp = (mode & MODETRANOP) && (mode & MODEUIC);
  for (GENmodel* gmod = models; gmod; gmod = gmod->GENnextModel) {
    HFET2model* m = reinterpret_cast<HFET2model*>(gmod);
    const double t = m->type;
    for (GENinstance* g = gmod->GENinstances; g; g = g->GENnextInstance) {
      HFET2instance* h = reinterpret_cast<HFET2instance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] + g->GENstate;
      double* s2 = ckt->CKTstates[2] + g->GENstate;
      const double vt = CONSTKoverQ * h->temp;
      int icheck = 1;
      double vgs = 0, vgd = 0, vds = 0, cg = 0, cd = 0, cgd = 0, gm = 0, gds = 0, ggs = 0, ggd = 0;
      double cghat = 0, cdhat = 0;
      bool bypass = false;
      // The first matching case wins: small-signal set-up, first transient point, junction start
      // with or without initial conditions, an off device at a fixed point, and otherwise
      // prediction or the present solution.
      if (mode & MODEINITSMSIG) {
        vgs = s0[HFET2vgs], vgd = s0[HFET2vgd];
      } else if (mode & MODEINITTRAN) {
        vgs = s1[HFET2vgs], vgd = s1[HFET2vgd];
      } else if ((mode & MODEINITJCT) && useIcOp) {
        vgs = t * h->icVGS;
        vgd = vgs - t * h->icVDS;
      } else if (mode & MODEINITJCT) {
        // Without initial conditions, both junctions start at -1 V, or at 0 V when the device is
        // off.
        vgs = vgd = h->off ? 0.0 : -1.0;
      } else if ((mode & MODEINITFIX) && h->off) {
        vgs = vgd = 0;
      } else {
        if (mode & MODEINITPRED) {
          // Extrapolate over the last step from the two points before it.
          const double xfact = ckt->CKTcurStep / ckt->CKTpastSteps[1];
          // Copies the stored voltages, currents and conductances so the predictions below start
          // from the previous point; the charge slots are not copied.
          for (int k = HFET2vgs; k <= HFET2ggd; k++) s0[k] = s1[k];
          vgs = (1 + xfact) * s1[HFET2vgs] - xfact * s2[HFET2vgs];
          vgd = (1 + xfact) * s1[HFET2vgd] - xfact * s2[HFET2vgd];
        } else {
          vgs = t * (v[h->gateNode] - v[h->sourcePrime]);
          vgd = t * (v[h->gateNode] - v[h->drainPrime]);
        }
        const double delvgs = vgs - s0[HFET2vgs], delvgd = vgd - s0[HFET2vgd];
        // First-order predictions of the gate and drain currents at the new voltages, made from
        // the stored conductances.
        cghat = s0[HFET2cg] + s0[HFET2ggd] * delvgd + s0[HFET2ggs] * delvgs;
        cdhat = s0[HFET2cd] + s0[HFET2gm] * delvgs + s0[HFET2gds] * (delvgs - delvgd) - s0[HFET2ggd] * delvgd;
        // Bypass never follows a predictor pass. It needs both voltages and both predicted
        // currents to be within tolerance of the stored ones.
        if (ckt->CKTbypassOn && !(mode & MODEINITPRED) && within(vgs, s0[HFET2vgs], vntol, reltol) &&
            within(vgd, s0[HFET2vgd], vntol, reltol) && within(cghat, s0[HFET2cg], abstol, reltol) &&
            within(cdhat, s0[HFET2cd], abstol, reltol)) {
          bypass = true;
          vgs = s0[HFET2vgs], vgd = s0[HFET2vgd];
          vds = vgs - vgd;
          cg = s0[HFET2cg], cd = s0[HFET2cd], cgd = s0[HFET2cgd], gm = s0[HFET2gm], gds = s0[HFET2gds];
          ggs = s0[HFET2ggs], ggd = s0[HFET2ggd];
        } else {
          int ichk1 = 0;
          icheck = 0;
          vgs = pnjlim(vgs, s0[HFET2vgs], kVtRef, h->vcrit, &icheck);
          // vgd uses its own flag, so a limit on either junction marks the point as not converged.
          vgd = pnjlim(vgd, s0[HFET2vgd], kVtRef, h->vcrit, &ichk1);
          if (ichk1 == 1) icheck = 1;
          vgs = fetlim(vgs, s0[HFET2vgs], h->tVto);
          vgd = fetlim(vgd, s0[HFET2vgd], h->tVto);
        }
      }
      if (!bypass) {
        vds = vgs - vgd;
        double cgs;
        gateDiode(m, h, vt, vgs, &cgs, &ggs);
        gateDiode(m, h, vt, vgd, &cgd, &ggd);
        cg = cgs + cgd;
        // A negative vds is mirrored: the channel is evaluated at |vds|.
        const bool reverse = vds < 0;
        HFETchannel c;
        HFETevalChannel(channelParams(m, h, vt), vgs, reverse ? -vds : vds, &c);
        gm = c.gm, gds = c.gds;
        double cdrain = c.cdrain, capgs = c.capgs, capgd = c.capgd;
        if (reverse) {
          // The channel was evaluated at |vds|: the current and its vgs derivative change sign.
          cdrain = -cdrain;
          gm = -gm;
          std::swap(capgs, capgd);
        }
        // The drain current is the channel current less the gate-drain diode current.
        cd = cdrain - cgd;

        // Charges are tracked only in transient analysis, small-signal set-up, or the operating
        // point of a transient with initial conditions.
        if ((mode & (MODETRAN | MODEINITSMSIG)) || useIcOp) {
          if (mode & MODEINITTRAN) {
            // On the first transient point, the previous charges start at capacitance times
            // voltage.
            s1[HFET2qgs] = capgs * vgs;
            s1[HFET2qgd] = capgd * vgd;
          }
          s0[HFET2qgs] = s1[HFET2qgs] + capgs * (vgs - s1[HFET2vgs]);
          s0[HFET2qgd] = s1[HFET2qgd] + capgd * (vgd - s1[HFET2vgd]);
          if (!useIcOp) {
            // Small-signal set-up stores the capacitances in the charge slots, which the ac and
            // pole-zero loads read. It then skips the bookkeeping and stamps below, leaving the
            // other state slots as they were.
            if (mode & MODEINITSMSIG) {
              s0[HFET2qgs] = capgs;
              s0[HFET2qgd] = capgd;
              continue;
            }
            if (mode & MODEINITTRAN) {
              s1[HFET2qgs] = s0[HFET2qgs];
              s1[HFET2qgd] = s0[HFET2qgd];
            }
            double gqgs, gqgd, ceq;
            if (int err = NIintegrateState(ckt, &gqgs, &ceq, capgs, g->GENstate + HFET2qgs)) return err;
            if (int err = NIintegrateState(ckt, &gqgd, &ceq, capgd, g->GENstate + HFET2qgd)) return err;
            // The capacitor currents join the gate and drain currents, and their integration
            // conductances join ggs and ggd.
            const double cqgs = s0[HFET2cqgs], cqgd = s0[HFET2cqgd];
            cd -= cqgd;
            cgd += cqgd;
            cg += cqgs + cqgd;
            ggs += gqgs;
            ggd += gqgd;
            if (mode & MODEINITTRAN) {
              s1[HFET2cqgs] = s0[HFET2cqgs];
              s1[HFET2cqgd] = s0[HFET2cqgd];
            }
          }
        }
        // When MODEINITFIX and MODEUIC are both set, no convergence check is made.
        if (!((mode & MODEINITFIX) && (mode & MODEUIC))) {
          if (icheck == 1 || std::fabs(cghat - cg) >= reltol * std::max(std::fabs(cghat), std::fabs(cg)) + abstol ||
              std::fabs(cdhat - cd) > reltol * std::max(std::fabs(cdhat), std::fabs(cd)) + abstol)
            ckt->CKTnonconCount++;
        }
        s0[HFET2vgs] = vgs, s0[HFET2vgd] = vgd, s0[HFET2cg] = cg, s0[HFET2cd] = cd, s0[HFET2cgd] = cgd;
        s0[HFET2gm] = gm, s0[HFET2gds] = gds, s0[HFET2ggs] = ggs, s0[HFET2ggd] = ggd;
      }

      // Norton equivalents: each current less its linearized part, times type so a p-channel
      // device stamps with the opposite sign.
      const double ceqgs = t * (cg - cgd - ggs * vgs);
      const double ceqgd = t * (cgd - ggd * vgd);
      const double cdreq = t * (cd + cgd - gds * vds - gm * vgs);
      FET3stampCurrents(h, rhs, h->m, ceqgs, ceqgd, cdreq);
      FET3stampConductances(h, h->m, m->drainConductance, m->sourceConductance, gm, gds, ggs, ggd);
    }
  }
  return OK;
}

namespace {

// Stamps the stored conductances plus the capacitances left in the charge slots by the
// small-signal pass, both scaled by the multiplier; re and im give the frequency.
void smallSignal(const HFET2model* m, HFET2instance* h, const double* s0, double re, double im) {
  FET3stampConductances(h, h->m, m->drainConductance, m->sourceConductance, s0[HFET2gm], s0[HFET2gds],
                        s0[HFET2ggs], s0[HFET2ggd]);
  FET3stampCapacitances(h, s0[HFET2qgs] * h->m, s0[HFET2qgd] * h->m, re, im);
}

}  // namespace

int HFET2acLoad(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<HFET2model, HFET2instance>(models, [&](HFET2model* m, HFET2instance* h) {
    // ac analysis uses a purely imaginary frequency, j times the angular frequency.
    smallSignal(m, h, ckt->CKTstates[0] + h->gen.GENstate, 0.0, ckt->CKTangularFreq);
  });
  return OK;
}

int HFET2pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<HFET2model, HFET2instance>(models, [&](HFET2model* m, HFET2instance* h) {
    // Pole-zero analysis uses the complex frequency s.
    smallSignal(m, h, ckt->CKTstates[0] + h->gen.GENstate, s->real, s->imag);
  });
  return OK;
}
