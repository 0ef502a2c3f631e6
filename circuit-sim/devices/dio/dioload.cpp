// Diode DC and transient load: choice of the junction voltage, bypass, limiting, the
// junction currents (area, sidewall, breakdown, tunnelling, recombination, knee), charges
// and their integration, the stamp with optional self-heating; convergence test,
// truncation error and initial conditions.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "devsens.h"
#include "diodefs.h"
#include "niter.h"

namespace {

constexpr double KoverQ = 8.617330337217213e-05;
constexpr double EULER = 2.718281828459045;

// Junction current, its voltage derivative (the conductance) and its temperature derivative, as
// returned by junction().
struct Currents {
  double cd, gd, dIdT;
};

// Junction current and conductance at vd, with the temperature derivative.
Currents junction(const DIOmodel* m, const DIOinstance* h, double vd, double T, double gmin) {
  double vt = KoverQ * T;
  double vte = m->n * vt, vtesw = m->ns * vt, vtebrk = m->nbv * vt, vtetun = m->ntun * vt, vterec = m->nr * vt;
  double bveff = h->tBrkdwnV;
  bool brk = m->bvGiven;
  double is = h->tSatCur, dis = h->tSatCur_dT;
  double cdsw = 0, gdsw = 0, dsw = 0;
  if (m->jswGiven) {
    double isw = h->tSatSWCur, disw = h->tSatSWCur_dT;
    // Without ns, the sidewall saturation current joins the area current, so it follows the area
    // current's emission coefficient and regions.
    if (!m->nsGiven) {
      is += isw;
      dis += disw;
    } else if (vd >= -3 * vtesw) {
      double ev = std::exp(vd / vtesw);
      cdsw = isw * (ev - 1);
      gdsw = isw * ev / vtesw;
      dsw = disw * (ev - 1) - isw * ev * vd / (vtesw * T);
    } else if (!brk || vd >= -bveff) {
      // At vd = -3·vtesw, a = -e⁻³, so -isw·(1+a) = isw·(e⁻³-1), which matches the exponential
      // branch at the boundary.
      double a = 3 * vtesw / (EULER * vd);
      a = a * a * a;
      cdsw = -isw * (1 + a);
      gdsw = 3 * isw * a / vd;
      dsw = -disw * (1 + a) - isw * 3 * a / T;
    } else {
      // Below -bveff the current grows exponentially in -(bveff+vd) with the breakdown emission
      // coefficient nbv.
      double ev = std::exp(-(bveff + vd) / vtebrk);
      cdsw = -isw * ev;
      gdsw = isw * ev / vtebrk;
      dsw = -disw * ev - isw * ev * (bveff + vd) / (vtebrk * T);
    }
  }
  double cdb, gdb, db;
  if (vd >= -3 * vte) {
    double ev = std::exp(vd / vte);
    cdb = is * (ev - 1);
    gdb = is * ev / vte;
    // Temperature derivative of is(T)·(exp(vd/vte)-1): the saturation-current term plus the
    // exponent's dependence through vte ∝ T.
    db = dis * (ev - 1) - is * ev * vd / (vte * T);
    // Recombination adds irec·(er-1)·gf with gf = ((1-vd/tJctPot)²+0.005)^(M/2). The constant
    // keeps the base above zero where vd equals tJctPot; gdb includes the derivative of gf.
    if (m->isrGiven) {
      double irec = h->tRecSatCur, direc = h->tRecSatCur_dT;
      double er = std::exp(vd / vterec);
      double x = 1 - vd / h->tJctPot;
      double base = x * x + 0.005;
      double gf = std::pow(base, h->tGradingCoeff / 2);
      double dgf = h->tGradingCoeff / 2 * std::pow(base, h->tGradingCoeff / 2 - 1) * 2 * x * (-1 / h->tJctPot);
      cdb += irec * (er - 1) * gf;
      gdb += irec * (er / vterec * gf + (er - 1) * dgf);
      // The recombination term's temperature derivative treats gf as constant.
      db += direc * (er - 1) * gf - irec * er * vd / (vterec * T) * gf;
    }
  } else if (!brk || vd >= -bveff) {
    double a = 3 * vte / (EULER * vd);
    a = a * a * a;
    cdb = -is * (1 + a);
    gdb = 3 * is * a / vd;
    db = -dis * (1 + a) - is * 3 * a / T;
  } else {
    double ev = std::exp(-(bveff + vd) / vtebrk);
    cdb = -is * ev;
    gdb = is * ev / vtebrk;
    db = -dis * ev - is * ev * (bveff + vd) / (vtebrk * T);
  }
  // Tunnelling flows in reverse as exp(-vd/vtetun): it is subtracted from the current but adds
  // positive conductance.
  double et = std::exp(-vd / vtetun);
  if (m->jtunswGiven) {
    cdsw -= h->tTunSatSWCur * (et - 1);
    gdsw += h->tTunSatSWCur * et / vtetun;
    dsw += -h->tTunSatSWCur_dT * (et - 1) - h->tTunSatSWCur * et * vd / (vtetun * T);
  }
  if (m->jtunGiven) {
    cdb -= h->tTunSatCur * (et - 1);
    gdb += h->tTunSatCur * et / vtetun;
    db += -h->tTunSatCur_dT * (et - 1) - h->tTunSatCur * et * vd / (vtetun * T);
  }
  double cd = cdb + cdsw, gd = gdb + gdsw;
  // A knee current of 0 (set after set-up, as a parameter sweep may) means no knee.
  if (vd >= -3 * vte && m->ikfGiven && h->ikf > 0 && cd > 1e-18) {
    double s = std::sqrt(cd / h->ikf);
    gd = ((1 + s) * gd - cd * gd / (2 * h->ikf * s)) / (1 + 2 * s + cd / h->ikf) + gmin;
    cd = cd / (1 + s) + gmin * vd;
  } else if (vd < -3 * vte && m->ikrGiven && h->ikr > 0 && cd < -1e-18) {
    double s = std::sqrt(-cd / h->ikr);
    gd = (cd * gd / (2 * h->ikr * s) + (1 + s) * gd) / (1 + 2 * s - cd / h->ikr) + gmin;
    cd = cd / (1 + s) + gmin * vd;
  } else {
    // gmin is added in parallel in every branch so the conductance never falls to zero.
    gd += gmin;
    cd += gmin * vd;
  }
  // The temperature derivative is the area plus sidewall sum, taken before knee limiting and gmin.
  return {cd, gd, db + dsw};
}

// Depletion charge and capacitance of one junction.
void depletion(double vd, double pot, double cap, double grading, double fcpot, double f1, double f2, double f3,
               double* q, double* c) {
  if (cap == 0.0) {
    *q = *c = 0.0;
    return;
  }
  if (vd < fcpot) {
    double a = 1 - vd / pot;
    // sa = a^-grading, formed through exp and log.
    double sa = std::exp(-grading * std::log(a));
    *q = pot * cap * (1 - a * sa) / (1 - grading);
    *c = cap * sa;
  } else {
    double c2 = cap / f2;
    *q = f1 * cap + c2 * (f3 * (vd - fcpot) + grading / (2 * pot) * (vd * vd - fcpot * fcpot));
    *c = c2 * (f3 + grading * vd / pot);
  }
}

}  // namespace

// Chooses each instance's junction voltage and temperature rise, evaluates current and charge,
// writes the states and stamps the Norton equivalent plus optional thermal coupling. Under
// sensitivity perturbation it only writes states.
int DIOload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  double** st = ckt->CKTstates;
  const double* x = ckt->CKTrhsOld;
  // A sensitivity perturbation evaluates only the flagged instances, at the voltage and
  // temperature rise kept in their states, and stamps nothing.
  const SENSinfo* sen = CKTsenInfo(ckt);
  bool perturb = sen && (sen->SENstatus & SEN_PERTURB);
  bool senTran = perturb && sen->SENmode == SEN_TRAN;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    DIOmodel* m = reinterpret_cast<DIOmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(g);
      double* s0 = st[0] + h->gen.GENstate;
      // Without a previous state vector, s1 aliases s0.
      double* s1 = st[1] ? st[1] + h->gen.GENstate : s0;
      bool heat = DIOselfHeating(m, h);
      // check and checkTemp start at 1. Every iteration whose voltage comes from an initialisation
      // rather than the solution therefore reports nonconvergence, unless the branch skips that
      // test.
      int check = 1, checkTemp = heat ? 1 : 0;
      double vd, dT, cd, gd, dIdT;
      bool chosen = true;
      if (perturb) {
        if (!h->senPert) continue;
        // In the first step of a transient sensitivity run, the operating values come from the
        // previous state vector.
        const double* src = senTran && (mode & MODEINITTRAN) ? s1 : s0;
        vd = src[DIO_VD];
        dT = src[DIO_DELTEMP];
      } else if (mode & MODEINITSMSIG) {
        vd = s0[DIO_VD];
        dT = s0[DIO_DELTEMP];
      } else if (mode & MODEINITTRAN) {
        vd = s1[DIO_VD];
        dT = s1[DIO_DELTEMP];
      } else if ((mode & MODEINITJCT) && (mode & MODETRANOP) && (mode & MODEUIC)) {
        vd = h->initCond;
        dT = 0;
      } else if ((mode & MODEINITJCT) && h->off) {
        vd = dT = 0;
      } else if (mode & MODEINITJCT) {
        vd = h->tVcrit;
        dT = 0;
      } else if ((mode & MODEINITFIX) && h->off) {
        vd = dT = 0;
      } else {
        chosen = false;
        vd = dT = 0;
      }
      double T = h->temp;
      if (chosen) {
        // With self-heating, the temperature-dependent parameters are recomputed at the stored
        // rise.
        if (heat) DIOtempUpdate(m, h, h->temp + dT, ckt);
      } else {
        double vdraw, dTraw;
        if (mode & MODEINITPRED) {
          // The predictor copies the previous step's slots into the present ones and then
          // extrapolates vd and dT from the history.
          for (int k : {DIO_VD, DIO_ID, DIO_GD, DIO_DELTEMP, DIO_DIDT, DIO_QTH}) s0[k] = s1[k];
          vdraw = DEVpredictState(ckt, h->gen.GENstate + DIO_VD);
          dTraw = DEVpredictState(ckt, h->gen.GENstate + DIO_DELTEMP);
        } else {
          vdraw = x[h->posPrime] - x[h->negNode];
          dTraw = heat ? x[h->tempNode] : 0.0;
          // The thermal charge follows from the solution's temperature rise and is integrated
          // later.
          s0[DIO_QTH] = m->cth0 * dTraw;
        }
        double vdold = s0[DIO_VD], dTold = s0[DIO_DELTEMP];
        // Bypass predicts the current from the stored linearisation. If both the voltage change
        // and the predicted current change fall within relative plus absolute tolerance, the
        // stored values are reused. The jump to the stamp skips evaluation, state writes and the
        // nonconvergence flag.
        if (!(mode & MODEINITPRED) && ckt->CKTbypassOn) {
          double idold = s0[DIO_ID], gdold = s0[DIO_GD], dIdTold = s0[DIO_DIDT];
          double cdhat = idold + gdold * (vdraw - vdold) + dIdTold * (dTraw - dTold);
          double tol = ckt->CKTrelativeTol;
          bool bypass = std::fabs(vdraw - vdold) < tol * std::max(std::fabs(vdraw), std::fabs(vdold)) + ckt->CKTvoltageTol &&
                        std::fabs(cdhat - idold) < tol * std::max(std::fabs(cdhat), std::fabs(idold)) + ckt->CKTcurrentTol;
          // With a temperature node, the rise must also be settled, within 1e4 times the voltage
          // tolerance.
          if (bypass && h->tempNode != 0)
            bypass = std::fabs(dTraw - dTold) <
                     tol * std::max(std::fabs(dTraw), std::fabs(dTold)) + 1e4 * ckt->CKTvoltageTol;
          if (bypass) {
            vd = vdold;
            cd = idold;
            gd = gdold;
            dT = dTold;
            dIdT = dIdTold;
            goto stamp;
          }
        }
        {
          double vt = KoverQ * T;
          double vte = m->n * vt, vtebrk = m->nbv * vt;
          int limited = 0;
          // Deep reverse bias, past 10·vtebrk short of breakdown, is limited on the mirrored
          // voltage -(vd+bv). With bv = 5 and vtebrk = 0.026 the threshold is -4.74 V. vdraw = -6
          // becomes 1 V past breakdown, is limited there and then mapped back.
          if (m->bvGiven && vdraw < std::min(0.0, 10 * vtebrk - h->tBrkdwnV)) {
            double bv = h->tBrkdwnV;
            vd = -(pnjlim(-(vdraw + bv), -(vdold + bv), vtebrk, h->tVcrit, &limited) + bv);
          } else {
            vd = pnjlim(vdraw, vdold, vte, h->tVcrit, &limited);
          }
          check = limited;
          if (heat) {
            int tl = 0;
            // The temperature rise is limited logarithmically with bound 100 before the
            // temperature-dependent parameters are refreshed.
            dT = limitlog(dTraw, dTold, 100, &tl);
            checkTemp = tl;
            DIOtempUpdate(m, h, h->temp + dT, ckt);
          } else {
            dT = 0;
          }
        }
      }
      {
        double Tnow = h->temp + (heat ? dT : 0.0);
        Currents c = junction(m, h, vd, Tnow, ckt->CKTgminValue);
        cd = c.cd;
        gd = c.gd;
        dIdT = c.dIdT;
      }
      {
        double gcth = 0, ceqth = 0;
        // Charges are needed in transient, AC, DC sweep and small-signal initialisation, and for a
        // UIC transient operating point.
        if ((mode & (MODETRAN | MODEAC | MODEDCTRANCURVE | MODEINITSMSIG)) ||
            ((mode & MODETRANOP) && (mode & MODEUIC))) {
          double qa, ca, qs, cs;
          depletion(vd, h->tJctPot, h->tJctCap, h->tGradingCoeff, h->tDepCap, h->tF1, h->tF2, h->tF3, &qa, &ca);
          depletion(vd, h->tJctSWPot, h->tJctSWCap, m->mjsw, h->tDepSWCap, h->tF1, h->tF2SW, h->tF3SW, &qs, &cs);
          // Diffusion charge tt·cd plus both depletion charges; capd is the total small-signal
          // capacitance, including metal and poly.
          s0[DIO_QD] = h->tTransitTime * cd + qa + qs;
          h->capd = h->tTransitTime * gd + ca + cs + h->cmetal + h->cpoly;
          // A UIC transient operating point stores the charge only and integrates nothing.
          if (!((mode & MODETRANOP) && (mode & MODEUIC))) {
            // Small-signal initialisation saves the capacitance in the CQD slot and stops without
            // stamping. A perturbed evaluation also saves current, conductance and temperature
            // derivative for the sensitivity code.
            if (mode & MODEINITSMSIG) {
              s0[DIO_CQD] = h->capd;
              if (perturb) {
                s0[DIO_ID] = cd;
                s0[DIO_GD] = gd;
                s0[DIO_DIDT] = dIdT;
              }
              continue;
            }
            // A transient sensitivity evaluation needs only the current and charge.
            if (senTran) {
              s0[DIO_ID] = cd;
              continue;
            }
            // On the first step the charge is copied into the previous state, so the first
            // integration sees no charge change.
            if (mode & MODEINITTRAN) s1[DIO_QD] = s0[DIO_QD];
            double geq = 0, ceq = 0;
            // NIintegrateState gives the companion conductance geq and leaves the capacitor
            // current in the CQD slot; both are added to the junction's values.
            int err = NIintegrateState(ckt, &geq, &ceq, h->capd, h->gen.GENstate + DIO_QD);
            if (err) return err;
            gd += geq;
            cd += s0[DIO_CQD];
            if (mode & MODEINITTRAN) s1[DIO_CQD] = s0[DIO_CQD];
            if (heat) {
              // The thermal capacitance cth0 is integrated the same way into gcth and ceqth for
              // the temperature node.
              err = NIintegrateState(ckt, &gcth, &ceqth, m->cth0, h->gen.GENstate + DIO_QTH);
              if (err) return err;
              if (mode & MODEINITTRAN) s1[DIO_CQTH] = s0[DIO_CQTH];
            }
          }
        }
        if (!perturb && !((mode & MODEINITFIX) && h->off) && (check || checkTemp)) {
          ckt->CKTnonconCount++;
          ckt->CKTblameInstance = g;
        }
        // These states feed the next iteration's bypass, the convergence test and the predictor.
        s0[DIO_VD] = vd;
        s0[DIO_ID] = cd;
        s0[DIO_GD] = gd;
        s0[DIO_DELTEMP] = dT;
        s0[DIO_DIDT] = dIdT;
        if (perturb) continue;
        // Thermal companion values stay on the instance, so a bypassed iteration stamps the last
        // computed ones.
        h->gcTt = gcth;
        h->ceqTh = ceqth;
      }
    stamp : {
      double gs = h->tConductance;
      // Norton equivalent: cd = 1 mA, gd = 40 mS and vd = 0.7 V give cdeq = -27 mA.
      double cdeq = cd - gd * vd;
      int p = DIOpos(h), n = h->negNode, pp = h->posPrime;
      ckt->CKTrhs[n] += cdeq;
      ckt->CKTrhs[pp] -= cdeq;
      *h->posPos += gs;
      *h->negNeg += gd;
      *h->posPrimePosPrime += gd + gs;
      *h->posPosPrime -= gs;
      *h->negPosPrime -= gd;
      *h->posPrimePos -= gs;
      *h->posPrimeNeg -= gd;
      // Dissipated power ith = vrs²·gs + cd·vd is linearised in vrs, vd and dT. The temperature
      // row gets ith minus those linear terms minus the thermal capacitor's equivalent current.
      // The electrical rows get the currents' temperature coupling.
      if (heat) {
        double ceqth = h->ceqTh;
        double vrs = x[p] - x[pp];
        double dIrs_dT = h->tConductance_dT * vrs;
        double dIth_dVrs = 2 * vrs * gs;
        double dIth_dVd = cd + gd * vd;
        double dIth_dT = vrs * dIrs_dT + vd * dIdT;
        double ith = vrs * vrs * gs + cd * vd;
        h->dIth_dVrs = dIth_dVrs;
        h->dIth_dVd = dIth_dVd;
        h->dIth_dT = dIth_dT;
        h->dIrs_dT = dIrs_dT;
        int t = h->tempNode;
        ckt->CKTrhs[p] += dIrs_dT * dT;
        ckt->CKTrhs[pp] += dT * dIdT - dIrs_dT * dT;
        ckt->CKTrhs[n] -= dT * dIdT;
        ckt->CKTrhs[t] += ith - vd * dIth_dVd - vrs * dIth_dVrs - dT * dIth_dT - ceqth;
        *h->tempPos -= dIth_dVrs;
        *h->tempPosPrime += dIth_dVrs - dIth_dVd;
        *h->tempNeg += dIth_dVd;
        *h->tempTemp += 1 / m->rth0 - dIth_dT + h->gcTt;
        *h->posTemp += dIrs_dT;
        *h->posPrimeTemp += dIdT - dIrs_dT;
        *h->negTemp -= dIdT;
      }
    }
    }
  }
  return OK;
}

// Compares the stored current with its linearised prediction at the present solution. The first
// instance outside tolerance raises the count once and ends the test.
int DIOconvTest(GENmodel* models, CKTcircuit* ckt) {
  const double* x = ckt->CKTrhsOld;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    DIOmodel* m = reinterpret_cast<DIOmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(g);
      const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
      double vd = x[h->posPrime] - x[h->negNode];
      double dT = DIOselfHeating(m, h) ? x[h->tempNode] : 0.0;
      double cdhat = (dT - s0[DIO_DELTEMP]) * s0[DIO_DIDT] + (vd - s0[DIO_VD]) * s0[DIO_GD] + s0[DIO_ID];
      double cd = s0[DIO_ID];
      double tol = ckt->CKTrelativeTol * std::max(std::fabs(cdhat), std::fabs(cd)) + ckt->CKTcurrentTol;
      if (std::fabs(cdhat - cd) > tol) {
        ckt->CKTnonconCount++;
        ckt->CKTblameInstance = g;
        return OK;
      }
    }
  }
  return OK;
}

int DIOtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel*, DIOinstance* h) {
    // Limits the time step by the truncation error of the junction charge in the DIO_QD slot.
    CKTchargeTruncError(h->gen.GENstate + DIO_QD, ckt, timeStep);
  });
  return OK;
}

int DIOsetic(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel*, DIOinstance* h) {
    // Only instances without an explicit initial condition take the voltage from the present
    // solution, across the external anode and the cathode.
    if (!h->icGiven) h->initCond = ckt->CKTrhs[DIOpos(h)] - ckt->CKTrhs[h->negNode];
  });
  return OK;
}
