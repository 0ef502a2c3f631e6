// VDMOS load: bias selection, bypass and limiting, the channel current with its subthreshold,
// triode and saturation forms, gate and thermal charges, the drain resistance with
// quasi-saturation, the body diode with breakdown and transit-time charge, and for thermal
// instances the self-heating network; states and stamps.
#include <algorithm>
#include <cmath>

#include "devsup.h"
#include "niter.h"
#include "vdmosdefs.h"

namespace {

constexpr double kOverQ = CONSTKoverQ;
// Euler's number, used in the cubic reverse-bias tail of the diode current.
constexpr double kE = 2.718281828459045;

// The relative part of a convergence tolerance, scaled by the larger magnitude: relTol 1e-3 with a
// = 1 and b = -2 gives 2e-3.
double tol(const CKTcircuit* ckt, double a, double b) {
  return ckt->CKTrelativeTol * std::max(std::fabs(a), std::fabs(b));
}

// The body diode and its stamps; returns the code of the charge integration.
int bodyDiode(VDMOSmodel* m, VDMOSinstance* h, CKTcircuit* ckt, double* s0, double* s1, double delTemp,
              double delTempOld, bool thermal, bool* limited) {
  // vd is taken from the stored state in the small-signal and first-transient passes, from tVcrit
  // (or 0 for TRANOP with UIC) at junction init, or from the predictor. Otherwise it comes from
  // the new solution, with bypass or limiting applied.
  const unsigned mode = ckt->CKTmodeWord;
  const double t = m->type, Tj = h->Tj;
  const double vt = kOverQ * Tj, vte = m->n * vt, vtb = m->nbv * vt;
  const double* v = ckt->CKTrhsOld;
  const int D = VDMOSdNode(h), B = h->bNode, S = h->sNode, TJ = h->tempNode;
  int check = 1;
  double vd, cd, gdt, dIdT;
  // Read before the predictor copies s1 into s0, so vdOld is the value this iteration started
  // from, and the limiting below uses it.
  const double vdOld = s0[VDMOSvdio];
  bool bypass = false, evaluate = true;
  if (mode & MODEINITSMSIG) {
    vd = s0[VDMOSvdio];
  } else if (mode & MODEINITTRAN) {
    vd = s1[VDMOSvdio];
  } else if (mode & MODEINITJCT) {
    vd = (mode & MODETRANOP) && (mode & MODEUIC) ? 0.0 : h->tVcrit;
  } else {
    if (mode & MODEINITPRED) {
      for (int k : {VDMOSvdio, VDMOSidio, VDMOSgdio, VDMOSdIdio_dT}) s0[k] = s1[k];
      vd = DEVpredictState(ckt, h->gen.GENstate + VDMOSvdio);
    } else {
      vd = t * (v[B] - v[D]);
      // A linear estimate of the new diode current from the stored conductance and temperature
      // slope, compared with the stored current to decide bypass.
      const double cdhat = (vd - vdOld) * s0[VDMOSgdio] + s0[VDMOSidio] + (delTemp - delTempOld) * s0[VDMOSdIdio_dT];
      // The temperature test is made only when the instance has a temperature node.
      if (ckt->CKTbypassOn && std::fabs(vd - vdOld) < tol(ckt, vd, vdOld) + ckt->CKTvoltageTol &&
          std::fabs(cdhat - s0[VDMOSidio]) < tol(ckt, cdhat, s0[VDMOSidio]) + ckt->CKTcurrentTol &&
          (TJ == 0 || std::fabs(delTemp - delTempOld) < tol(ckt, delTemp, delTempOld) + 1e4 * ckt->CKTvoltageTol))
        bypass = true;
    }
    if (bypass) {
      // Bypass keeps the stored vd, current and conductance, and does not mark the diode as
      // limited.
      vd = vdOld;
      evaluate = false;
      check = 0;
    } else if (m->bvGiven && vd < std::min(0.0, 10 * vtb - h->tBv)) {
      vd = -(pnjlim(-(vd + h->tBv), -(vdOld + h->tBv), vtb, h->tVcrit, &check) + h->tBv);
    } else {
      vd = pnjlim(vd, vdOld, vte, h->tVcrit, &check);
    }
  }
  if (evaluate) {
    double id, gd;
    // There are three regions: exponential down to -3*vte, then a cubic reverse tail, then
    // breakdown. At vd = -3*vte, a = (-1/e)^3, so the tail gives -Is(1 - e^-3), which equals the
    // exponential's Is(e^-3 - 1).
    if (vd >= -3 * vte) {
      const double ev = std::exp(vd / vte);
      id = h->tIs * (ev - 1);
      gd = h->tIs * ev / vte;
      dIdT = (ev - 1) * h->dtIs - h->tIs * vd * ev / (Tj * vte);
    } else if (!m->bvGiven || vd >= -h->tBv) {
      double a = 3 * vte / (vd * kE);
      a = a * a * a;
      id = -h->tIs * (1 + a);
      gd = 3 * h->tIs * a / vd;
      dIdT = -h->dtIs * (1 + a) - 3 * a * h->tIs / Tj;
    } else {
      const double er = std::exp(-(h->tBv + vd) / vtb);
      id = -h->tIs * er;
      gd = h->tIs * er / vtb;
      dIdT = (-h->tBv - vd) * h->tIs * er / vtb / Tj - er * h->dtIs;
    }
    // gmin is added in parallel, to the current and to its conductance alike.
    cd = id + ckt->CKTgminValue * vd;
    gdt = gd + ckt->CKTgminValue;
    // Charge is formed for small-signal, DC sweep, AC and transient passes, and for TRANOP with
    // UIC.
    if ((mode & (MODEINITSMSIG | MODEDCTRANCURVE | MODEAC | MODETRAN)) || ((mode & MODETRANOP) && (mode & MODEUIC))) {
      double qdep, cdep;
      // Below tDepCap the depletion capacitance is Cj*ar^-M with ar = 1 - vd/Vj. Above it, the
      // capacitance grows linearly in vd through tF1, tF2 and tF3.
      if (vd < h->tDepCap) {
        const double ar = 1 - vd / h->tVj, sa = std::exp(-h->tM * std::log(ar));
        // A grading coefficient of 1 takes the limit of the charge, -vj cj ln(ar).
        qdep = h->tM == 1 ? -h->tVj * h->tCj * std::log(ar) : h->tVj * h->tCj * (1 - ar * sa) / (1 - h->tM);
        cdep = h->tCj * sa;
      } else {
        const double c2 = h->tCj / h->tF2;
        qdep = h->tCj * h->tF1 +
               c2 * (h->tF3 * (vd - h->tDepCap) + h->tM / (2 * h->tVj) * (vd * vd - h->tDepCap * h->tDepCap));
        cdep = c2 * (h->tF3 + h->tM * vd / h->tVj);
      }
      // The total charge adds the transit-time term tTT*id, and capd is its derivative.
      s0[VDMOSqdio] = h->tTT * id + qdep;
      h->capd = h->tTT * gd + cdep;
      // TRANOP with UIC forms the charge but integrates nothing.
      if (!((mode & MODETRANOP) && (mode & MODEUIC))) {
        if (mode & MODEINITSMSIG) {
          // The small-signal pass only records the capacitance, and returns before the vd and
          // current states are updated and before any stamp.
          s0[VDMOScqdio] = h->capd;
          return OK;
        }
        // On the first time step the previous charge is set equal to the present one, so the
        // integrator sees no jump.
        if (mode & MODEINITTRAN) s1[VDMOSqdio] = s0[VDMOSqdio];
        double geq, ceq;
        // The capacitor current read back from s0[VDMOScqdio] and the companion conductance geq
        // are both added to the diode's own.
        if (int err = NIintegrateState(ckt, &geq, &ceq, h->capd, h->gen.GENstate + VDMOSqdio)) return err;
        cd += s0[VDMOScqdio];
        gdt += geq;
        if (mode & MODEINITTRAN) s1[VDMOScqdio] = s0[VDMOScqdio];
      }
    }
    s0[VDMOSvdio] = vd;
    s0[VDMOSidio] = cd;
    s0[VDMOSgdio] = gdt;
    s0[VDMOSdIdio_dT] = dIdT;
  } else {
    cd = s0[VDMOSidio];
    gdt = s0[VDMOSgdio];
    dIdT = s0[VDMOSdIdio_dT];
  }
  // check starts at 1, so passes that take vd from state or from tVcrit also report the diode as
  // limited. Only bypass clears it, and otherwise pnjlim decides.
  if (check) *limited = true;

  // The linearized diode in Norton form: cdeq = cd - gdt*vd, stamped between the body node and the
  // drain with the device type's sign. gb ties the source to the body node.
  const double gb = h->tGb, cdeq = cd - vd * gdt;
  double* rhs = ckt->CKTrhs;
  if (t > 0) {
    rhs[D] += cdeq;
    rhs[B] -= cdeq;
  } else {
    rhs[D] -= cdeq;
    rhs[B] += cdeq;
  }
  *h->SsPtr += gb;
  *h->DdPtr += gdt;
  *h->BbPtr += gdt + gb;
  *h->SbPtr -= gb;
  *h->BsPtr -= gb;
  *h->DbPtr -= gdt;
  *h->BdPtr -= gdt;
  if (thermal) {
    const double Dt = delTemp, vrb = v[S] - v[B];
    // Computes the diode and body-resistance power P with its derivatives in vd (Pv) and in
    // temperature (PTd). The temperature row carries P less these derivatives times the present
    // values. The Dt terms carry the temperature sensitivity of the currents into the electrical
    // rows.
    const double P = vrb * vrb * gb + vd * cd, Pv = cd + vd * gdt, PTd = vrb * vrb * h->dtGb + vd * dIdT;
    rhs[B] += Dt * (dIdT - h->dtGb * vrb);
    rhs[D] -= Dt * dIdT;
    rhs[S] += Dt * h->dtGb * vrb;
    rhs[TJ] += P - t * Pv * vd - vrb * (gb * vrb) - Dt * PTd;
    *h->TempsPtr -= gb * vrb;
    *h->TempbPtr += gb * vrb - Pv;
    *h->TempdPtr += Pv;
    *h->TemptempPtr -= PTd;
    *h->BtempPtr += dIdT - h->dtGb * vrb;
    *h->StempPtr += h->dtGb * vrb;
    *h->DtempPtr -= dIdT;
  }
  return OK;
}

}  // namespace

// For each instance, picks terminal voltages by mode and bypasses or limits them. It then
// evaluates the channel and drain resistance at the junction temperature, forms the gate and
// thermal charges and stamps them. Finally bodyDiode adds the diode, and any limiting counts as a
// nonconvergence against the instance.
int VDMOSload(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm_ = models; gm_; gm_ = gm_->GENnextModel) {
    VDMOSmodel* m = reinterpret_cast<VDMOSmodel*>(gm_);
    const double t = m->type;
    for (GENinstance* g = gm_->GENinstances; g; g = g->GENnextInstance) {
      VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] + g->GENstate;
      double* s2 = ckt->CKTstates[2] + g->GENstate;
      const double* v = ckt->CKTrhsOld;
      double* rhs = ckt->CKTrhs;
      const int D = VDMOSdNode(h), S = h->sNode, DP = h->dNodePrime, GP = h->gNodePrime, SP = h->sNodePrime,
                TJ = h->tempNode;
      const bool thermal = VDMOSisThermal(m, h);
      int tempCheck = thermal ? 1 : 0;
      // The switch is written to the circuit's mode word, not to a copy. The diode and the
      // instances that follow therefore see TRANOP for the rest of this pass.
      if (thermal && ckt->CKTmodeWord == (MODEDCOP | MODEINITJCT)) ckt->CKTmodeWord = MODETRANOP | MODEINITJCT;
      const unsigned mode = ckt->CKTmodeWord;

      double vgs, vds, delTemp, xfact = 0;
      bool rhsOldCase = false;
      if (mode & MODEINITSMSIG) {
        vgs = s0[VDMOSvgs], vds = s0[VDMOSvds], delTemp = s0[VDMOSdelTemp];
      } else if (mode & MODEINITTRAN) {
        vgs = s1[VDMOSvgs], vds = s1[VDMOSvds], delTemp = s1[VDMOSdelTemp];
      } else if ((mode & MODEINITJCT) && !h->off) {
        vds = t * h->icVDS;
        vgs = t * h->icVGS;
        delTemp = 0;
        // With no initial conditions and not a plain UIC run, vgs starts 0.1 V above threshold.
        // For example, a p-type with vto = -3 starts at 3.1 in the type-normalized frame.
        if (vds == 0 && vgs == 0 &&
            (mode & (MODEUIC | MODEDCTRANCURVE | MODEDCOP | MODEAC | MODETRAN)) != MODEUIC) {
          vgs = t * m->vto + 0.1;
          vds = 0;
        }
      } else if ((mode & (MODEINITJCT | MODEINITFIX)) && h->off) {
        vgs = vds = delTemp = 0;
      } else if (mode & MODEINITPRED) {
        // Linear extrapolation over the last two steps: with equal steps, xfact = 1 and v = 2*v1 -
        // v2.
        xfact = ckt->CKTcurStep / ckt->CKTpastSteps[1];
        for (int k : {VDMOSvgs, VDMOSvds, VDMOSdelTemp}) s0[k] = s1[k];
        vgs = (1 + xfact) * s1[VDMOSvgs] - xfact * s2[VDMOSvgs];
        vds = (1 + xfact) * s1[VDMOSvds] - xfact * s2[VDMOSvds];
        delTemp = (1 + xfact) * s1[VDMOSdelTemp] - xfact * s2[VDMOSdelTemp];
      } else {
        rhsOldCase = true;
        vgs = t * (v[GP] - v[SP]);
        vds = t * (v[DP] - v[SP]);
        delTemp = thermal ? v[TJ] : 0.0;
      }
      const double vgsOld = s0[VDMOSvgs], vdsOld = s0[VDMOSvds], vgdOld = vgsOld - vdsOld;
      const double delTempOld = s0[VDMOSdelTemp];
      double vgd = vgs - vds;

      bool bypass = false;
      if (rhsOldCase && ckt->CKTbypassOn) {
        const double dT = delTemp - delTempOld;
        // The current predicted from the stored slopes; in reverse mode gm acts on vgd.
        const double cdhat = h->mode > 0 ? h->cd + h->gm * (vgs - vgsOld) + h->gds * (vds - vdsOld) + h->dIdT * dT
                                         : h->cd - h->gm * (vgd - vgdOld) + h->gds * (vds - vdsOld) + h->dIdT * dT;
        bypass = std::fabs(vgs - vgsOld) < tol(ckt, vgs, vgsOld) + ckt->CKTvoltageTol &&
                 std::fabs(vds - vdsOld) < tol(ckt, vds, vdsOld) + ckt->CKTvoltageTol &&
                 std::fabs(cdhat - h->cd) < tol(ckt, cdhat, h->cd) + ckt->CKTcurrentTol &&
                 (TJ == 0 || std::fabs(dT) < tol(ckt, delTemp, delTempOld) + 1e4 * ckt->CKTvoltageTol);
      }

      double cdrain, gdr = h->drainConductance, dgddT = 0, vrd = 0, dIdTs = 0;
      double gcgs = 0, ceqgs = 0, gcgd = 0, ceqgd = 0, gcth = 0, ceqth = 0;
      if (bypass) {
        vgs = vgsOld, vds = vdsOld, delTemp = delTempOld;
        vgd = vgs - vds;
        // h->cd holds mode*cdrain, so this recovers the unsigned channel current.
        cdrain = h->mode * h->cd;
        vrd = v[D] - v[DP];
        dgddT = h->gdT;
        dIdTs = h->mode > 0 ? t * h->dIdT : -t * h->dIdT;
      } else {
        if (rhsOldCase) {
          // h->von holds tVto with the type applied twice, so von here is t*tVto.
          const double von = t * h->von;
          // Limits the controlling voltage of the present orientation: vgs when forward, vgd when
          // reversed. The reverse vds limit is skipped under CKTF_OLDLIMIT.
          if (vdsOld >= 0) {
            vgs = fetlim(vgs, vgsOld, von);
            vds = limvds(vgs - vgd, vdsOld);
            vgd = vgs - vds;
          } else {
            vgd = fetlim(vgd, vgdOld, von);
            vds = vgs - vgd;
            if (!(ckt->CKTflags & CKTF_OLDLIMIT)) vds = -limvds(-vds, -vdsOld);
            vgs = vgd + vds;
          }
          // tempCheck starts at 1 for a thermal instance, and only this call can change it.
          if (thermal) delTemp = limitlog(delTemp, delTempOld, 30, &tempCheck);
        }
        double beta, Rd, Rq, dBetadT = 0, dRddT = 0, dRqdT = 0;
        if (!thermal) {
          h->Tj = h->temp;
          beta = h->tKP, Rd = h->tRd, Rq = m->qsMod ? h->tRq : 0;
        } else {
          // The thermal nodes hold degrees Celsius with the ambient at the circuit
          // temperature: the junction sits above the instance temperature by the rise of
          // its node over the ambient.
          h->Tj = h->temp + delTemp - (ckt->CKTcircTemp - CONSTCtoK);
          // The temperature parameters are recomputed at Tj, so the tKP, tRd and tRq used below
          // are junction values.
          VDMOSinstanceTemp(m, h, h->Tj, ckt);
          beta = h->tKP, Rq = m->qsMod ? h->tRq : 0;
          // Without texp0 the drain resistance keeps its polynomial law at the junction
          // temperature; its derivative follows that polynomial.
          Rd = h->tRd;
          // The slope of a power law in Tj with exponent mu; dRqdT is formed likewise with texp1.
          dBetadT = m->mu * beta / h->Tj;
          dRqdT = m->texp1 * Rq / h->Tj;
          const double dt = h->Tj - m->tnom;
          dRddT = m->texp0Given ? m->texp0 * Rd / h->Tj : m->rd / h->m * (m->trd1 + 2 * m->trd2 * dt);
        }
        vgd = vgs - vds;
        double vgsE, vdsE;
        if (vds >= 0) {
          h->mode = 1, vgsE = vgs, vdsE = vds;
        } else {
          // Reverse mode evaluates with source and drain exchanged: vgd drives the channel and
          // -vds is the channel voltage.
          h->mode = -1, vgsE = vgd, vdsE = -vds;
        }
        const double von = t * h->tVto, vgst = vgsE - von, vgstC = std::max(vgst, 0.0);
        const double ex = std::exp((vgst - m->subshift) / h->tKsub);
        // If exp overflows, the softplus is replaced by its asymptote: ve = vgst - subshift with a
        // slope of 1.
        const double ve = std::isinf(ex) ? vgst - m->subshift : h->tKsub * std::log1p(ex);
        const double dve = std::isinf(ex) ? 1.0 : ex / (1 + ex);
        const double f = 1 + m->lambda * vdsE, hh = 1 + m->theta * vgstC;
        const double betap = beta * f / hh;
        // theta acts only above threshold, where vgstC equals vgst.
        const double dbdvgs = -beta * m->theta * f / (hh * hh) * (vgst > 0 ? 1.0 : 0.0);
        const double dbdvds = beta * m->lambda / hh, dbdT = dBetadT * f / hh;
        const double mv = m->mtriode * vdsE;
        double gmv, gdsv, dIdT;
        // Triode applies below mv = ve and saturation above it. At mv = ve both forms give
        // betap*ve^2/2, so the current is continuous.
        if (mv < ve) {
          const double X = ve - mv / 2;
          cdrain = betap * mv * X;
          gmv = dbdvgs * mv * X + betap * mv * dve;
          gdsv = dbdvds * mv * X + m->mtriode * betap * X - 0.5 * mv * betap * m->mtriode;
          dIdT = dbdT * mv * X;
        } else {
          cdrain = betap * ve * ve / 2;
          gmv = dbdvgs * ve * ve / 2 + betap * ve * dve;
          gdsv = dbdvds * ve * ve / 2;
          dIdT = dbdT * ve * ve / 2;
        }
        h->gm = gmv, h->gds = gdsv;
        h->von = t * von;
        h->cd = h->mode * cdrain;
        h->vdsat = t * vgstC;
        s0[VDMOSvgs] = vgs, s0[VDMOSvds] = vds, s0[VDMOSdelTemp] = delTemp;

        // Quasi-saturation, in forward mode only: R = Rd + Rq*vde/(|vq| + vde), where vde is the
        // external drain-source voltage. For example, vq = 10 and vde = 10 give Rd + Rq/2.
        if (m->qsMod && h->mode > 0) {
          const double vde = t * (v[D] - v[S]);
          const double r = vde / (std::fabs(m->vq) + vde), R = Rq * r + Rd;
          if (R > 0) {
            gdr = 1 / R + ckt->CKTgminValue;
            dgddT = -(r * dRqdT + dRddT) / (R * R);
          } else {
            gdr = 1 / Rd;
            dgddT = -dRddT / (Rd * Rd);
          }
          h->drainConductance = gdr;
        } else if (Rd > 0) {
          gdr = 1 / Rd;
          dgddT = -dRddT / (Rd * Rd);
          h->drainConductance = gdr;
        }
        h->gdT = dgddT;
        vrd = v[D] - v[DP];
        if (thermal) {
          h->dIdT = dIdT;
          // Pgm, Pgds and PT are the derivatives of the channel power in vgs, vds and temperature.
          // Ith is the power less these terms times the present values, and also includes the
          // drain-resistance temperature term.
          h->Pgm = t * gmv * vdsE;
          h->Pgds = t * (gdsv * vdsE + cdrain);
          h->PT = dIdT * vdsE;
          h->Ith = vdsE * cdrain - t * (h->Pgm * vgsE + h->Pgds * vdsE) - dIdT * vdsE * delTemp -
                   vrd * vrd * dgddT * delTemp;
          dIdTs = h->mode > 0 ? t * dIdT : -t * dIdT;
        } else {
          h->dIdT = 0;
        }
      }
      gdr = h->drainConductance;

      // Gate and thermal charges.
      if (mode & (MODETRAN | MODETRANOP | MODEINITSMSIG)) {
        if (!bypass) {
          double half_gs, half_gd;
          // Half capacitances are stored. Transient uses the sum of this step's and the previous
          // step's halves, while TRANOP and small-signal use twice the present one.
          DEVvdmosGateCaps(vgd, m->cgdmin, m->cgdmax, m->a, m->cgs, &half_gs, &half_gd);
          s0[VDMOScapgs] = half_gs;
          s0[VDMOScapgd] = half_gd;
          s0[VDMOScapth] = m->cthj / 2;
        }
        const bool doubled = mode & (MODETRANOP | MODEINITSMSIG);
        const double capgs = doubled ? 2 * s0[VDMOScapgs] : s0[VDMOScapgs] + s1[VDMOScapgs];
        const double capgd = doubled ? 2 * s0[VDMOScapgd] : s0[VDMOScapgd] + s1[VDMOScapgd];
        const double capth = doubled ? 2 * s0[VDMOScapth] : s0[VDMOScapth] + s1[VDMOScapth];
        if (mode & (MODEINITPRED | MODEINITTRAN)) {
          // xfact is 0 outside the predictor, so on the first time step the charges simply carry
          // over from s1.
          for (int k : {VDMOSqgs, VDMOSqgd, VDMOSqth}) s0[k] = (1 + xfact) * s1[k] - xfact * s2[k];
        } else if (mode & MODETRAN) {
          // The charge advances by the capacitance times the voltage change since the last
          // accepted step.
          s0[VDMOSqgs] = (vgs - s1[VDMOSvgs]) * capgs + s1[VDMOSqgs];
          s0[VDMOSqgd] = (vgd - (s1[VDMOSvgs] - s1[VDMOSvds])) * capgd + s1[VDMOSqgd];
          s0[VDMOSqth] = (delTemp - s1[VDMOSdelTemp]) * capth + s1[VDMOSqth];
        } else {
          s0[VDMOSqgs] = capgs * vgs;
          s0[VDMOSqgd] = capgd * vgd;
          s0[VDMOSqth] = capth * delTemp;
        }
        // No integration is done on the first time step. A zero capacitance clears its stored
        // current before integration.
        if ((mode & MODETRAN) && !(mode & MODEINITTRAN)) {
          const double ag0 = ckt->CKTintegCoeffs[0];
          if (capgs == 0) s0[VDMOScqgs] = 0;
          if (capgd == 0) s0[VDMOScqgd] = 0;
          if (capth == 0) s0[VDMOScqth] = 0;
          if (int err = NIintegrateState(ckt, &gcgs, &ceqgs, capgs, g->GENstate + VDMOSqgs)) return err;
          if (int err = NIintegrateState(ckt, &gcgd, &ceqgd, capgd, g->GENstate + VDMOSqgd)) return err;
          if (thermal)
            if (int err = NIintegrateState(ckt, &gcth, &ceqth, capth, g->GENstate + VDMOSqth)) return err;
          ceqgs -= gcgs * vgs - ag0 * s0[VDMOSqgs];
          ceqgd -= gcgd * vgd - ag0 * s0[VDMOSqgd];
          ceqth -= gcth * delTemp - ag0 * s0[VDMOSqth];
        }
      }

      // Channel stamps.
      const double xnrm = h->mode > 0 ? 1 : 0, xrev = h->mode > 0 ? 0 : 1;
      const double gmv = h->gm, gdsv = h->gds;
      // xnrm and xrev place gm against vgs in forward mode and against vgd in reverse. cdreq is
      // the Norton channel current, with signs for the orientation and the device type.
      const double cdreq = h->mode > 0 ? t * (cdrain - gdsv * vds - gmv * vgs) : -t * (cdrain + gdsv * vds - gmv * vgd);
      const double gsr = h->sourceConductance, ggr = h->gateConductance, gsh = h->gshunt;
      rhs[GP] -= t * (ceqgs + ceqgd);
      rhs[DP] += t * ceqgd - cdreq;
      rhs[SP] += t * ceqgs + cdreq;
      *h->DdPtr += gdr + gsh;
      *h->GgPtr += ggr;
      *h->SsPtr += gsr + gsh;
      *h->DPdpPtr += gdr + gdsv + xrev * gmv + gcgd;
      *h->SPspPtr += gsr + gdsv + xnrm * gmv + gcgs;
      *h->GPgpPtr += gcgd + gcgs + ggr;
      *h->GgpPtr -= ggr;
      *h->GPgPtr -= ggr;
      *h->DdpPtr -= gdr;
      *h->DPdPtr -= gdr;
      *h->SspPtr -= gsr;
      *h->SPsPtr -= gsr;
      *h->GPdpPtr -= gcgd;
      *h->GPspPtr -= gcgs;
      *h->DPgpPtr += (xnrm - xrev) * gmv - gcgd;
      *h->SPgpPtr += -(xnrm - xrev) * gmv - gcgs;
      *h->DPspPtr += -gdsv - xnrm * gmv;
      *h->SPdpPtr += -gdsv - xrev * gmv;
      *h->DsPtr -= gsh;
      *h->SdPtr -= gsh;

      // The thermal network runs from Tj to the case through rthjc, and from the case to the
      // ambient node through rthca. A branch holds the ambient node at the circuit temperature in
      // degrees Celsius.
      if (thermal) {
        const double Dt = delTemp;
        rhs[D] += dgddT * vrd * Dt;
        rhs[DP] += Dt * dIdTs - dgddT * vrd * Dt;
        rhs[SP] -= Dt * dIdTs;
        rhs[TJ] += h->Ith - ceqth;
        double ambient = ckt->CKTcircTemp - CONSTCtoK;
        // During the operating point, the ambient is scaled with CKTsourceScale like the other
        // sources.
        if (mode & MODETRANOP) ambient *= ckt->CKTsourceScale;
        rhs[h->vcktTbranch] += ambient;
        *h->DtempPtr += dgddT * vrd;
        *h->DPtempPtr += dIdTs - dgddT * vrd;
        *h->SPtempPtr -= dIdTs;
        *h->TemptempPtr += -h->PT - vrd * vrd * dgddT + 1 / m->rthjc + gcth;
        *h->TempgpPtr -= h->Pgm;
        *h->TempdPtr -= gdr * vrd;
        // The voltage derivatives of the channel power land on dp or sp according to which
        // terminal acts as the source.
        if (h->mode > 0) {
          *h->TempdpPtr += gdr * vrd - h->Pgds;
          *h->TempspPtr += h->Pgm + h->Pgds;
        } else {
          *h->TempdpPtr += gdr * vrd + h->Pgm + h->Pgds;
          *h->TempspPtr -= h->Pgds;
        }
        *h->TemptcasePtr -= 1 / m->rthjc;
        *h->TcasetempPtr -= 1 / m->rthjc;
        *h->TcasetcasePtr += 1 / m->rthjc + 1 / m->rthca;
        *h->TptpPtr += 1 / m->rthca;
        *h->TptcasePtr -= 1 / m->rthca;
        *h->TcasetpPtr -= 1 / m->rthca;
        *h->CktTtpPtr += 1;
        *h->TpcktTPtr += 1;
      }

      // The diode runs after the channel stamps. Either its limiting or the temperature check
      // counts one nonconvergence for the instance.
      bool diodeLimited = false;
      if (int err = bodyDiode(m, h, ckt, s0, s1, delTemp, delTempOld, thermal, &diodeLimited)) return err;
      if (tempCheck || diodeLimited) {
        ckt->CKTnonconCount++;
        ckt->CKTblameInstance = g;
      }
    }
  }
  return OK;
}
