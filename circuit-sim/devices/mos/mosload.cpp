// The Newton load shared by the five MOSFET levels: voltage selection by circuit mode,
// bypass, limiting, bulk junctions, the level's channel current, junction and Meyer
// charges with their integration, and the stamps. The level is a template argument, so
// each level's load is one straight loop with its differences resolved at compile time.
#include <algorithm>
#include <cmath>

#include "devsens.h"
#include "mosdefs.h"
#include "niter.h"

namespace {

// Selects levels 3 and 9, which use a cubic reverse-bias tail in the junction model instead of a
// flat saturation current.
constexpr bool isL39(int L) { return L == 3 || L == 9; }

// Bulk junction current and conductance of one diode with a parallel gmin.
template <int L>
inline void junction(double v, double isat, double vt, double gmin, double* g, double* i) {
  // Deep reverse bias, below three thermal voltages. Levels 3 and 9 approach -isat through a cubic
  // term that shrinks as v grows more negative. The other levels clamp the current to -isat,
  // leaving only gmin as conductance.
  if (v <= -3 * vt) {
    if constexpr (isL39(L)) {
      double arg = 3 * vt / (v * mosc::e);
      arg = arg * arg * arg;
      *i = -isat * (1 + arg) + gmin * v;
      *g = isat * 3 * arg / v + gmin;
    } else {
      *g = gmin;
      *i = gmin * v - isat;
    }
  } else {
    // The exponent is capped at 709 so that std::exp stays finite in double precision. Above that
    // cap, current and conductance stop growing.
    double ev = std::exp(std::min(709.0, v / vt));
    *g = isat * ev / vt + gmin;
    *i = isat * (ev - 1) + gmin * v;
  }
}

// Depletion charge and capacitance of one junction, continued by a quadratic above the
// forward-bias threshold.
inline void depletion(const MOSmodel* m, const MOSinstance* h, double v, double c0, double csw0, double cap0,
                      double slope, double charge0, double* q, double* cap) {
  // A junction with both zero-bias capacitances at zero carries no charge, whatever its voltage.
  if (c0 == 0 && csw0 == 0) {
    *q = 0;
    *cap = 0;
  } else if (v < h->tDepCap) {
    // Below tDepCap the capacitance is c0·a^(-mj) with a = 1 - v/tPb. Grading 0.5 uses 1/sqrt, and
    // the sidewall reuses s when both gradings match. Example: v = 0 gives a = 1 and s = 1, so q =
    // 0 and cap = c0 + csw0.
    double a = 1 - v / h->tPb;
    double sa = std::log(a);
    double s = m->mj == 0.5 ? 1 / std::sqrt(a) : std::exp(-m->mj * sa);
    double ssw = m->mjsw == m->mj ? s : m->mjsw == 0.5 ? 1 / std::sqrt(a) : std::exp(-m->mjsw * sa);
    *q = h->tPb * (c0 * (1 - a * s) / (1 - m->mj) + csw0 * (1 - a * ssw) / (1 - m->mjsw));
    *cap = c0 * s + csw0 * ssw;
  } else {
    *q = charge0 + v * (cap0 + v * slope / 2);
    *cap = cap0 + slope * v;
  }
}

// Dispatches to each level's channel equations. Any level other than 1, 2 or 6 goes to
// MOS3channel, which is the only one given the badmos3 flag.
template <int L>
inline void channel(const MOSmodel* m, const MOSinstance* h, bool badmos3, MOSchannel* c) {
  if constexpr (L == 1) MOS1channel(m, h, c);
  else if constexpr (L == 2) MOS2channel(m, h, c);
  else if constexpr (L == 6) MOS6channel(m, h, c);
  else MOS3channel(m, h, badmos3, c);
}

// Walks every model and each of its instances, and returns at the first integration error. For
// each instance it picks the voltages for the circuit mode, then either bypasses or limits them,
// then evaluates the junctions, channel and charges, and finally stamps the matrix and right-hand
// side.
template <int L>
int loadLevel(GENmodel* models, CKTcircuit* ckt) {
  const unsigned cmode = ckt->CKTmodeWord;
  const bool badmos3 = (ckt->CKTmodelFlags & CKTM_BADMOS3) != 0;
  const bool oldlimit = (ckt->CKTflags & CKTF_OLDLIMIT) != 0;
  // Junction and gate charges are computed only in transient, transient operating point, or
  // small-signal initialisation.
  const bool charges = (cmode & (MODETRAN | MODETRANOP | MODEINITSMSIG)) != 0;
  // xfact stays zero unless the predictor branch sets it. The gate-charge extrapolation further
  // down reuses it.
  double xfact = 0;
  double* st0 = ckt->CKTstates[0];
  // The older state vectors may be absent. The instance then falls back to the newer one, as set
  // up below.
  double* st1 = ckt->CKTstates[1];
  double* st2 = ckt->CKTstates[2];
  const double* rhsOld = ckt->CKTrhsOld;
  double* rhs = ckt->CKTrhs;
  // A sensitivity perturbation re-evaluates only the flagged instance, at the voltages kept
  // in its states, without limiting, integration, convergence counting or stamps.
  const SENSinfo* sen = CKTsenInfo(ckt);
  const bool perturb = sen && (sen->SENstatus & SEN_PERTURB);
  // At the first transient step, a transient perturbation reads its voltages from the previous
  // state rather than the current one.
  const bool senFromPrev = perturb && sen->SENmode == SEN_TRAN && (cmode & MODEINITTRAN);

  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
    const double type = m->type;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MOSinstance* h = reinterpret_cast<MOSinstance*>(g);
      // During a perturbation, only instances flagged for sensitivity are re-evaluated.
      if (perturb && !h->senPert) continue;
      const int base = h->gen.GENstate;
      double* s0 = st0 + base;
      const double* s1 = st1 ? st1 + base : s0;
      const double* s2 = st2 ? st2 + base : s1;
      const double vt = mosc::kq * h->temp;
      // A value of 1 means not converged. The flag is handed to pnjlim, so paths that never reach
      // limiting (initial junction, perturbation, bypass) leave it at 1.
      int check = 1;

      // Per-instance constants; level 6 works per single device.
      const double mult = L == 6 ? 1.0 : h->m;
      const double leff = MOSleff(m, h);
      const double weff = MOSweff(m, h);
      double isd, iss;
      // Either one saturation current for both junctions, or a current density times each area.
      // Example: tJs = 1e-3, ad = 1e-10, mult = 2 gives isd = 2e-13.
      if (h->tJs == 0 || h->ad == 0 || h->as == 0) {
        isd = iss = h->tIs * mult;
      } else {
        isd = h->tJs * mult * h->ad;
        iss = h->tJs * mult * h->as;
      }
      // The gate-source and gate-drain overlaps scale with width, and gate-bulk scales with
      // length.
      const double cgso = m->cgso * mult * weff, cgdo = m->cgdo * mult * weff, cgbo = m->cgbo * mult * leff;

      double vbs = 0, vgs = 0, vds = 0, vbd = 0, vgd = 0, vgb = 0;
      double cdrain = 0, capgs = 0, capgd = 0, capgb = 0;
      bool fromSolution = false;
      if (perturb) {
        const double* src = senFromPrev ? s1 : s0;
        vbs = src[MOSvbs];
        vbd = src[MOSvbd];
        vgs = src[MOSvgs];
        // AC perturbations move the two junction voltages independently.
        vds = sen->SENmode != SEN_DC && sen->SENmode != SEN_TRAN ? vbs - vbd : src[MOSvds];
      } else if (cmode & (MODEINITFLOAT | MODEINITSMSIG | MODEINITTRAN | MODEINITPRED)) {
        // Predictor step. Each voltage is extrapolated linearly from the two previous time points,
        // with xfact the ratio of this step to the previous one. Equal steps give xfact = 1, so
        // vbs = 2·s1 - s2. s0 takes s1's values so that bypass and limiting compare against the
        // last accepted point.
        if (cmode & (MODEINITTRAN | MODEINITPRED)) {
          xfact = ckt->CKTcurStep / ckt->CKTpastSteps[1];
          s0[MOSvbs] = s1[MOSvbs];
          vbs = (1 + xfact) * s1[MOSvbs] - xfact * s2[MOSvbs];
          s0[MOSvgs] = s1[MOSvgs];
          vgs = (1 + xfact) * s1[MOSvgs] - xfact * s2[MOSvgs];
          s0[MOSvds] = s1[MOSvds];
          vds = (1 + xfact) * s1[MOSvds] - xfact * s2[MOSvds];
          s0[MOSvbd] = s0[MOSvbs] - s0[MOSvds];
        } else {
          // Multiplying by type turns a p-channel device's node voltages into n-channel
          // orientation for the rest of the load.
          vbs = type * (rhsOld[h->bnode] - rhsOld[h->snodeprime]);
          vgs = type * (rhsOld[h->gnode] - rhsOld[h->snodeprime]);
          vds = type * (rhsOld[h->dnodeprime] - rhsOld[h->snodeprime]);
        }
        // Voltages taken from a solution or a prediction are the only ones subject to bypass and
        // limiting.
        fromSolution = true;
      } else if (cmode & MODEINITFIX) {
        if (!h->off) {
          vbs = type * (rhsOld[h->bnode] - rhsOld[h->snodeprime]);
          vgs = type * (rhsOld[h->gnode] - rhsOld[h->snodeprime]);
          vds = type * (rhsOld[h->dnodeprime] - rhsOld[h->snodeprime]);
          fromSolution = true;
        }
      } else if ((cmode & MODEINITJCT) && !h->off) {
        // Initial junction iteration starts from the instance's initial conditions. When all three
        // are zero, and this is not a UIC-only run, it seeds vbs = -1 V, vgs at the threshold and
        // vds = 0.
        vds = type * h->icvds;
        vgs = type * h->icvgs;
        vbs = type * h->icvbs;
        if (vds == 0 && vgs == 0 && vbs == 0 && (cmode & (MODETRAN | MODEDCOP | MODEDCTRANCURVE | MODEUIC)) != MODEUIC) {
          vbs = -1;
          vgs = type * h->tVto;
          vds = 0;
        }
      }
      // A perturbation keeps the stored vbd. Otherwise vbd is derived so that vbd = vbs - vds
      // holds.
      if (!perturb) vbd = vbs - vds;
      vgd = vgs - vds;
      vgb = vgs - vbs;

      bool bypass = false;
      if (fromSolution) {
        // These are the previous iteration's voltages, against which both the bypass test and the
        // limiting measure their changes.
        const double vbsO = s0[MOSvbs], vbdO = s0[MOSvbd], vgsO = s0[MOSvgs], vdsO = s0[MOSvds];
        const double vgdO = vgsO - vdsO;
        const double delvbs = vbs - vbsO, delvbd = vbd - vbdO, delvgs = vgs - vgsO, delvds = vds - vdsO;
        const double delvgd = vgd - vgdO;
        if (ckt->CKTbypassOn && !(cmode & (MODEINITPRED | MODEINITTRAN | MODEINITSMSIG))) {
          // Predicts the drain current linearly from the stored conductances. In reverse mode the
          // drain plays the source role, so vgd and vbd drive it.
          double cdhat = h->mode >= 0
                             ? h->id - h->gbd * delvbd + h->gmbs * delvbs + h->gm * delvgs + h->gds * delvds
                             : h->id - (h->gbd - h->gmbs) * delvbd - h->gm * delvgd + h->gds * delvds;
          double cbhat = h->ibs + h->ibd + h->gbd * delvbd + h->gbs * delvbs;
          const double reltol = ckt->CKTrelativeTol, abstol = ckt->CKTcurrentTol, vntol = ckt->CKTvoltageTol;
          double ib = h->ibs + h->ibd;
          // Bypass needs both predicted currents within tolerance of the stored ones and all four
          // voltage changes within reltol·max + vntol.
          if ((std::max(std::fabs(cbhat), std::fabs(ib)) + abstol) * reltol > std::fabs(cbhat - ib) &&
              reltol * std::max(std::fabs(vbs), std::fabs(vbsO)) + vntol > std::fabs(delvbs) &&
              reltol * std::max(std::fabs(vbd), std::fabs(vbdO)) + vntol > std::fabs(delvbd) &&
              reltol * std::max(std::fabs(vgs), std::fabs(vgsO)) + vntol > std::fabs(delvgs) &&
              reltol * std::max(std::fabs(vds), std::fabs(vdsO)) + vntol > std::fabs(delvds) &&
              reltol * std::max(std::fabs(cdhat), std::fabs(h->id)) + abstol > std::fabs(cdhat - h->id)) {
            // Bypass reuses the previous voltages and results. Since id = mode·cdrain - ibd and
            // mode is ±1, mode·(id + ibd) recovers cdrain.
            bypass = true;
            vbs = vbsO;
            vbd = vbdO;
            vgs = vgsO;
            vds = vdsO;
            vgd = vgsO - vdsO;
            vgb = vgsO - vbsO;
            cdrain = h->mode * (h->id + h->ibd);
            if (cmode & (MODETRAN | MODETRANOP)) {
              // The gate capacitances are rebuilt as the sum of the current and previous Meyer
              // half-values plus the overlap.
              capgs = s0[MOScapgs] + s1[MOScapgs] + cgso;
              capgd = s0[MOScapgd] + s1[MOScapgd] + cgdo;
              capgb = s0[MOScapgb] + s1[MOScapgb] + cgbo;
            }
          }
        }
        if (!bypass) {
          const double vonT = type * h->von;
          // The gate voltage on the side that was the source at the last iteration is limited
          // against the threshold. The new vds is then taken from the unlimited vgd of the other
          // side and limited itself. In reverse, the old-limit option skips the vds limiting.
          if (vdsO >= 0) {
            vgs = fetlim(vgs, vgsO, vonT);
            vds = vgs - vgd;
            vds = limvds(vds, vdsO);
            vgd = vgs - vds;
          } else {
            vgd = fetlim(vgd, vgdO, vonT);
            vds = vgs - vgd;
            if (!oldlimit) vds = -limvds(-vds, -vdsO);
            vgs = vgd + vds;
          }
          // Only the junction that can be forward-biased is limited: the source side when vds >=
          // 0, the drain side otherwise. The other junction voltage is derived from it, which
          // keeps vbd = vbs - vds.
          if (vds >= 0) {
            vbs = pnjlim(vbs, vbsO, vt, h->sourcevcrit, &check);
            vbd = vbs - vds;
          } else {
            vbd = pnjlim(vbd, vbdO, vt, h->drainvcrit, &check);
            vbs = vbd + vds;
          }
          vgd = vgs - vds;
          vgb = vgs - vbs;
        }
      }

      if (!bypass) {
        const double gmin = ckt->CKTgminValue;
        // Junction results go straight into the instance, where bypass, the drain current and the
        // stamps read them.
        junction<L>(vbs, iss, vt, gmin, &h->gbs, &h->ibs);
        junction<L>(vbd, isd, vt, gmin, &h->gbd, &h->ibd);

        MOSchannel c;
        c.vgs = vgs;
        c.vds = vds;
        c.vbs = vbs;
        c.vt = vt;
        channel<L>(m, h, badmos3, &c);
        h->mode = c.mode;
        cdrain = c.cdrain;
        h->gm = c.gm;
        h->gds = c.gds;
        h->gmbs = c.gmbs;
        h->von = type * c.von;
        h->vdsat = type * c.vdsat;
        // The drain current excludes the drain-bulk junction current. Bypass inverts this same
        // relation.
        h->id = h->mode * cdrain - h->ibd;

        if (charges) {
          // The depletion charges are written into the state slots, ready for integration, and the
          // capacitances into the instance.
          depletion(m, h, vbs, h->cbs0, h->cbssw0, h->fbCap0S, h->fbCapSlopeS, h->fbCharge0S, &s0[MOSqbs], &h->cbs);
          depletion(m, h, vbd, h->cbd0, h->cbdsw0, h->fbCap0D, h->fbCapSlopeD, h->fbCharge0D, &s0[MOSqbd], &h->cbd);
          // Level 1 also integrates at the initial transient step unless UIC is set. The other
          // levels integrate only in MODETRAN.
          bool integrate = L == 1 ? ((cmode & MODETRAN) || ((cmode & MODEINITTRAN) && !(cmode & MODEUIC)))
                                  : (cmode & MODETRAN) != 0;
          if (integrate && !perturb) {
            double geq, ceq;
            int err = NIintegrateState(ckt, &geq, &ceq, h->cbd, base + MOSqbd);
            if (err) return err;
            h->gbd += geq;
            // The integrated junction charge current is added to the bulk-drain current, and
            // subtracted from id so that id still excludes it.
            h->ibd += s0[MOScqbd];
            h->id -= s0[MOScqbd];
            err = NIintegrateState(ckt, &geq, &ceq, h->cbs, base + MOSqbs);
            if (err) return err;
            h->gbs += geq;
            h->ibs += s0[MOScqbs];
          }
        }

        // Counts the instance as unconverged and names it as the last culprit. Off devices in
        // initial-fix or small-signal modes are exempt.
        if (!perturb && check == 1 && (!h->off || !(cmode & (MODEINITFIX | MODEINITSMSIG)))) {
          ckt->CKTnonconCount++;
          ckt->CKTblameInstance = &h->gen;
        }

        // The final voltages, after limiting, are what the next iteration's bypass and limiting
        // compare against.
        s0[MOSvbs] = vbs;
        s0[MOSvbd] = vbd;
        s0[MOSvgs] = vgs;
        s0[MOSvds] = vds;

        if (charges) {
          const double cox = m->cox * leff * mult * weff;
          // In reverse mode the drain and source roles are swapped, so the source-side Meyer value
          // lands in the gate-drain slot.
          if (h->mode > 0)
            DEVmeyerCaps(vgs, vgd, vgb, c.von, c.vdsat, &s0[MOScapgs], &s0[MOScapgd], &s0[MOScapgb], h->tPhi, cox);
          else
            DEVmeyerCaps(vgd, vgs, vgb, c.von, c.vdsat, &s0[MOScapgd], &s0[MOScapgs], &s0[MOScapgb], h->tPhi, cox);
          // In these modes the capacitance is twice the present half-value instead of the present
          // plus the previous one. Levels 1 and 6 also do this in small-signal initialisation.
          const unsigned doubling = (L == 1 || L == 6) ? (MODETRANOP | MODEINITSMSIG) : MODETRANOP;
          if (cmode & doubling) {
            capgs = 2 * s0[MOScapgs] + cgso;
            capgd = 2 * s0[MOScapgd] + cgdo;
            capgb = 2 * s0[MOScapgb] + cgbo;
          } else {
            capgs = s0[MOScapgs] + s1[MOScapgs] + cgso;
            capgd = s0[MOScapgd] + s1[MOScapgd] + cgdo;
            capgb = s0[MOScapgb] + s1[MOScapgb] + cgbo;
          }
          // Gate charge is extrapolated at predictor steps. In transient it is advanced by
          // capacitance times voltage change from the previous point, so capgs = 1e-15 and vgs
          // going from 1 to 1.2 adds 2e-16. Otherwise Q = C·V.
          if (cmode & (MODEINITPRED | MODEINITTRAN)) {
            s0[MOSqgs] = (1 + xfact) * s1[MOSqgs] - xfact * s2[MOSqgs];
            s0[MOSqgd] = (1 + xfact) * s1[MOSqgd] - xfact * s2[MOSqgd];
            s0[MOSqgb] = (1 + xfact) * s1[MOSqgb] - xfact * s2[MOSqgb];
          } else if (cmode & MODETRAN) {
            s0[MOSqgs] = (vgs - s1[MOSvgs]) * capgs + s1[MOSqgs];
            s0[MOSqgd] = (vgd - (s1[MOSvgs] - s1[MOSvds])) * capgd + s1[MOSqgd];
            s0[MOSqgb] = (vgb - (s1[MOSvgs] - s1[MOSvbs])) * capgb + s1[MOSqgb];
          } else {
            s0[MOSqgs] = capgs * vgs;
            s0[MOSqgd] = capgd * vgd;
            s0[MOSqgb] = capgb * vgb;
          }
        }
      }

      // Stored even on bypass or perturbation, for the sensitivity code to read.
      h->senCgs = capgs;
      h->senCgd = capgd;
      h->senCgb = capgb;
      if (perturb) continue;

      double gcgs = 0, gcgd = 0, gcgb = 0, ceqgs = 0, ceqgd = 0, ceqgb = 0;
      // Gate charges are integrated only after the initial transient step. A zero capacitance also
      // clears its charge-current slot.
      if ((cmode & MODETRAN) && !(cmode & MODEINITTRAN)) {
        if (capgs == 0) s0[MOScqgs] = 0;
        if (capgd == 0) s0[MOScqgd] = 0;
        if (capgb == 0) s0[MOScqgb] = 0;
        int err = NIintegrateState(ckt, &gcgs, &ceqgs, capgs, base + MOSqgs);
        if (err) return err;
        err = NIintegrateState(ckt, &gcgd, &ceqgd, capgd, base + MOSqgd);
        if (err) return err;
        err = NIintegrateState(ckt, &gcgb, &ceqgb, capgb, base + MOSqgb);
        if (err) return err;
        const double ag0 = ckt->CKTintegCoeffs[0];
        // Each integrator's equivalent current is adjusted by -g·v + ag0·q, with ag0 the first
        // integration coefficient, before stamping.
        ceqgs = ceqgs - gcgs * vgs + ag0 * s0[MOSqgs];
        ceqgd = ceqgd - gcgd * vgd + ag0 * s0[MOSqgd];
        ceqgb = ceqgb - gcgb * vgb + ag0 * s0[MOSqgb];
      }

      // Stamps; level 6 scales its single-device values by the multiplier here.
      const double k = L == 6 ? h->m : 1.0;
      // Norton equivalents: the current minus conductance times voltage, oriented back to circuit
      // polarity by type.
      const double ceqbs = type * (h->ibs - h->gbs * vbs);
      const double ceqbd = type * (h->ibd - h->gbd * vbd);
      double xnrm, xrev, cdreq;
      // Mode selects which internal node acts as source. xnrm and xrev route gm and gmbs to that
      // node's diagonal, and dir (+1 or -1) flips the signs of the cross terms.
      if (h->mode >= 0) {
        xnrm = 1;
        xrev = 0;
        cdreq = type * (cdrain - h->gds * vds - h->gm * vgs - h->gmbs * vbs);
      } else {
        xnrm = 0;
        xrev = 1;
        cdreq = -type * (cdrain + h->gds * vds - h->gm * vgd - h->gmbs * vbd);
      }
      rhs[h->gnode] -= k * type * (ceqgs + ceqgb + ceqgd);
      rhs[h->bnode] -= k * (ceqbs + ceqbd - type * ceqgb);
      rhs[h->dnodeprime] += k * (ceqbd - cdreq + type * ceqgd);
      rhs[h->snodeprime] += k * (cdreq + ceqbs + type * ceqgs);

      const double gd = h->drainconductance, gs = h->sourceconductance;
      const double gmt = h->gm, gdst = h->gds, gmbst = h->gmbs, gbdt = h->gbd, gbst = h->gbs;
      const double dir = xnrm - xrev;
      *h->DdPtr += k * gd;
      *h->GgPtr += k * (gcgd + gcgs + gcgb);
      *h->SsPtr += k * gs;
      *h->BbPtr += k * (gbdt + gbst + gcgb);
      *h->DPdpPtr += k * (gd + gdst + gbdt + xrev * (gmt + gmbst) + gcgd);
      *h->SPspPtr += k * (gs + gdst + gbst + xnrm * (gmt + gmbst) + gcgs);
      *h->DdpPtr -= k * gd;
      *h->GbPtr -= k * gcgb;
      *h->GdpPtr -= k * gcgd;
      *h->GspPtr -= k * gcgs;
      *h->SspPtr -= k * gs;
      *h->BdpPtr -= k * gbdt;
      *h->BspPtr -= k * gbst;
      *h->DPspPtr -= k * (gdst + xnrm * (gmt + gmbst));
      *h->DPdPtr -= k * gd;
      *h->BgPtr -= k * gcgb;
      *h->DPgPtr += k * (dir * gmt - gcgd);
      *h->SPgPtr -= k * (dir * gmt + gcgs);
      *h->SPsPtr -= k * gs;
      *h->DPbPtr += k * (-gbdt + dir * gmbst);
      *h->SPbPtr -= k * (gbst + dir * gmbst);
      *h->SPdpPtr -= k * (gdst + xrev * (gmt + gmbst));
    }
  }
  return OK;
}

}  // namespace

// One entry point per level. Level 9 instantiates its own loop, which shares the level 3 channel
// and junction tail.
int MOS1load(GENmodel* models, CKTcircuit* ckt) { return loadLevel<1>(models, ckt); }
int MOS2load(GENmodel* models, CKTcircuit* ckt) { return loadLevel<2>(models, ckt); }
int MOS3load(GENmodel* models, CKTcircuit* ckt) { return loadLevel<3>(models, ckt); }
int MOS6load(GENmodel* models, CKTcircuit* ckt) { return loadLevel<6>(models, ckt); }
int MOS9load(GENmodel* models, CKTcircuit* ckt) { return loadLevel<9>(models, ckt); }
