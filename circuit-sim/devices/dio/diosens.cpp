// Diode sensitivity with respect to the instance area. The derivatives of the junction
// current and charge come from evaluating the instance alone at a perturbed area (and, in
// AC, at a perturbed junction voltage) through the ordinary load, which stamps nothing
// while the record's perturbation bit is set.
#include <complex>

#include "devsens.h"
#include "diodefs.h"
#include "niter.h"

namespace {

constexpr double KoverQ = 8.617330337217213e-05;
constexpr int SAVED = DIO_NUMSTATES;  // the instance's present slots are restored after the evaluations

// Each parameter k, counted from 1, gets two consecutive slots after the device's own states: slot
// s for the charge sensitivity and s+1 beside it. k = 2 gives GENstate + DIO_NUMSTATES + 2.
inline int senSlot(const DIOinstance* h, int k) { return h->gen.GENstate + DIO_NUMSTATES + 2 * (k - 1); }

// Evaluates the instance alone with the present load routine.
int evaluate(DIOmodel* m, DIOinstance* h, CKTcircuit* ckt) {
  // In perturbation mode DIOload evaluates only instances with senPert set, so only h; its results
  // land in h's present states.
  h->senPert = 1;
  int err = DIOload(&m->gen, ckt);
  h->senPert = 0;
  return err;
}

// Evaluates at area A + dA with every area-scaled value rescaled, then restores the instance.
int evaluateAtArea(DIOmodel* m, DIOinstance* h, CKTcircuit* ckt, double dA) {
  // Ratio r rescales the area-proportional ikf, ikr and cj0, and DIOtempUpdate rebuilds the
  // saturation currents, capacitances and series conductance from the new area. Area 2 with
  // pertfac 1e-6 gives dA = 2e-6 and r = 1.000001.
  DIOinstance saved = *h;
  double r = (h->area + dA) / h->area;
  h->area += dA;
  h->ikf *= r;
  h->ikr *= r;
  h->cj0 *= r;
  DIOtempUpdate(m, h, h->temp, ckt);
  int err = evaluate(m, h, ckt);
  double capd = h->capd;
  *h = saved;
  // The instance is restored except for capd, which keeps the perturbed evaluation's capacitance;
  // the state slots also keep the perturbed results for the caller.
  h->capd = capd;
  return err;
}

}  // namespace

int DIOsenSetup(SENstruct* info, GENmodel* models) {
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel*, DIOinstance* h) {
    // Instances with a nonzero senParmNo receive consecutive parameter numbers starting at 1.
    if (h->senParmNo) h->senParmNo = ++info->SENparms;
    h->senPert = 0;
    for (double& v : h->sen) v = 0;
  });
  return OK;
}

int DIOsenLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  unsigned mode = ckt->CKTmodeWord;
  bool firstTran = info->SENmode == SEN_TRAN && (mode & MODEINITTRAN);
  // History terms apply outside DC sensitivity, outside the transient operating point and after
  // the first transient step.
  bool history = info->SENmode != SEN_DC && !(mode & MODETRANOP) && !firstTran;
  double ag0 = ckt->CKTintegCoeffs[0], ag1 = DEVsenAg1(ckt);
  // The perturbation bit makes DIOload skip stamping; it is cleared after all instances.
  info->SENstatus |= SEN_PERTURB;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    DIOmodel* m = reinterpret_cast<DIOmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(g);
      double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
      const double* s1 = ckt->CKTstates[1];
      double saved[SAVED], capd = h->capd;
      // The present states and capd are saved and restored after the evaluations, so the real
      // solution is left as it was.
      std::copy(s0, s0 + SAVED, saved);
      int p = h->senParmNo, pos = DIOpos(h), pp = h->posPrime, neg = h->negNode;
      double dqdA = 0;
      if (p) {
        // cd0 is the stored operating-point current, read before the evaluations overwrite the
        // slot.
        double cd0 = s0[DIO_ID];
        double dA = info->SENpertfac * h->area;
        int err = evaluate(m, h, ckt);
        if (err) return err;
        double cd1 = s0[DIO_ID], q1 = s0[DIO_QD];
        err = evaluateAtArea(m, h, ckt, dA);
        if (err) return err;
        double cd2 = s0[DIO_ID], q2 = s0[DIO_QD];
        // Finite differences over dA give dQ/dA and dI/dA.
        dqdA = (q2 - q1) / dA;
        h->sen[DIO_SEN_DQDA] = dqdA;
        if (!firstTran) {
          // The series conductance scales with the area: its current changes by I/A.
          double vr = pp == pos ? 0.0 : cd0 / h->area;
          double di = (cd2 - cd1) / dA;
          // The series term's derivative leaves pos and enters posPrime; the junction current's
          // derivative leaves posPrime and enters neg.
          info->SEN_RHS[pos][p] -= vr;
          info->SEN_RHS[pp][p] += vr - di;
          info->SEN_RHS[neg][p] += di;
        }
      }
      if (history && s1)
        for (int k = 1; k <= info->SENparms; k++) {
          int s = senSlot(h, k);
          // Slots s and s+1 of the previous step, combined with the integration coefficients, give
          // each parameter's history current. The area parameter's own direct dqdA term is
          // removed, and the result is stamped across the junction.
          double x = ag1 * s1[s + 1] + ag0 * s1[s];
          if (k == p) x -= ag0 * dqdA;
          info->SEN_RHS[pp][k] += x;
          info->SEN_RHS[neg][k] -= x;
        }
      std::copy(saved, saved + SAVED, s0);
      h->capd = capd;
    }
  }
  info->SENstatus &= ~SEN_PERTURB;
  return OK;
}

int DIOsenUpdate(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  // Nothing is stored at time zero.
  if (!info || ckt->CKTcurTime == 0) return OK;
  bool first = (ckt->CKTmodeWord & MODEINITTRAN) != 0;
  double** S = info->SEN_Sap;
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel*, DIOinstance* h) {
    for (int k = 1; k <= info->SENparms; k++) {
      int s = senSlot(h, k);
      // Charge sensitivity is the junction-voltage sensitivity times capd, plus the direct dQ/dA
      // for this instance's own parameter.
      double sxp = (S[h->posPrime][k] - S[h->negNode][k]) * h->capd;
      if (k == h->senParmNo) sxp += h->sen[DIO_SEN_DQDA];
      ckt->CKTstates[0][s] = sxp;
      double geq = 0, ceq = 0;
      (void)NIintegrateState(ckt, &geq, &ceq, h->capd, s);
      // On the first step the previous slot gets the same value and a zero neighbour, so the
      // history starts from rest.
      if (first) {
        ckt->CKTstates[1][s] = sxp;
        ckt->CKTstates[1][s + 1] = 0;
      }
    }
  });
  return OK;
}

int DIOsenAcLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  using cplx = std::complex<double>;
  double w = ckt->CKTangularFreq;
  const double *xr = ckt->CKTrhsOld, *xi = ckt->CKTirhsOld;
  unsigned mode = ckt->CKTmodeWord;
  info->SENstatus |= SEN_PERTURB;
  // The evaluations are small-signal initialisations: conductance and capacitance only.
  ckt->CKTmodeWord = (mode & MODEUIC) | MODEDCOP | MODEINITSMSIG;
  int result = OK;
  for (GENmodel* gm = models; gm && result == OK; gm = gm->GENnextModel) {
    DIOmodel* m = reinterpret_cast<DIOmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(g);
      double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
      double saved[SAVED], capd = h->capd;
      std::copy(s0, s0 + SAVED, saved);
      int p = h->senParmNo, pos = DIOpos(h), pp = h->posPrime, neg = h->negNode;
      double vd0 = s0[DIO_VD];  // the operating point's junction voltage
      double dA = info->SENpertfac * h->area;
      // The voltage step is pertfac times n·vt: pertfac 1e-6, n = 1 and 300 K give about 2.6e-8 V.
      double dV = info->SENpertfac * m->n * KoverQ * h->temp;
      double* kept = h->sen;
      // Evaluations run only with SEN_ACEVAL set. Otherwise the conductance and capacitance pairs
      // kept in h->sen from an earlier call are reused, so a flagged call must come first.
      if (info->SENstatus & SEN_ACEVAL) {
        // An error breaks out of the instance loop, and the non-OK result stops the model loop.
        if ((result = evaluate(m, h, ckt))) break;
        kept[DIO_SEN_G0] = s0[DIO_GD], kept[DIO_SEN_C0] = s0[DIO_CQD];
        if (p) {
          // In small-signal initialisation each evaluation reads DIO_VD, so the operating voltage
          // is set before the area evaluation and vd0+dV before the voltage evaluation.
          s0[DIO_VD] = vd0;
          if ((result = evaluateAtArea(m, h, ckt, dA))) break;
          kept[DIO_SEN_GA] = s0[DIO_GD], kept[DIO_SEN_CA] = s0[DIO_CQD];
        }
        s0[DIO_VD] = vd0 + dV;
        if ((result = evaluate(m, h, ckt))) break;
        kept[DIO_SEN_GV] = s0[DIO_GD], kept[DIO_SEN_CV] = s0[DIO_CQD];
      }
      cplx vj(xr[pp] - xr[neg], xi[pp] - xi[neg]), vrs(xr[pos] - xr[pp], xi[pos] - xi[pp]);
      // Junction current phasor as (g + jωC)·vj.
      auto junction = [&](double gd, double cd) { return cplx(gd, w * cd) * vj; };
      cplx i0 = junction(kept[DIO_SEN_G0], kept[DIO_SEN_C0]);
      auto stamp = [&](int col, cplx di, cplx dirs) {
        if (pp != pos) {
          info->SEN_RHS[pos][col] -= dirs.real();
          info->SEN_iRHS[pos][col] -= dirs.imag();
        }
        info->SEN_RHS[pp][col] -= (di - dirs).real();
        info->SEN_iRHS[pp][col] -= (di - dirs).imag();
        info->SEN_RHS[neg][col] += di.real();
        info->SEN_iRHS[neg][col] += di.imag();
      };
      if (p) {
        // The series conductance is proportional to area, so its current's derivative is gs/A·vrs;
        // it is zero without an internal node.
        cplx di = (junction(kept[DIO_SEN_GA], kept[DIO_SEN_CA]) - i0) / dA;
        cplx dirs = h->tConductance / h->area * vrs;
        stamp(p, di, pp == pos ? cplx() : dirs);
      }
      // dI/dV is weighted by each parameter's junction-voltage sensitivity, the difference of the
      // Sap entries; zero weights are skipped.
      cplx div = (junction(kept[DIO_SEN_GV], kept[DIO_SEN_CV]) - i0) / dV;
      for (int k = 1; k <= info->SENparms; k++) {
        double weight = info->SEN_Sap[pp][k] - info->SEN_Sap[neg][k];
        if (weight != 0) stamp(k, weight * div, cplx());
      }
      std::copy(saved, saved + SAVED, s0);
      h->capd = capd;
    }
  }
  // The mode word is restored whatever the result.
  ckt->CKTmodeWord = mode;
  if (result == OK) info->SENstatus &= ~SEN_PERTURB;
  return result;
}
