// JFET load: choice of the operating point, bypass, limiting, gate junction and drain
// currents, depletion charges, convergence bookkeeping and stamps; and the truncation-error
// control of the two gate charges.
#include <algorithm>
#include <cmath>

#include "devfet3.h"
#include "devsup.h"
#include "jfetdefs.h"
#include "niter.h"

namespace {

constexpr double kOverQ = CONSTKoverQ;
// Euler's number. With it, the reverse tail below meets the exponential branch at -3 vtn.
constexpr double kE = 2.718281828459045;

// One gate junction: current and conductance at V, with the cubic reverse tail below -3 vtn.
void junction(double v, double csat, double vtn, double gmin, double* i, double* g) {
  // Below -3 vtn the current follows -csat(1 + (3 vtn/(e v))^3). At v = -3 vtn, a = -e^-3, so i =
  // csat(e^-3 - 1) and g = csat e^-3/vtn, the exponential branch's values, and the two branches
  // agree at the switch. gmin adds a parallel conductance in both.
  if (v < -3 * vtn) {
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

// Depletion charge and capacitance of one gate junction.
void depletion(const JFETmodel* m, const JFETinstance* h, double v, double cz, double* q, double* c) {
  // Above the corner fc*pb the capacitance grows linearly and the charge continues from cz*capF1,
  // the square-root-law charge at the corner, so charge and capacitance (cz/sqrt(1-fc)) are
  // continuous there.
  const double twop = 2 * h->tGatePotential, fcpb = h->tDepCapCorner;
  if (v < fcpb) {
    const double sarg = std::sqrt(1 - v / h->tGatePotential);
    *q = twop * cz * (1 - sarg);
    *c = cz / sarg;
  } else {
    const double czf2 = cz / m->capF2;
    *q = cz * h->capF1 + czf2 * (m->capF3 * (v - fcpb) + (v * v - fcpb * fcpb) / (2 * twop));
    *c = czf2 * (m->capF3 + v / twop);
  }
}

bool within(double a, double b, double scale, double floor, double reltol) {
  return std::fabs(a - b) < reltol * scale + floor;
}

}  // namespace

// Returns zeros in cut-off. beta scales with area only; the multiplier m enters at the stamps.
// With b = 1 the tail factor is 0 and this is the square law: vto -2, vgs 0 and vds 1 give vgst 2
// >= vds, so the first branch yields 1e-4 * 1 * (2*2 - 1) = 3e-4 A.
void JFETdrainCurrent(const JFETmodel* m, const JFETinstance* h, double vgs, double vgd, double* cdrain, double* gm,
                      double* gds) {
  const double vds = vgs - vgd;
  const double beta = h->tBeta * h->area, lambda = m->lambda, b = m->b, bf = m->tailFactor;
  *cdrain = *gm = *gds = 0;
  if (vds >= 0) {
    const double vgst = vgs - h->tThreshold;
    if (vgst <= 0) return;
    const double betap = beta * (1 + lambda * vds);
    if (vgst >= vds) {
      const double apart = 2 * b + 3 * bf * (vgst - vds);
      const double cpart = vds * (vds * (bf * vds - b) + vgst * apart);
      *cdrain = betap * cpart;
      *gm = betap * vds * (apart + 3 * bf * vgst);
      *gds = betap * (vgst - vds) * apart + beta * lambda * cpart;
    } else {
      const double cpart = vgst * vgst * (b + bf * vgst);
      *cdrain = betap * cpart;
      *gm = betap * vgst * (2 * b + 3 * bf * vgst);
      *gds = lambda * beta * cpart;
    }
  } else {
    // For vds < 0 the same law runs on vgd. gm and gds are still derivatives by vgs and vds, so
    // with vgd = vgs - vds the vds derivative is the one at fixed vgd minus gm.
    const double vgdt = vgd - h->tThreshold;
    if (vgdt <= 0) return;
    const double betap = beta * (1 - lambda * vds);
    if (vgdt + vds >= 0) {
      const double apart = 2 * b + 3 * bf * (vgdt + vds);
      const double cpart = vds * (vgdt * apart + vds * (b + bf * vds));
      *cdrain = betap * cpart;
      *gm = betap * vds * (apart + 3 * bf * vgdt);
      *gds = betap * (vgdt + vds) * apart - beta * lambda * cpart - *gm;
    } else {
      const double cpart = vgdt * vgdt * (b + bf * vgdt);
      *cdrain = -betap * cpart;
      *gm = -betap * vgdt * (2 * b + 3 * bf * vgdt);
      *gds = beta * lambda * cpart - *gm;
    }
  }
}

int JFETload(GENmodel* models, CKTcircuit* ckt) {
  const unsigned mode = ckt->CKTmodeWord;
  const double reltol = ckt->CKTrelativeTol, abstol = ckt->CKTcurrentTol, vntol = ckt->CKTvoltageTol;
  const double gmin = ckt->CKTgminValue;
  const double* rhsOld = ckt->CKTrhsOld;
  double* rhs = ckt->CKTrhs;
  const bool useIcOp = (mode & MODETRANOP) && (mode & MODEUIC);
  for (GENmodel* gm_ = models; gm_; gm_ = gm_->GENnextModel) {
    JFETmodel* m = reinterpret_cast<JFETmodel*>(gm_);
    const double t = m->type;
    for (GENinstance* g = gm_->GENinstances; g; g = g->GENnextInstance) {
      JFETinstance* h = reinterpret_cast<JFETinstance*>(g);
      // These are this instance's slots at the present, previous and second previous time point.
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] + g->GENstate;
      double* s2 = ckt->CKTstates[2] + g->GENstate;
      const double A = h->area, mult = h->m;
      const double gdpr = m->drainConductance * A, gspr = m->sourceConductance * A, csat = h->tSatCurrent * A;
      const double vtT = kOverQ * h->temp;
      // Starting at 1, every pass that does not go through the limiting branch counts as
      // unconverged.
      int icheck = 1;
      double vgs = 0, vgd = 0, vds = 0, cg = 0, cd = 0, cgd = 0, gm = 0, gds = 0, ggs = 0, ggd = 0;
      double cghat = 0, cdhat = 0;
      bool bypass = false;
      // The mode chooses the trial voltages: small-signal init reuses the stored ones, the initial
      // transient the previous time point's, and junction init the UIC values or -1 V (0 when
      // off).
      if (mode & MODEINITSMSIG) {
        vgs = s0[JFETvgs], vgd = s0[JFETvgd];
      } else if (mode & MODEINITTRAN) {
        vgs = s1[JFETvgs], vgd = s1[JFETvgd];
      } else if ((mode & MODEINITJCT) && useIcOp) {
        vds = t * h->icVDS;
        vgs = t * h->icVGS;
        vgd = vgs - vds;
      } else if (mode & MODEINITJCT) {
        vgs = vgd = h->off ? 0.0 : -1.0;
      } else if ((mode & MODEINITFIX) && h->off) {
        vgs = vgd = 0;
      } else {
        if (mode & MODEINITPRED) {
          // Linear extrapolation from the last two points: equal steps give xfact 1 and vgs = 2 s1
          // - s2.
          const double xfact = ckt->CKTcurStep / ckt->CKTpastSteps[1];
          s0[JFETvgs] = s1[JFETvgs];
          vgs = (1 + xfact) * s1[JFETvgs] - xfact * s2[JFETvgs];
          s0[JFETvgd] = s1[JFETvgd];
          vgd = (1 + xfact) * s1[JFETvgd] - xfact * s2[JFETvgd];
          // Relies on JFETcg through JFETggd being contiguous in the enum.
          for (int k = JFETcg; k <= JFETggd; k++) s0[k] = s1[k];
        } else {
          vgs = t * (rhsOld[h->gateNode] - rhsOld[h->sourcePrime]);
          vgd = t * (rhsOld[h->gateNode] - rhsOld[h->drainPrime]);
        }
        const double vgs0 = s0[JFETvgs], vgd0 = s0[JFETvgd];
        const double cg0 = s0[JFETcg], cd0 = s0[JFETcd];
        const double gm0 = s0[JFETgm], gds0 = s0[JFETgds], ggs0 = s0[JFETggs], ggd0 = s0[JFETggd];
        const double delvgs = vgs - vgs0, delvgd = vgd - vgd0, delvds = delvgs - delvgd;
        // Currents predicted from the last conductances; they decide both bypass and the
        // convergence test.
        cghat = cg0 + ggd0 * delvgd + ggs0 * delvgs;
        cdhat = cd0 + gm0 * delvgs + gds0 * delvds - ggd0 * delvgd;
        // Bypass reuses every stored value when the voltages and predicted currents moved less
        // than the tolerances; it never happens on a predictor step.
        if (ckt->CKTbypassOn && !(mode & MODEINITPRED) &&
            within(vgs, vgs0, std::max(std::fabs(vgs), std::fabs(vgs0)), vntol, reltol) &&
            within(vgd, vgd0, std::max(std::fabs(vgd), std::fabs(vgd0)), vntol, reltol) &&
            within(cghat, cg0, std::max(std::fabs(cghat), std::fabs(cg0)), abstol, reltol) &&
            within(cdhat, cd0, std::max(std::fabs(cdhat), std::fabs(cd0)), abstol, reltol)) {
          bypass = true;
          vgs = vgs0, vgd = vgd0;
          vds = vgs - vgd;
          cg = cg0, cd = cd0, cgd = s0[JFETcgd], gm = gm0, gds = gds0, ggs = ggs0, ggd = ggd0;
        } else {
          // Each junction voltage is limited against its last value, and icheck ends at 1 if
          // either limit acted; fetlim then limits both voltages around the threshold.
          vgs = pnjlim(vgs, vgs0, vtT, h->tCriticalVoltage, &icheck);
          int ichk1 = 1;
          vgd = pnjlim(vgd, vgd0, vtT, h->tCriticalVoltage, &ichk1);
          if (ichk1 == 1) icheck = 1;
          vgs = fetlim(vgs, vgs0, h->tThreshold);
          vgd = fetlim(vgd, vgd0, h->tThreshold);
        }
      }
      if (!bypass) {
        vds = vgs - vgd;
        // The emission coefficient n scales the thermal voltage of both junctions.
        const double vtn = m->n * vtT;
        junction(vgs, csat, vtn, gmin, &cg, &ggs);
        junction(vgd, csat, vtn, gmin, &cgd, &ggd);
        cg += cgd;
        double cdrain;
        JFETdrainCurrent(m, h, vgs, vgd, &cdrain, &gm, &gds);
        // The gate-drain junction current is taken out of the drain terminal current.
        cd = cdrain - cgd;

        // Charges are needed only in transient, AC, DC transfer curve, small-signal init or the
        // UIC operating point.
        if ((mode & (MODETRAN | MODEAC | MODEDCTRANCURVE | MODEINITSMSIG)) || useIcOp) {
          double qgs, capgs, qgd, capgd;
          depletion(m, h, vgs, h->tCgs * A, &qgs, &capgs);
          depletion(m, h, vgd, h->tCgd * A, &qgd, &capgd);
          s0[JFETqgs] = qgs;
          s0[JFETqgd] = qgd;
          if (!useIcOp) {
            // Capacitances overwrite the charge slots for the AC and pole-zero stamps, and
            // continue skips the convergence bookkeeping, state writes and stamps.
            if (mode & MODEINITSMSIG) {
              s0[JFETqgs] = capgs;
              s0[JFETqgd] = capgd;
              continue;
            }
            // The previous time point gets the present charge, since the first step has no
            // history.
            if (mode & MODEINITTRAN) {
              s1[JFETqgs] = s0[JFETqgs];
              s1[JFETqgd] = s0[JFETqgd];
            }
            double geq, ceq;
            // The charge current is read from JFETcqgs just after this call, and the returned
            // conductance joins the junction conductance.
            if (int err = NIintegrateState(ckt, &geq, &ceq, capgs, g->GENstate + JFETqgs)) return err;
            ggs += geq;
            cg += s0[JFETcqgs];
            if (int err = NIintegrateState(ckt, &geq, &ceq, capgd, g->GENstate + JFETqgd)) return err;
            ggd += geq;
            cg += s0[JFETcqgd];
            // The gate-drain capacitive current enters the gate and leaves the drain.
            cd -= s0[JFETcqgd];
            cgd += s0[JFETcqgd];
            if (mode & MODEINITTRAN) {
              s1[JFETcqgs] = s0[JFETcqgs];
              s1[JFETcqgd] = s0[JFETcqgd];
            }
          }
        }
        // No convergence check on the fixed-initialisation pass with UIC.
        if (!((mode & MODEINITFIX) && (mode & MODEUIC))) {
          if (icheck == 1 || std::fabs(cghat - cg) >= reltol * std::max(std::fabs(cghat), std::fabs(cg)) + abstol ||
              std::fabs(cdhat - cd) > reltol * std::max(std::fabs(cdhat), std::fabs(cd)) + abstol) {
            ckt->CKTnonconCount++;
            ckt->CKTblameInstance = g;
          }
        }
        // Stored for bypass, the next iteration's prediction, and the AC, pole-zero and noise
        // readers.
        s0[JFETvgs] = vgs;
        s0[JFETvgd] = vgd;
        s0[JFETcg] = cg;
        s0[JFETcd] = cd;
        s0[JFETcgd] = cgd;
        s0[JFETgm] = gm;
        s0[JFETgds] = gds;
        s0[JFETggs] = ggs;
        s0[JFETggd] = ggd;
      }

      // Norton equivalents: each current minus its conductances times the present voltages; the
      // type factor turns them back to circuit orientation for p-channel devices.
      const double ceqgd = t * (cgd - ggd * vgd);
      const double ceqgs = t * ((cg - cgd) - ggs * vgs);
      const double cdreq = t * ((cd + cgd) - gds * vds - gm * vgs);
      FET3stampCurrents(h, rhs, mult, ceqgs, ceqgd, cdreq);
      FET3stampConductances(h, mult, gdpr, gspr, gm, gds, ggs, ggd);
    }
  }
  return OK;
}

// Each gate charge can shorten the time step by its own truncation error.
int JFETtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<JFETmodel, JFETinstance>(models, [&](JFETmodel*, JFETinstance* h) {
    CKTchargeTruncError(h->gen.GENstate + JFETqgs, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + JFETqgd, ckt, timeStep);
  });
  return OK;
}
