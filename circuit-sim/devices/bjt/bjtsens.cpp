// Bipolar transistor sensitivity with respect to the instance area. The derivatives of the
// terminal currents and charges come from evaluating the instance alone, through the
// ordinary load, at the nominal and at a perturbed area; the load stamps nothing while the
// record's perturbation bit is set.
#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>

#include "bjtdefs.h"
#include "devsens.h"
#include "niter.h"

namespace {

// Indices into h->sens past the five-by-ten column block (entries 0–49). Entry 50 holds the
// substrate capacitance at the perturbed substrate voltage, and entries 51–54 hold dQ/dA for qbe,
// qbc, qsub and qbx.
enum : int { SEN_DQBE = 51, SEN_DQBC, SEN_DQSUB, SEN_DQBX, SEN_CSUBV = 50 };
// Small-signal quantities kept per column, with the state slot each is read from.
enum : int { Q_GPI, Q_GMU, Q_GM, Q_GO, Q_GX, Q_CBE, Q_CBC, Q_CBX, Q_GEQCB, Q_CSUB, Q_COUNT };
// Maps each Q_* quantity to its state slot; quantity k of column c lives at sens[5*k + c].
constexpr int quantitySlot[Q_COUNT] = {BJTgpi, BJTgmu, BJTgm, BJTgo, BJTgx, BJTcqbe, BJTcqbc, BJTcqbx, BJTcexbc, BJTcqsub};
// Columns: nominal, area, vbx, vbe and vbc perturbed.
enum : int { COL_NOM, COL_AREA, COL_VBX, COL_VBE, COL_VBC };
// Scales the vbe and vbc perturbation step in BJTsenAcLoad.
constexpr double vt300 = 0.025864917007157463;  // thermal voltage at 300.15 K

using cplx = std::complex<double>;

// Each parameter k, counting from 1, owns eight state slots after the device's own states: one
// pair (sl+2j, sl+2j+1) per charge. For example, k=1 starts at GENstate+BJTnumStates and k=2
// starts eight slots further on.
inline int senSlot(const BJTinstance* h, int k) { return h->gen.GENstate + BJTnumStates + 8 * (k - 1); }

// Rescales every value that follows the emitter area by r = new area / old area, the base
// and collector areas included where they were not given (they follow the area then).
void scaleArea(const BJTmodel* m, BJTinstance* h, double r) {
  // The two flags choose which of the base and collector areas each junction and the substrate
  // saturation current follow.
  const bool split = m->ibeGiven && m->ibcGiven, vertical = m->subs != -1;
  h->area *= r;
  for (double* x : {&h->t_is, &h->t_ibe, &h->t_ise, &h->t_cje, &h->t_itf, &h->t_irb, &h->t_gc, &h->t_ge}) *x *= r;
  // Quantities that are inverse currents or resistances shrink as the area grows.
  for (double* x : {&h->t_invikf, &h->t_invikr, &h->t_rb, &h->t_rbm}) *x /= r;
  const double rb = h->areabGiven ? 1.0 : r, rc = h->areacGiven ? 1.0 : r;
  if (!h->areabGiven) h->areab *= r;
  if (!h->areacGiven) h->areac *= r;
  // In the vertical case the base-collector values follow the base area and the substrate values
  // follow the collector area; otherwise the roles are swapped.
  const double rBc = vertical ? rb : rc, rSub = vertical ? rc : rb;
  // Example: not split, vertical, areab not given and r=1.01 give t_ibc scaled by 1.01·1.01.
  h->t_ibc *= (split ? 1.0 : r) * rBc;
  h->t_isc *= rBc;
  h->t_cjc *= rBc;
  h->t_cjs *= rSub;
  if (m->issGiven) h->t_iss *= split ? rSub : r;
}

// Cutting the model list makes BJTload visit only this model, and senpert restricts it to the
// flagged instance. Both are restored before returning, even when the load fails.
int evaluate(BJTmodel* m, BJTinstance* h, CKTcircuit* ckt) {
  GENmodel* next = m->gen.GENnextModel;
  m->gen.GENnextModel = nullptr;  // this model's flagged instance only
  h->senpert = true;
  int err = BJTload(&m->gen, ckt);
  h->senpert = false;
  m->gen.GENnextModel = next;
  return err;
}

}  // namespace

// Gives each instance that asked for area sensitivity the next parameter number (1, 2, …) in
// model/instance order; the others keep 0.
int BJTsenSetup(SENstruct* info, GENmodel* models) {
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel*, BJTinstance* h) {
    if (h->sens_area) h->sens_area = ++info->SENparms;
    h->senpert = false;
    std::fill(std::begin(h->sens), std::end(h->sens), 0.0);
  });
  return OK;
}

// For each area-parameter instance, computes finite-difference derivatives of currents and charges
// with respect to area and stamps the current terms into its SEN_RHS column. When the history is
// not skipped, it then adds the integrated charge-sensitivity terms for every parameter.
int BJTsenLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  const unsigned mode = ckt->CKTmodeWord;
  // At the first transient point the area current terms are computed but not stamped.
  const bool firstTran = info->SENmode == SEN_TRAN && (mode & MODEINITTRAN);
  const bool history = !DEVsenSkipLoad(ckt, info);
  const double ag0 = ckt->CKTintegCoeffs[0], ag1 = DEVsenAg1(ckt);
  // Set for the whole loop and cleared at the end, so the loads inside evaluate stamp nothing.
  info->SENstatus |= SEN_PERTURB;
  int result = OK;
  for (GENmodel* gm = models; gm && result == OK; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    const double type = m->type;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] ? ckt->CKTstates[1] + g->GENstate : nullptr;
      // evaluate overwrites the state vector and these capacitance fields, so they are saved and
      // put back after each instance.
      double saved0[BJTnumStates], saved1[BJTnumStates];
      std::copy(s0, s0 + BJTnumStates, saved0);
      if (s1) std::copy(s1, s1 + BJTnumStates, saved1);
      const double cpi = h->cpi, cmu = h->cmu, csub = h->csub, cbx = h->cbx, capbcx = h->capbcx;
      const int p = h->sens_area, C = BJTcolnode(h), B = h->basenode, E = h->emitnode;
      const int CP = h->colprimenode, BP = h->baseprimenode, EP = h->emitprimenode, S = h->substnode;
      if (p) {
        // Values from the solved operating point, used for the series-resistance terms.
        const double cc0 = s0[BJTcc], cb0 = s0[BJTcb];
        if ((result = evaluate(m, h, ckt))) break;
        const double cc1 = s0[BJTcc], cb1 = s0[BJTcb], gx1 = s0[BJTgx];
        const double q1[4] = {s0[BJTqbe], s0[BJTqbc], s0[BJTqsub], s0[BJTqbx]};
        // Example: area 2 and pertfac 1e-6 give dA=2e-6 and r=1.000001.
        const double dA = info->SENpertfac * h->area;
        const double r = (h->area + dA) / h->area;
        // A full copy, so the scaling can be undone at once after the perturbed load.
        BJTinstance nominal = *h;
        scaleArea(m, h, r);
        result = evaluate(m, h, ckt);
        const double cc2 = s0[BJTcc], cb2 = s0[BJTcb], gx2 = s0[BJTgx];
        const double q2[4] = {s0[BJTqbe], s0[BJTqbc], s0[BJTqsub], s0[BJTqbx]};
        double sens[4];
        for (int k = 0; k < 4; k++) sens[k] = (q2[k] - q1[k]) / dA;
        *h = nominal;
        if (result) break;
        // Kept for BJTsenUpdate and for the history terms below.
        std::copy(sens, sens + 4, h->sens + SEN_DQBE);
        const double dcc = type * (cc2 - cc1) / dA, dcb = type * (cb2 - cb1) / dA;
        // The series resistances scale with the area too: their currents change by I/A.
        const double sc = C != CP ? info->SENpertfac * type * cc0 / dA : 0.0;
        const double u = dcc - sc;
        // The emitter resistance carries cb0+cc0, which leaves the emitter-prime node, hence the
        // minus sign.
        const double ve = E != EP ? -info->SENpertfac * type * (cb0 + cc0) / dA : 0.0;
        // The base resistance depends on bias, so its current change is the relative change of gx,
        // taken from both loads, times cb0.
        const double w = B != BP && gx1 != 0 ? (gx2 - gx1) * type * cb0 / (dA * gx1) : 0.0;
        const double x = dcb - w;
        if (!firstTran) {
          const double mm = h->m;
          double** R = info->SEN_RHS;
          // The six stamps sum to zero (w+x+sc+u+ve equals dcc+dcb+ve), so the column keeps
          // current balance.
          R[B][p] -= w * mm;
          R[BP][p] -= x * mm;
          R[C][p] -= sc * mm;
          R[CP][p] -= u * mm;
          R[E][p] -= ve * mm;
          R[EP][p] += (dcc + dcb + ve) * mm;
        }
      }
      if (history && ckt->CKTstates[1]) {
        const double* t1 = ckt->CKTstates[1];
        for (int k = 1; k <= info->SENparms; k++) {
          const int sl = senSlot(h, k);
          double t[4];
          // Integrates each stored charge sensitivity from the previous time point using the two
          // integration coefficients.
          for (int j = 0; j < 4; j++) t[j] = ag0 * t1[sl + 2 * j] + ag1 * t1[sl + 2 * j + 1];
          // For the area parameter, the direct dQ/dA part is taken out again.
          if (k == p)
            for (int j = 0; j < 4; j++) t[j] -= ag0 * h->sens[SEN_DQBE + j];
          const double mm = h->m * type;
          double** R = info->SEN_RHS;
          // Charges are placed across their junctions: qbe between BP and EP, qbc between BP and
          // CP, qsub between S and CP, and qbx between B and CP. Each column again sums to zero.
          R[B][k] += mm * t[3];
          R[BP][k] += mm * (t[0] + t[1]);
          R[CP][k] -= mm * (t[1] + t[2] + t[3]);
          R[EP][k] -= mm * t[0];
          R[S][k] += mm * t[2];
        }
      }
      std::copy(saved0, saved0 + BJTnumStates, s0);
      if (s1) std::copy(saved1, saved1 + BJTnumStates, s1);
      h->cpi = cpi, h->cmu = cmu, h->csub = csub, h->cbx = cbx, h->capbcx = capbcx;
    }
  }
  info->SENstatus &= ~SEN_PERTURB;
  return result;
}

// After each time point past zero, forms each charge sensitivity as capacitance times the
// sensitivity of its junction voltage, plus dQ/dA for the area parameter, and integrates it into
// its state pair.
int BJTsenUpdate(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info || ckt->CKTcurTime == 0) return OK;
  const bool first = (ckt->CKTmodeWord & MODEINITTRAN) != 0;
  double** Sn = info->SEN_Sap;
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    const double type = m->type;
    const int C = h->colprimenode, B = h->basenode, BP = h->baseprimenode, EP = h->emitprimenode;
    const int S = h->substnode;
    const double caps[4] = {h->cpi, h->cmu, h->csub, h->cbx};
    for (int k = 1; k <= info->SENparms; k++) {
      double x[4] = {type * (Sn[BP][k] - Sn[EP][k]) * h->cpi, type * (Sn[BP][k] - Sn[C][k]) * h->cmu,
                     type * (Sn[S][k] - Sn[C][k]) * h->csub, type * (Sn[B][k] - Sn[C][k]) * h->cbx};
      if (k == h->sens_area)
        for (int j = 0; j < 4; j++) x[j] += h->sens[SEN_DQBE + j];
      const int sl = senSlot(h, k);
      for (int j = 0; j < 4; j++) {
        ckt->CKTstates[0][sl + 2 * j] = x[j];
        double geq = 0, ceq = 0;
        (void)NIintegrateState(ckt, &geq, &ceq, caps[j], sl + 2 * j);
        // At the first transient point the previous state is seeded with the same value and a zero
        // second entry, so the history starts from rest.
        if (first) {
          ckt->CKTstates[1][sl + 2 * j] = x[j];
          ckt->CKTstates[1][sl + 2 * j + 1] = 0;
        }
      }
    }
  });
  return OK;
}

namespace {

// Terminal currents (leaving each node into the device) of the small-signal model held in
// one column, at the present AC solution.
struct AcNodes {
  // The entries pair up with the currents i[n] and sum to zero, so every stamp built from them
  // balances.
  int node[8];  // b, bp, c, cp, e, ep, s, and the node the substrate junction joins
  cplx i[8];
};

// gc and ge are passed in separately because the area column needs the perturbed resistances,
// which are no longer on the instance once it has been restored.
AcNodes acCurrents(const BJTmodel* m, const BJTinstance* h, const CKTcircuit* ckt, const double* q, double gc,
                   double ge) {
  const double *xr = ckt->CKTrhsOld, *xi = ckt->CKTirhsOld;
  auto V = [&](int n) { return cplx(xr[n], xi[n]); };
  const int B = h->basenode, BP = h->baseprimenode, C = BJTcolnode(h), CP = h->colprimenode;
  const int E = h->emitnode, EP = h->emitprimenode, S = h->substnode, SC = h->substconnode;
  const double w = ckt->CKTangularFreq, td = m->excessphasefactor;
  const cplx jw(0, w);
  const cplx vbe = V(BP) - V(EP), vbc = V(BP) - V(CP), vbx = V(B) - V(CP), vbb = V(B) - V(BP);
  const cplx vce = V(CP) - V(EP), vcs = V(SC) - V(S);
  // With excess phase, gm becomes (gm+go)·e^(−jωtd) − go; with td=0 it stays real.
  const cplx gm = td == 0 ? cplx(q[Q_GM]) : (q[Q_GM] + q[Q_GO]) * std::exp(cplx(0, -w * td)) - q[Q_GO];
  const cplx igx = q[Q_GX] * vbb, irc = gc * (V(C) - V(CP)), ire = ge * (V(E) - V(EP));
  const cplx ibe = (q[Q_GPI] + jw * q[Q_CBE]) * vbe + jw * q[Q_GEQCB] * vbc;
  const cplx ibc = (q[Q_GMU] + jw * q[Q_CBC]) * vbc, ibx = jw * q[Q_CBX] * vbx;
  const cplx ice = gm * vbe + q[Q_GO] * vce, isub = jw * q[Q_CSUB] * vcs;
  AcNodes r{{B, BP, C, CP, E, EP, S, SC},
            {igx + ibx, ibe + ibc - igx, irc, ice - ibc - ibx - irc, ire, -ibe - ice - ire, -isub, isub}};
  return r;
}

}  // namespace

// Finite-difference derivatives of the small-signal node currents, taken with respect to area and
// to four junction voltages, are stamped into the complex sensitivity right-hand side. Columns are
// reloaded only when SEN_ACEVAL is set; otherwise the stored columns are reused.
int BJTsenAcLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  const unsigned mode = ckt->CKTmodeWord;
  const bool refresh = (info->SENstatus & SEN_ACEVAL) != 0;
  info->SENstatus |= SEN_PERTURB;
  // The evaluations are small-signal initialisations: conductances and capacitances only.
  ckt->CKTmodeWord = (mode & MODEUIC) | MODEDCOP | MODEINITSMSIG;
  int result = OK;
  double** Sn = info->SEN_Sap;
  for (GENmodel* gm = models; gm && result == OK; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    const double type = m->type;
    for (GENinstance* g = gm->GENinstances; g && result == OK; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double saved[BJTnumStates];
      std::copy(s0, s0 + BJTnumStates, saved);
      const double cpi = h->cpi, cmu = h->cmu, csub = h->csub, cbx = h->cbx, capbcx = h->capbcx;
      const double vbe0 = saved[BJTvbe], vbc0 = saved[BJTvbc], vbx0 = h->senVbx, vsc0 = saved[BJTvsub];
      const int p = h->sens_area, B = h->basenode, BP = h->baseprimenode, CP = h->colprimenode;
      const int EP = h->emitprimenode, S = h->substnode;
      double* col = h->sens;
      // Evaluates at the kept operating point (plus the pass's shifts) into column c.
      auto load = [&](int c, double dvbe, double dvbc) {
        std::copy(saved, saved + BJTnumStates, s0);
        s0[BJTvbe] = vbe0 + dvbe, s0[BJTvbc] = vbc0 + dvbc;
        int err = evaluate(m, h, ckt);
        if (c >= 0)
          for (int k = 0; k < Q_COUNT; k++) col[5 * k + c] = s0[quantitySlot[k]];
        return err;
      };
      auto currents = [&](int c, double gc, double ge) {
        double q[Q_COUNT];
        for (int k = 0; k < Q_COUNT; k++) q[k] = col[5 * k + c];
        return acCurrents(m, h, ckt, q, gc, ge);
      };
      const double mm = h->m;
      // Subtracts the scaled difference between perturbed and nominal currents at every node.
      auto stamp = [&](const AcNodes& i0, const AcNodes& i1, int param, double factor, double weight) {
        for (int n = 0; n < 8; n++) {
          const cplx d = (i1.i[n] - i0.i[n]) * factor * weight * mm;
          info->SEN_RHS[i0.node[n]][param] -= d.real();
          info->SEN_iRHS[i0.node[n]][param] -= d.imag();
        }
      };
      // Chain rule: the derivative with respect to a voltage is weighted by that voltage's
      // sensitivity to each parameter; zero weights are skipped.
      auto voltagePass = [&](const AcNodes& i0, const AcNodes& i1, double factor, int plus, int minus) {
        for (int k = 1; k <= info->SENparms; k++) {
          const double weight = type * (Sn[plus][k] - Sn[minus][k]);
          if (weight != 0) stamp(i0, i1, k, factor, weight);
        }
      };
      if (refresh && (result = load(COL_NOM, 0, 0))) break;
      const AcNodes i0 = currents(COL_NOM, h->t_gc, h->t_ge);
      if (p) {
        const double dA = info->SENpertfac * h->area;
        BJTinstance nominal = *h;
        scaleArea(m, h, (h->area + dA) / h->area);
        if (refresh) result = load(COL_AREA, 0, 0);
        const double gcA = h->t_gc, geA = h->t_ge;
        // The area column was written after the copy was taken, so all 55 entries are carried back
        // before the instance is restored.
        std::copy(h->sens, h->sens + 55, nominal.sens);
        *h = nominal;
        if (result) break;
        stamp(i0, currents(COL_AREA, gcA, geA), p, 1 / dA, 1);
      }
      if (info->SENparms) {
        // The vbx pass is skipped when the nominal Cbx is zero. The step is applied through senVbx
        // rather than the state vector, and the 1e-8 term keeps the step nonzero when vbx0=0.
        if (col[5 * Q_CBX + COL_NOM] != 0) {
          const double d = vbx0 * info->SENpertfac + 1e-8;
          h->senVbx = vbx0 + d;
          if (refresh) result = load(COL_VBX, 0, 0);
          h->senVbx = vbx0;
          if (result) break;
          voltagePass(i0, currents(COL_VBX, h->t_gc, h->t_ge), 1 / d, B, CP);
        }
        // Example: ne=1 and pertfac=1e-6 give a step of about 2.59e-8 V.
        const double d = m->ne * vt300 * info->SENpertfac;
        if (refresh && (result = load(COL_VBE, d, 0))) break;
        voltagePass(i0, currents(COL_VBE, h->t_gc, h->t_ge), 1 / d, BP, EP);
        if (refresh && (result = load(COL_VBC, 0, d))) break;
        voltagePass(i0, currents(COL_VBC, h->t_gc, h->t_ge), 1 / d, BP, CP);
        // Substrate junction voltage (in the junction's own polarity): only its current changes.
        const int SC = h->substconnode;
        const double ts = type * m->subs;
        const double ds = vsc0 * info->SENpertfac + 1e-8;
        if (refresh) {
          std::copy(saved, saved + BJTnumStates, s0);
          s0[BJTvsub] = vsc0 + ds;
          if ((result = evaluate(m, h, ckt))) break;
          // Only the substrate capacitance is needed from this load, and it is kept in entry 50.
          col[SEN_CSUBV] = s0[BJTcqsub];
        }
        const double w = ckt->CKTangularFreq;
        const cplx vcs(ckt->CKTrhsOld[SC] - ckt->CKTrhsOld[S], ckt->CKTirhsOld[SC] - ckt->CKTirhsOld[S]);
        const cplx dIsub = cplx(0, w) * (col[SEN_CSUBV] - col[5 * Q_CSUB + COL_NOM]) * vcs;
        for (int k = 1; k <= info->SENparms; k++) {
          const double weight = ts * (Sn[S][k] - Sn[SC][k]);
          if (weight == 0) continue;
          const cplx dd = dIsub * weight * mm / ds;
          // The substrate current flows from SC to S, so the two nodes get opposite stamps.
          info->SEN_RHS[SC][k] -= dd.real();
          info->SEN_iRHS[SC][k] -= dd.imag();
          info->SEN_RHS[S][k] += dd.real();
          info->SEN_iRHS[S][k] += dd.imag();
        }
      }
      std::copy(saved, saved + BJTnumStates, s0);
      h->cpi = cpi, h->cmu = cmu, h->csub = csub, h->cbx = cbx, h->capbcx = capbcx;
    }
  }
  ckt->CKTmodeWord = mode;
  info->SENstatus &= ~SEN_PERTURB;
  return result;
}

// Writes a diagnostic listing of each instance's nodes, area and assigned parameter number.
void BJTsenPrint(GENmodel* models, CKTcircuit* ckt) {
  ENGprintf(stdout, "BJTS-----------------\n");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Collector, Base , Emitter nodes: %s, %s ,%s\n", CKTnodeName(ckt, BJTcolnode(h)),
                CKTnodeName(ckt, h->basenode), CKTnodeName(ckt, h->emitnode));
      ENGprintf(stdout, "      Area: %g ", h->area);
      ENGprintf(stdout, h->areaGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "    BJTsenParmNo:%d\n", h->sens_area);
    }
  }
}
