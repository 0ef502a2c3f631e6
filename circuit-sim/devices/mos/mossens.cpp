// MOSFET sensitivity with respect to channel length and width. The derivatives come from
// finite differences: the one flagged instance is evaluated again by its level's own load
// (which, while the record's perturbation bit is set, takes its voltages from the states
// and stamps nothing) with one quantity perturbed, and the quotients go into the record's
// right-hand side columns.
#include <algorithm>
#include <cmath>
#include <complex>

#include "devsens.h"
#include "mosdefs.h"
#include "niter.h"

namespace {

using cplx = std::complex<double>;

// Thermal voltage at the nominal temperature, the voltage step base of levels 2, 3 and 9.
constexpr double vtNominal = 0.025864917007157463;

// Computes finite-difference sensitivities of MOSFET currents and charges with respect to channel
// length and width, for DC/transient and for AC analysis. MOSsenSetup gives each flagged instance
// its 1-based parameter columns. MOSsenLoad evaluates the device unperturbed and then perturbed,
// writes current derivatives into SEN_RHS, leaves charge derivatives in senWork for MOSsenUpdate,
// and adds charge history from the previous sensitivity states. MOSsenAcLoad stores small-signal
// values from up to six evaluations in senWork and stamps complex current differences. Saved
// snapshots each instance before these evaluations and restores it afterwards; loadOf sends levels
// 1 to 3 to their own loads and every other level to MOS9load.
int loadOf(MOSmodel* m, CKTcircuit* ckt) {
  GENmodel* g = &m->gen;
  switch (m->level) {
    case 1: return MOS1load(g, ckt);
    case 2: return MOS2load(g, ckt);
    case 3: return MOS3load(g, ckt);
    default: return MOS9load(g, ckt);
  }
}

// What an evaluation may change and the sensitivity operations put back.
struct Saved {
  // Copy of the instance's MOSnumStates state entries, which a perturbed evaluation overwrites.
  double states[MOSnumStates];
  double sourceconductance, drainconductance, id, ibs, ibd, gmbs, gm, gds, gbd, gbs, cbd, cbs, cbd0, cbdsw0, cbs0,
      cbssw0, fbCap0D, fbCapSlopeD, fbCharge0D, fbCap0S, fbCapSlopeS, fbCharge0S, senCgs, senCgd, senCgb, von, vdsat;
  int mode;

  void save(const MOSinstance* h, const double* s0) {
    std::copy(s0, s0 + MOSnumStates, states);
// One X-macro list drives both save and restore, so the two always cover the same fields; any
// field a load may change must be added here.
#define MOS_SAVE_FIELDS(X)                                                                                            \
  X(sourceconductance) X(drainconductance) X(id) X(ibs) X(ibd) X(gmbs) X(gm) X(gds) X(gbd) X(gbs) X(cbd) X(cbs)       \
  X(cbd0) X(cbdsw0) X(cbs0) X(cbssw0) X(fbCap0D) X(fbCapSlopeD) X(fbCharge0D) X(fbCap0S) X(fbCapSlopeS)               \
  X(fbCharge0S) X(senCgs) X(senCgd) X(senCgb) X(von) X(vdsat) X(mode)
#define X(f) f = h->f;
    MOS_SAVE_FIELDS(X)
#undef X
  }
  // Clearing senPert here means the next ordinary load of this instance is unperturbed.
  void restore(MOSinstance* h, double* s0) const {
    std::copy(states, states + MOSnumStates, s0);
#define X(f) h->f = f;
    MOS_SAVE_FIELDS(X)
#undef X
    h->senPert = 0;
  }
#undef MOS_SAVE_FIELDS
};

// Widens the instance by the relative factor PF: geometry, junction capacitances and, above
// the forward-bias threshold, the junction polynomial of each side. Returns the step.
double widen(const MOSmodel* m, MOSinstance* h, double pf, double vbd, double vbs) {
  // Step relative to the present width, e.g. w = 10e-6 and pf = 1e-6 give dx = 1e-11.
  const double x0 = h->w, dx = pf * x0;
  h->w = x0 + dx;
  // Areas scale by the same relative factor as the width.
  h->ad *= 1 + pf;
  h->as *= 1 + pf;
  h->cbd0 *= 1 + pf;
  h->cbs0 *= 1 + pf;
  // Sidewall capacitance grows by the added perimeter over the present perimeter; a zero perimeter
  // skips the update and avoids dividing by zero.
  if (h->pd != 0) h->cbdsw0 += h->cbdsw0 * dx / h->pd;
  if (h->ps != 0) h->cbssw0 += h->cbssw0 * dx / h->ps;
  // e1 and e2 are a raised to -mj and -mjsw, e.g. fc = 0.5 and mj = 0.5 give a = 0.5 and e1 ≈
  // 1.414.
  const double a = 1 - m->fc, e1 = std::exp(-m->mj * std::log(a)), e2 = std::exp(-m->mjsw * std::log(a));
  // Levels 3 and 9 use the model's pb; the other levels use the temperature-adjusted tPb.
  const double P = (m->level == 3 || m->level == 9) ? m->pb : h->tPb;
  auto refit = [&](double c0, double csw0, double* cap0, double* slope, double* charge0) {
    *cap0 = c0 * (1 - m->fc * (1 + m->mj)) * e1 / a + csw0 * (1 - m->fc * (1 + m->mjsw)) * e2 / a;
    *slope = c0 * m->mj * e1 / a / P + csw0 * m->mjsw * e2 / a / P;
    *charge0 = c0 * P * (1 - a * e1) / (1 - m->mj) + csw0 * P * (1 - a * e2) / (1 - m->mjsw) -
               *slope / 2 * h->tDepCap * h->tDepCap - h->tDepCap * *cap0;
  };
  // The coefficients are refitted only for a junction whose state voltage is at or above tDepCap.
  if (vbd >= h->tDepCap) refit(h->cbd0, h->cbdsw0, &h->fbCap0D, &h->fbCapSlopeD, &h->fbCharge0D);
  if (vbs >= h->tDepCap) refit(h->cbs0, h->cbssw0, &h->fbCap0S, &h->fbCapSlopeS, &h->fbCharge0S);
  return dx;
}

// Resets the width exactly and undoes the area scaling. The capacitances and forward-bias
// coefficients changed by widen stay until Saved::restore.
void narrowBack(MOSinstance* h, double pf, double x0) {
  h->w = x0;
  h->ad /= 1 + pf;
  h->as /= 1 + pf;
}

// With both length and width sensed, width takes the column after length's; otherwise width uses
// senParmNo itself.
inline int widthParm(const MOSinstance* h) { return h->senParmNo + (h->sensL ? 1 : 0); }
// Start of parameter p's charge block, after the ordinary states; p = 2 gives GENstate +
// MOSnumStates + MOS_SEN_STATES.
inline int senBase(const MOSinstance* h, int p) { return h->gen.GENstate + MOSnumStates + MOS_SEN_STATES * (p - 1); }

// The ten small-signal values kept per AC evaluation, in work-array order.
void keepSmallSignal(const MOSinstance* h, double* work, int j) {
  // Stored as work[6*k + j], six evaluations per quantity; gm (k = 8) of evaluation 3 lands at
  // work[51].
  const double v[10] = {h->senCgs, h->senCgd, h->senCgb, h->cbd, h->cbs, h->gds, h->gbs, h->gbd, h->gm, h->gmbs};
  for (int k = 0; k < 10; k++) work[6 * k + j] = v[k];
}

}  // namespace

int MOSsenSetup(SENstruct* info, GENmodel* models) {
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel*, MOSinstance* h) {
    // A nonzero senParmNo marks a flagged instance and is replaced by its first 1-based column.
    // With both dimensions sensed and SENparms at 3, the instance gets columns 4 and 5, and
    // SENparms becomes 5.
    if (h->senParmNo) {
      if (h->sensL && h->sensW) {
        h->senParmNo = info->SENparms + 1;
        info->SENparms += 2;
      } else {
        h->senParmNo = ++info->SENparms;
      }
    }
    // Every instance, flagged or not, starts with cleared work values and no perturbation.
    std::fill(h->senWork, h->senWork + MOS_SEN_WORK, 0.0);
    h->senPert = 0;
  });
  return OK;
}

int MOSsenLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  const unsigned cmode = ckt->CKTmodeWord;
  // On the first transient step, gate charges come from the previous states and no current
  // derivatives are stamped.
  const bool firstTran = info->SENmode == SEN_TRAN && (cmode & MODEINITTRAN);
  const bool history = !DEVsenSkipLoad(ckt, info);
  const double c0 = ckt->CKTintegCoeffs[0], c1 = DEVsenAg1(ckt), pf = info->SENpertfac;
  double** rhs = info->SEN_RHS;
  // Set for the whole loop so each level's load reads voltages from the states and stamps nothing;
  // cleared at the end.
  info->SENstatus |= SEN_PERTURB;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
    const double type = m->type;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MOSinstance* h = reinterpret_cast<MOSinstance*>(g);
      double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
      const double* s1all = ckt->CKTstates[1];
      Saved saved;
      // Saved for every instance and restored at the end of its pass, whether or not it was
      // perturbed.
      saved.save(h, s0);
      // Source current by current balance, the negative sum of drain and bulk currents.
      const double idS = h->id, isS = -(h->id + h->ibd + h->ibs);
      if (h->senParmNo) {
        const double* qsrc = firstTran && s1all ? s1all + h->gen.GENstate : s0;
        const double qgsU = qsrc[MOSqgs], qgdU = qsrc[MOSqgd], qgbU = qsrc[MOSqgb];
        // This unperturbed evaluation under perturbation mode gives the baseline that each
        // perturbed result is subtracted from.
        h->senPert = 1;
        int err = loadOf(m, ckt);
        if (err) return err;
        const double idU = h->id, ibdU = h->ibd, ibsU = h->ibs, gsU = h->sourceconductance,
                     gdU = h->drainconductance, qbsU = s0[MOSqbs], qbdU = s0[MOSqbd];
        const int dnode = MOSdnode(h);
        // Forward differences, e.g. a drain-current change of 1e-8 A over dx = 1e-11 gives dId =
        // 1000.
        auto derivatives = [&](double dx, double gsP, double gdP, double gateDiv, int k, double* work) {
          const double dId = (h->id - idU) / dx, dIbs = (h->ibs - ibsU) / dx, dIbd = (h->ibd - ibdU) / dx;
          const double dIb = dIbs + dIbd;
          double dIrd = 0, dIdp = dId, dIrs = 0;
          // With a separate internal drain node, part of the drain-current change comes from the
          // series conductance change, scaled by the saved drain current. The remainder enters the
          // internal node.
          if (dnode != h->dnodeprime && gdU != 0) {
            dIrd = (gdP - gdU) * idS / gdU / dx;
            dIdp = dId - dIrd;
          }
          if (h->snode != h->snodeprime && gsU != 0) dIrs = isS * (gsP - gsU) / gsU / dx;
          // Chosen by current balance, so the five stamped entries always sum to zero.
          const double dIsp = -dIbs - dId - dIbd - dIrs;
          // Gate charges are treated as proportional to the effective dimension, so each
          // derivative is the charge over that dimension. A zero divisor gives zero.
          if (gateDiv != 0) {
            work[0] = type * qgsU / gateDiv;
            work[1] = type * qgdU / gateDiv;
            work[2] = type * qgbU / gateDiv;
          } else {
            work[0] = work[1] = work[2] = 0;
          }
          work[3] = type * (s0[MOSqbs] - qbsU) / dx;
          work[4] = type * (s0[MOSqbd] - qbdU) / dx;
          // The bulk charge derivatives in work are kept on the first step, even though the stamps
          // are skipped.
          if (!firstTran) {
            rhs[h->bnode][k] -= type * dIb;
            rhs[dnode][k] -= type * dIrd;
            rhs[h->dnodeprime][k] -= type * dIdp;
            rhs[h->snode][k] -= type * dIrs;
            rhs[h->snodeprime][k] -= type * dIsp;
          }
        };
        if (h->sensL) {
          const double x0 = h->l, dx = pf * x0;
          h->l = x0 + dx;
          err = loadOf(m, ckt);
          // The length is put back before the error check, so a failed load still leaves it
          // unchanged.
          h->l = x0;
          if (err) return err;
          derivatives(dx, h->sourceconductance, h->drainconductance, MOSleff(m, h), h->senParmNo,
                      h->senWork + MOS_SEN_DQL);
        }
        if (h->sensW) {
          const double x0 = h->w;
          const double dx = widen(m, h, pf, s0[MOSvbd], s0[MOSvbs]);
          // The widened series conductances are the baseline ones scaled by x1/x0, not taken from
          // the evaluation.
          const double x1 = x0 + dx;
          err = loadOf(m, ckt);
          narrowBack(h, pf, x0);
          if (err) return err;
          // Widths with no zero test: a zero width never reaches here through the checks
          // of the temperature step.
          derivatives(dx, gsU * x1 / x0, gdU * x1 / x0, MOSweff(m, h), widthParm(h), h->senWork + MOS_SEN_DQW);
        }
      }
      // Adds, for every parameter column, the integration history of this instance's sensitivity
      // charges.
      if (history && s1all) {
        for (int p = 1; p <= info->SENparms; p++) {
          const double* s1 = s1all + senBase(h, p);
          double H[5];
          // Each charge occupies a value/derivative pair; the history is c0 times the previous
          // value plus c1 times its derivative.
          for (int i = 0; i < 5; i++) H[i] = c0 * s1[2 * i] + c1 * s1[2 * i + 1];
          const double* own = nullptr;
          if (h->sensL && p == h->senParmNo) own = h->senWork + MOS_SEN_DQL;
          else if (h->sensW && p == widthParm(h)) own = h->senWork + MOS_SEN_DQW;
          // For the instance's own parameter, the explicit charge derivative from this load is
          // taken out of the history.
          if (own)
            for (int i = 0; i < 5; i++) H[i] -= c0 * own[i];
          const double Hgs = H[0], Hgd = H[1], Hgb = H[2], Hbs = H[3], Hbd = H[4];
          // The four additions cancel, so the column's stamps from this instance sum to zero.
          rhs[h->bnode][p] += Hbd + Hbs - Hgb;
          rhs[h->gnode][p] += Hgs + Hgd + Hgb;
          rhs[h->dnodeprime][p] -= Hgd + Hbd;
          rhs[h->snodeprime][p] -= Hgs + Hbs;
        }
      }
      saved.restore(h, s0);
    }
  }
  info->SENstatus &= ~SEN_PERTURB;
  return OK;
}

int MOSsenUpdate(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  // Nothing is stored at time zero.
  if (!info || ckt->CKTcurTime == 0) return OK;
  // On the first transient step the charges seed the previous states with zero derivative.
  // Otherwise they go into the present states and are integrated.
  const bool first = (ckt->CKTmodeWord & MODEINITTRAN) != 0;
  double** S = info->SEN_Sap;
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel*, MOSinstance* h) {
    const double caps[5] = {h->senCgs, h->senCgd, h->senCgb, h->cbs, h->cbd};
    for (int p = 1; p <= info->SENparms; p++) {
      const int b = senBase(h, p);
      // Sensitivities of the four device node voltages to parameter p.
      const double yb = S[h->bnode][p], yg = S[h->gnode][p], ys = S[h->snodeprime][p], yd = S[h->dnodeprime][p];
      // Charge sensitivity is capacitance times the sensitivity of the voltage across it, e.g. Cgs
      // = 1e-15 and yg - ys = 2 give 2e-15.
      double v[5] = {(yg - ys) * h->senCgs, (yg - yd) * h->senCgd, (yg - yb) * h->senCgb, (yb - ys) * h->cbs,
                     (yb - yd) * h->cbd};
      const double* own = nullptr;
      if (h->sensL && p == h->senParmNo) own = h->senWork + MOS_SEN_DQL;
      else if (h->sensW && p == widthParm(h)) own = h->senWork + MOS_SEN_DQW;
      // The own parameter also gets the explicit charge derivative that MOSsenLoad left in
      // senWork.
      if (own)
        for (int i = 0; i < 5; i++) v[i] += own[i];
      for (int i = 0; i < 5; i++) {
        if (first) {
          ckt->CKTstates[1][b + 2 * i] = v[i];
          ckt->CKTstates[1][b + 2 * i + 1] = 0;
        } else {
          ckt->CKTstates[0][b + 2 * i] = v[i];
          // The integration fills the derivative slot next to each value; its geq, ceq and return
          // value are discarded.
          double geq = 0, ceq = 0;
          (void)NIintegrateState(ckt, &geq, &ceq, caps[i], b + 2 * i);
        }
      }
    }
  });
  return OK;
}

int MOSsenAcLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  const double omega = ckt->CKTangularFreq, pf = info->SENpertfac;
  const double *xr = ckt->CKTrhsOld, *xi = ckt->CKTirhsOld;
  // Without SEN_ACEVAL no evaluation runs, and the small-signal values already in senWork are
  // reused.
  const bool recompute = (info->SENstatus & SEN_ACEVAL) != 0;
  const unsigned cmode = ckt->CKTmodeWord;
  double** S = info->SEN_Sap;
  // The evaluations are small-signal initialisations at the operating point kept in the
  // states: conductances and capacitances, no integration.
  ckt->CKTmodeWord = (cmode & MODEUIC) | MODETRANOP | MODEINITSMSIG;
  info->SENstatus |= SEN_PERTURB;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
    const double type = m->type;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MOSinstance* h = reinterpret_cast<MOSinstance*>(g);
      double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
      Saved saved;
      saved.save(h, s0);
      const int dn = MOSdnode(h), gn = h->gnode, sn = h->snode, bn = h->bnode, dp = h->dnodeprime,
                sp = h->snodeprime;
      // Complex node voltage from the present AC solution.
      auto V = [&](int n) { return cplx(xr[n], xi[n]); };
      const double vbs0 = s0[MOSvbs], vbd0 = s0[MOSvbd], vgb0 = s0[MOSvgs] - s0[MOSvbs];
      const int mode = h->mode;
      // Voltage step base: level 1 uses tVto, every other level the nominal thermal voltage.
      const double B = m->level == 1 ? h->tVto : vtNominal;
      double* work = h->senWork;
      h->senPert = 1;
      // One evaluation at the given junction and gate-bulk voltages.
      auto evaluate = [&](double vbs, double vbd, double vgb, int j) {
        s0[MOSvbs] = vbs;
        s0[MOSvbd] = vbd;
        s0[MOSvgs] = vgb + vbs;
        s0[MOSvds] = vbs - vbd;
        h->senPert = 1;
        int err = loadOf(m, ckt);
        if (err == OK) keepSmallSignal(h, work, j);
        return err;
      };
      // Puts the caller's mode word back before returning an error.
      auto fail = [&](int err) {
        ckt->CKTmodeWord = cmode;
        return err;
      };
      // Evaluation 0 is the baseline at the saved operating point.
      if (recompute) {
        if (int err = evaluate(vbs0, vbd0, vgb0, 0)) return fail(err);
      }
      // Terminal currents of the small-signal circuit with the values of evaluation j.
      const cplx vgs = V(gn) - V(sp), vgd = V(gn) - V(dp), vgb = V(gn) - V(bn), vbs = V(bn) - V(sp),
                 vbd = V(bn) - V(dp), vds = V(dp) - V(sp);
      const cplx jw(0, omega);
      struct Currents {
        cplx g, b, dp, sp, d, s;
      };
      // Terminal currents of the small-signal model with evaluation j's values and the present AC
      // voltages; val indices 5, 8 and 9 are gds, gm and gmbs.
      auto currents = [&](int j, double gs, double gd) {
        auto val = [&](int k) { return work[6 * k + j]; };
        // In reverse mode the transconductances act on the gate-drain and bulk-drain voltages.
        const cplx ich = mode >= 0 ? val(5) * vds + val(8) * vgs + val(9) * vbs
                                   : val(5) * vds - (val(8) * vgd + val(9) * vbd);
        const cplx ibs = (val(6) + jw * val(4)) * vbs, ibd = (val(7) + jw * val(3)) * vbd;
        const cplx igs = jw * val(0) * vgs, igd = jw * val(1) * vgd, igb = jw * val(2) * vgb;
        const cplx irs = gs * (V(sn) - V(sp)), ird = gd * (V(dn) - V(dp));
        // Order: gate, bulk, internal drain, internal source, drain resistor, source resistor.
        return Currents{igs + igd + igb, ibs + ibd - igb, ich - ird - igd - ibd, -ich - irs - igs - ibs, ird, irs};
      };
      const double gs0 = h->sourceconductance, gd0 = h->drainconductance;
      // The difference between evaluation j and the baseline currents, times G·H, is subtracted
      // from the real and imaginary parts of column col.
      auto stamp = [&](int j, double G, double gsP, double gdP, int col, double H) {
        const Currents P = currents(j, gsP, gdP), U = currents(0, gs0, gd0);
        auto put = [&](int node, cplx dI) {
          const cplx x = G * H * dI;
          info->SEN_RHS[node][col] -= x.real();
          info->SEN_iRHS[node][col] -= x.imag();
        };
        put(bn, P.b - U.b);
        put(gn, P.g - U.g);
        // Outer source and drain nodes get stamps only when a series resistance separates them.
        if (sn != sp) put(sn, P.s - U.s);
        put(sp, P.sp - U.sp);
        if (dn != dp) put(dn, P.d - U.d);
        put(dp, P.dp - U.dp);
      };
      // A voltage perturbation reaches every parameter column through the chain rule, with weight
      // chain·(S[a] − S[b]); columns with zero weight are skipped.
      auto stampAll = [&](int j, double G, double chain, int a, int b) {
        for (int p = 1; p <= info->SENparms; p++) {
          const double H = chain * (S[a][p] - S[b][p]);
          if (H != 0) stamp(j, G, gs0, gd0, p, H);
        }
      };
      // Bulk-source voltage.
      double dx = pf * B;
      if (recompute)
        if (int err = evaluate(vbs0 + dx, vbd0, vgb0, 1)) return fail(err);
      if (info->SENparms > 0) stampAll(1, 1 / dx, type, bn, sp);
      // Bulk-drain voltage.
      dx = pf * B + 1e-8;
      if (recompute)
        if (int err = evaluate(vbs0, vbd0 + dx, vgb0, 2)) return fail(err);
      // The added 1e-8 keeps the step nonzero, e.g. pf = 1e-6 and B = 0.0259 give about 3.59e-8.
      if (info->SENparms > 0) stampAll(2, 1 / dx, type, bn, dp);
      // Gate-bulk voltage: the bulk node lowered by dx moves the gate-bulk voltage by type dx.
      dx = vgb0 * pf + 1e-8;
      // With vgb0 = 0, the step is exactly 1e-8.
      if (recompute)
        if (int err = evaluate(vbs0, vbd0, vgb0 + type * dx, 3)) return fail(err);
      if (info->SENparms > 0) stampAll(3, type / dx, type, gn, bn);
      if (h->sensL) {
        const double x0 = h->l;
        dx = pf * x0;
        if (recompute) {
          h->l = x0 + dx;
          int err = evaluate(vbs0, vbd0, vgb0, 4);
          h->l = x0;
          if (err) return fail(err);
        }
        // Length changes only its own column, with the baseline series conductances.
        if (info->SENparms > 0) stamp(4, 1 / dx, gs0, gd0, h->senParmNo, 1);
      }
      if (h->sensW) {
        // The junction capacitances and coefficients come back with the final restore.
        const double x0 = h->w;
        dx = widen(m, h, pf, vbd0, vbs0);
        const double x1 = x0 + dx;
        // widen runs even without a recompute because the stamp needs dx and the scaled
        // conductances.
        int err = recompute ? evaluate(vbs0, vbd0, vgb0, 5) : OK;
        narrowBack(h, pf, x0);
        if (err) return fail(err);
        if (info->SENparms > 0) stamp(5, 1 / dx, gs0 * x1 / x0, gd0 * x1 / x0, widthParm(h), 1);
      }
      saved.restore(h, s0);
    }
  }
  ckt->CKTmodeWord = cmode;
  info->SENstatus &= ~SEN_PERTURB;
  return OK;
}
