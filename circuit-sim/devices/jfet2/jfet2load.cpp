// JFET2 load, AC load, truncation-error control and noise.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "devfet3.h"
#include "devsup.h"
#include "jfet2defs.h"
#include "niter.h"

namespace {

constexpr double kOverQ = CONSTKoverQ;

// Relative-plus-absolute tolerance test: a=1.0, b=1.0005, reltol 1e-3, floor 1e-6 gives 0.0005 <
// 0.001001, so the values count as equal.
bool within(double a, double b, double floor, double reltol) {
  return std::fabs(a - b) < reltol * std::max(std::fabs(a), std::fabs(b)) + floor;
}

}  // namespace

// For each instance it picks junction voltages for the current mode, then either reuses the stored
// solution (bypass) or limits the voltages and evaluates the device. It then integrates the
// charges in transient, flags nonconvergence, saves the state and stamps the linearised companion
// model.
int JFET2load(GENmodel* models, CKTcircuit* ckt) {
  const unsigned mode = ckt->CKTmodeWord;
  const double reltol = ckt->CKTrelativeTol, abstol = ckt->CKTcurrentTol, vntol = ckt->CKTvoltageTol;
  const double* rhsOld = ckt->CKTrhsOld;
  double* rhs = ckt->CKTrhs;
  // Transient operating point with user initial conditions: IC voltages are used, and charges are
  // computed but not integrated.
  const bool useIcOp = (mode & MODETRANOP) && (mode & MODEUIC);
  for (GENmodel* gm_ = models; gm_; gm_ = gm_->GENnextModel) {
    JFET2model* m = reinterpret_cast<JFET2model*>(gm_);
    const double t = m->type;
    for (GENinstance* g = gm_->GENinstances; g; g = g->GENnextInstance) {
      JFET2instance* h = reinterpret_cast<JFET2instance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] + g->GENstate;
      double* s2 = ckt->CKTstates[2] + g->GENstate;
      const double A = h->area, mult = h->m;
      const double gdpr = m->drainConductance * A, gspr = m->sourceConductance * A;
      const double vtT = kOverQ * h->temp;
      int icheck = 1;
      double vgs = 0, vgd = 0, vds = 0, cg = 0, cd = 0, cgd = 0, gm = 0, gds = 0, ggs = 0, ggd = 0;
      double cghat = 0, cdhat = 0;
      bool bypass = false;
      // Starting voltages are chosen in a fixed priority: small-signal init reuses the current
      // state, the first transient step the previous state, junction init the IC values or a fixed
      // guess, and otherwise a prediction or the last Newton solution.
      if (mode & MODEINITSMSIG) {
        vgs = s0[JFET2vgs], vgd = s0[JFET2vgd];
      } else if (mode & MODEINITTRAN) {
        vgs = s1[JFET2vgs], vgd = s1[JFET2vgd];
      } else if ((mode & MODEINITJCT) && useIcOp) {
        vds = t * h->icVDS;
        vgs = t * h->icVGS;
        vgd = vgs - vds;
      } else if (mode & MODEINITJCT) {
        // Default junction guess is -1 V on both junctions, or 0 V when the device is marked off.
        vgs = vgd = h->off ? 0.0 : -1.0;
      } else if ((mode & MODEINITFIX) && h->off) {
        vgs = vgd = 0;
      } else {
        // The predictor extrapolates linearly from two past points: with equal steps, s1=0.5 and
        // s2=0.4 give 1.5*0.5-0.5*0.4=0.55. The s1 values are also copied into s0, so the
        // comparisons below measure against the last accepted point.
        if (mode & MODEINITPRED) {
          const double xfact = ckt->CKTcurStep / ckt->CKTpastSteps[1];
          s0[JFET2vgs] = s1[JFET2vgs];
          vgs = (1 + xfact) * s1[JFET2vgs] - xfact * s2[JFET2vgs];
          s0[JFET2vgd] = s1[JFET2vgd];
          vgd = (1 + xfact) * s1[JFET2vgd] - xfact * s2[JFET2vgd];
          for (int k = JFET2cg; k <= JFET2ggd; k++) s0[k] = s1[k];
        } else {
          vgs = t * (rhsOld[h->gateNode] - rhsOld[h->sourcePrime]);
          vgd = t * (rhsOld[h->gateNode] - rhsOld[h->drainPrime]);
        }
        const double vgs0 = s0[JFET2vgs], vgd0 = s0[JFET2vgd], cg0 = s0[JFET2cg], cd0 = s0[JFET2cd];
        const double gm0 = s0[JFET2gm], gds0 = s0[JFET2gds], ggs0 = s0[JFET2ggs], ggd0 = s0[JFET2ggd];
        const double delvgs = vgs - vgs0, delvgd = vgd - vgd0, delvds = delvgs - delvgd;
        // Currents predicted from the stored conductances; they drive both the bypass test and the
        // later convergence check.
        cghat = cg0 + ggd0 * delvgd + ggs0 * delvgs;
        cdhat = cd0 + gm0 * delvgs + gds0 * delvds - ggd0 * delvgd;
        // Bypass needs both voltages and both predicted currents within tolerance, and is never
        // taken on a predictor step.
        if (ckt->CKTbypassOn && !(mode & MODEINITPRED) && within(vgs, vgs0, vntol, reltol) &&
            within(vgd, vgd0, vntol, reltol) && within(cghat, cg0, abstol, reltol) &&
            within(cdhat, cd0, abstol, reltol)) {
          bypass = true;
          vgs = vgs0, vgd = vgd0, vds = vgs - vgd;
          cg = cg0, cd = cd0, cgd = s0[JFET2cgd], gm = gm0, gds = gds0, ggs = ggs0, ggd = ggd0;
        } else {
          // pnjlim tames each junction step and fetlim the step relative to vt0; icheck becomes 1
          // if either pnjlim call limited.
          vgs = pnjlim(vgs, vgs0, vtT, h->tCriticalVoltage, &icheck);
          int ichk1 = 1;
          vgd = pnjlim(vgd, vgd0, vtT, h->tCriticalVoltage, &ichk1);
          if (ichk1 == 1) icheck = 1;
          vgs = fetlim(vgs, vgs0, m->vt0);
          vgd = fetlim(vgd, vgd0, m->vt0);
        }
      }
      if (!bypass) {
        vds = vgs - vgd;
        JFET2junctions j{};
        double ids;
        // With negative vds, the evaluation runs with the roles of vgs and vgd swapped and the
        // results are mapped back: junction results trade places, gm is negated, and the old gm is
        // added to gds.
        if (vds < 0) {
          // Drain and source exchanged: the device evaluated from its other end.
          ids = -JFET2psDrainCurrent(ckt, m, h, vgd, vgs, &j);
          std::swap(j.igs, j.igd);
          std::swap(j.ggs, j.ggd);
          const double gmr = j.gm;
          j.gm = -gmr;
          j.gds += gmr;
        } else {
          ids = JFET2psDrainCurrent(ckt, m, h, vgs, vgd, &j);
        }
        cg = j.igs, cgd = j.igd, ggs = j.ggs, ggd = j.ggd, gm = j.gm, gds = j.gds;
        // cg becomes the total gate current, and cd the drain current less the gate-drain junction
        // current.
        cg += cgd;
        cd = ids - cgd;
        // Charges are needed in transient, AC, small-signal init and the UIC operating point; qds
        // is a linear charge cds*vds.
        if ((mode & (MODETRAN | MODEAC | MODEINITSMSIG)) || useIcOp) {
          double capgs = 0, capgd = 0;
          JFET2psCharge(ckt, m, h, vgs, vgd, &capgs, &capgd);
          const double cds = m->cds * A;
          s0[JFET2qds] = cds * vds;
          if (!useIcOp) {
            // For small-signal init the charge slots receive the capacitances that the AC load
            // multiplies by omega, and continue skips the convergence test, state save and
            // stamping.
            if (mode & MODEINITSMSIG) {
              s0[JFET2qgs] = capgs;
              s0[JFET2qgd] = capgd;
              s0[JFET2qds] = cds;
              continue;
            }
            // On the first transient step the charges are copied into s1, so integration starts
            // from a settled history.
            if (mode & MODEINITTRAN)
              for (int k : {JFET2qgs, JFET2qgd, JFET2qds}) s1[k] = s0[k];
            double geq, ceq;
            // Each NIintegrateState adds its equivalent conductance to the branch; the integrated
            // current is read from the slot after the charge and added to the currents that branch
            // affects.
            if (int err = NIintegrateState(ckt, &geq, &ceq, capgs, g->GENstate + JFET2qgs)) return err;
            ggs += geq;
            cg += s0[JFET2cqgs];
            if (int err = NIintegrateState(ckt, &geq, &ceq, capgd, g->GENstate + JFET2qgd)) return err;
            ggd += geq;
            cg += s0[JFET2cqgd];
            cgd += s0[JFET2cqgd];
            if (int err = NIintegrateState(ckt, &geq, &ceq, cds, g->GENstate + JFET2qds)) return err;
            gds += geq;
            cd = cd - s0[JFET2cqgd] + s0[JFET2cqds];
            if (mode & MODEINITTRAN)
              for (int k : {JFET2cqgs, JFET2cqgd, JFET2cqds}) s1[k] = s0[k];
          }
        }
        // The convergence check is skipped when the fixed-init and UIC flags are both set;
        // otherwise the device is counted as nonconverged and blamed if pnjlim limited or a
        // current moved beyond tolerance.
        if (!((mode & MODEINITFIX) && (mode & MODEUIC))) {
          if (icheck == 1 || std::fabs(cghat - cg) >= reltol * std::max(std::fabs(cghat), std::fabs(cg)) + abstol ||
              std::fabs(cdhat - cd) > reltol * std::max(std::fabs(cdhat), std::fabs(cd)) + abstol) {
            ckt->CKTnonconCount++;
            ckt->CKTblameInstance = g;
          }
        }
        s0[JFET2vgs] = vgs;
        s0[JFET2vgd] = vgd;
        s0[JFET2cg] = cg;
        s0[JFET2cd] = cd;
        s0[JFET2cgd] = cgd;
        s0[JFET2gm] = gm;
        s0[JFET2gds] = gds;
        s0[JFET2ggs] = ggs;
        s0[JFET2ggd] = ggd;
      }
      // Norton currents are the stored currents minus their linear parts, so the stamped model
      // reproduces them at these voltages; t flips all signs for p-channel devices.
      const double ceqgd = t * (cgd - ggd * vgd);
      const double ceqgs = t * ((cg - cgd) - ggs * vgs);
      const double cdreq = t * ((cd + cgd) - gds * vds - gm * vgs);
      FET3stampCurrents(h, rhs, mult, ceqgs, ceqgd, cdreq);
      FET3stampConductances(h, mult, gdpr, gspr, gm, gds, ggs, ggd);
    }
  }
  return OK;
}

// Uses the stored operating point; after small-signal init the charge slots hold capacitances, so
// multiplying them by omega gives susceptances. JFET2psAcAdmittance adjusts gm and gds for the
// trap and thermal time constants, and each entry gets a real and imaginary part scaled by m.
int JFET2acLoad(GENmodel* models, CKTcircuit* ckt) {
  const double omega = ckt->CKTangularFreq;
  DEVforEach<JFET2model, JFET2instance>(models, [&](JFET2model* m, JFET2instance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    const double A = h->area, mult = h->m;
    const double gdpr = m->drainConductance * A, gspr = m->sourceConductance * A;
    double gm = s0[JFET2gm], gds = s0[JFET2gds], xgm = 0, xgds = 0;
    const double ggs = s0[JFET2ggs], ggd = s0[JFET2ggd];
    JFET2psAcAdmittance(m, h, s0[JFET2vgs], s0[JFET2vgd], s0[JFET2cd], omega, &gm, &gds, &xgm, &xgds);
    const double xgs = s0[JFET2qgs] * omega, xgd = s0[JFET2qgd] * omega, xds = s0[JFET2qds] * omega + xgds;
    auto add = [&](double* e, double re, double im) {
      e[0] += mult * re;
      e[1] += mult * im;
    };
    add(h->drainDrain, gdpr, 0);
    add(h->gateGate, ggs + ggd, xgs + xgd);
    add(h->sourceSource, gspr, 0);
    add(h->drainPrimeDrainPrime, gdpr + gds + ggd, xds + xgd);
    add(h->sourcePrimeSourcePrime, gspr + gds + gm + ggs, xds + xgm + xgs);
    add(h->drainDrainPrime, -gdpr, 0);
    add(h->gateDrainPrime, -ggd, -xgd);
    add(h->gateSourcePrime, -ggs, -xgs);
    add(h->sourceSourcePrime, -gspr, 0);
    add(h->drainPrimeDrain, -gdpr, 0);
    add(h->drainPrimeGate, gm - ggd, xgm - xgd);
    add(h->drainPrimeSourcePrime, -gds - gm, -(xds + xgm));
    add(h->sourcePrimeGate, -ggs - gm, -(xgm + xgs));
    add(h->sourcePrimeSource, -gspr, 0);
    add(h->sourcePrimeDrainPrime, -gds, -xds);
  });
  return OK;
}

// Only the two gate charges limit the time step; qds does not take part.
int JFET2trunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<JFET2model, JFET2instance>(models, [&](JFET2model*, JFET2instance* h) {
    CKTchargeTruncError(h->gen.GENstate + JFET2qgs, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + JFET2qgd, ckt, timeStep);
  });
  return OK;
}

namespace {
// Order matches the density indices below: drain resistor, source resistor, channel, flicker, then
// the total with an empty suffix.
const char* const suffixes[] = {"_rd", "_rs", "_id", "_1overf", ""};
constexpr int kEntries = 5;
}  // namespace

// N_OPEN only registers the names; N_CALC computes densities only in N_DENS mode, and other modes
// pass zeroed arrays to DEVnoiseCalc.
int JFET2noise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    JFET2model* m = reinterpret_cast<JFET2model*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      JFET2instance* h = reinterpret_cast<JFET2instance*>(g);
      if (operation == N_OPEN) {
        if (int err = DEVnoiseOpen(ckt, mode, data, g->GENname, suffixes, kEntries)) return err;
        continue;
      }
      if (operation != N_CALC) continue;
      double density[kEntries] = {}, logDensity[kEntries] = {};
      if (mode == N_DENS) {
        const double* s0 = ckt->CKTstates[0] + g->GENstate;
        const double am = h->area * h->m;
        noise_eval_source(&density[0], &logDensity[0], ckt, THERMNOISE, h->drainPrime, JFET2drainNode(h),
                          m->drainConductance * am);
        noise_eval_source(&density[1], &logDensity[1], ckt, THERMNOISE, h->sourcePrime, h->sourceNode,
                          m->sourceConductance * am);
        // Channel thermal noise uses 2/3 of |gm|, scaled by m.
        noise_eval_source(&density[2], &logDensity[2], ckt, THERMNOISE, h->drainPrime, h->sourcePrime,
                          2.0 / 3.0 * std::fabs(s0[JFET2gm]) * h->m);
        double gain = 0, unused = 0;
        // Gain between the internal drain and source nodes, by which the flicker density is
        // multiplied.
        noise_eval_source(&gain, &unused, ckt, N_GAIN, h->drainPrime, h->sourcePrime, 0.0);
        // Flicker density is kf*m*|cd|^af/f; |cd| is floored at 1e-38 so the logarithm stays
        // finite at zero current.
        density[3] = m->kf * h->m * std::exp(m->af * std::log(std::max(std::fabs(s0[JFET2cd]), 1e-38))) /
                     data->freq * gain;
        logDensity[3] = DEVnoiseLog(density[3]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, logDensity, kEntries, outNoise);
    }
  }
  return OK;
}
