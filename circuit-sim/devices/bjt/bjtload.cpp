// BJT load: branch voltages with initialisation, limiting and bypass, the Gummel-Poon
// equations with quasi-saturation, excess phase and charges, integration, state storage and
// stamps; the convergence test and the time-step control from the charges.
#include <algorithm>
#include <cmath>

#include "bjtdefs.h"
#include "niter.h"
#include "sensinfo.h"

namespace {

// kq multiplied by an instance temperature gives vt, which scales every junction exponent.
constexpr double kq = 8.617330337217213e-5;
constexpr double eulerE = 2.718281828459045;

// Junction diode: current and conductance, with the cubic tail below -3 n vt.
void diode(double v, double is, double n, double vt, double* i, double* g) {
  // Above -3 n vt the exponential applies; below, a cubic tail with a = (3 n vt / (v e))^3 meets
  // it. At v = -3 n vt, a = -e^-3, so i = is (e^-3 - 1) and g = is e^-3 / (n vt), the same values
  // as the exponential.
  const double vtn = n * vt;
  if (v >= -3 * vtn) {
    double e = std::exp(v / vtn);
    *i = is * (e - 1);
    *g = is * e / vtn;
  } else {
    double a = 3 * vtn / (v * eulerE);
    a = a * a * a;
    *i = -is * (1 + a);
    *g = 3 * is * a / v;
  }
}

// Depletion charge and capacitance of one junction (with the linear continuation above fc).
void depletionCharge(double v, double cz, double vj, double mj, double fcv, double f1, double f2, double f3, double* q,
                     double* c) {
  // Below fcv the charge is vj cz (1 - (1 - v/vj)^(1-mj)) / (1 - mj). From fcv on, the charge is
  // quadratic in v, with a capacitance growing linearly, continued from fcv through f1, f2 and f3.
  if (v < fcv) {
    double arg = 1 - v / vj, sarg = std::exp(-mj * std::log(arg));
    *q = vj * cz * (1 - arg * sarg) / (1 - mj);
    *c = cz * sarg;
  } else {
    double c2 = cz / f2;
    *q = cz * f1 + c2 * (f3 * (v - fcv) + mj / (2 * vj) * (v * v - fcv * fcv));
    *c = c2 * (f3 + mj * v / vj);
  }
}

struct Voltages {
  double vbe, vbc, vbcx, vrci, vbx, vsub;
};

// Voltage of node a minus node b in the previous iterate CKTrhsOld.
double volt(const CKTcircuit* ckt, int a, int b) { return ckt->CKTrhsOld[a] - ckt->CKTrhsOld[b]; }

}  // namespace

int BJTload(GENmodel* models, CKTcircuit* ckt) {
  const unsigned mode = ckt->CKTmodeWord;
  // A sensitivity perturbation evaluates only the flagged instances, at the junction
  // voltages kept in their states, and stamps nothing.
  const SENSinfo* sen = CKTsenInfo(ckt);
  const bool perturb = sen && (sen->SENstatus & SEN_PERTURB);
  // At the start of a transient perturbation, the voltages come from the previous time point's
  // states instead of the present ones.
  const bool senTranStart = perturb && sen->SENmode == SEN_TRAN && (mode & MODEINITTRAN);
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    // ts applies both the device polarity and the subs factor to the substrate voltage and
    // current.
    const double type = m->type, ts = m->type * m->subs;
    const double td = m->excessphasefactor;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      if (perturb && !h->senpert) continue;
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      // Null when the circuit keeps no such state vector.
      double* s1 = ckt->CKTstates[1] ? ckt->CKTstates[1] + g->GENstate : nullptr;
      double* s2 = ckt->CKTstates[2] ? ckt->CKTstates[2] + g->GENstate : nullptr;
      const double vt = kq * h->temp;
      const double gmin = ckt->CKTgminValue;
      // icheck marks an evaluation as not converged. It starts at 1, so the initialisation modes
      // are always reported; only a perturbation or the limiting steps rewrite it.
      int icheck = 1;
      Voltages v{};
      bool fresh = false;  // voltages from the solution: limit and maybe bypass
      // outer reads the voltages across the external B-C junction and the substrate junction from
      // the solution.
      auto outer = [&]() {
        v.vbx = type * volt(ckt, h->basenode, h->colprimenode);
        v.vsub = ts * volt(ckt, h->substnode, h->substconnode);
      };
      if (perturb) {
        const double* src = senTranStart && s1 ? s1 : s0;
        v.vbe = src[BJTvbe], v.vbc = src[BJTvbc], v.vbcx = src[BJTvbcx], v.vrci = src[BJTvrci];
        v.vbx = h->senVbx, v.vsub = src[BJTvsub];
        icheck = 0;
      } else if (mode & MODEINITSMSIG) {
        v.vbe = s0[BJTvbe], v.vbc = s0[BJTvbc], v.vbcx = s0[BJTvbcx], v.vrci = s0[BJTvrci];
        outer();
      } else if (mode & MODEINITTRAN) {
        v.vbe = s1[BJTvbe], v.vbc = s1[BJTvbc], v.vbcx = s1[BJTvbcx], v.vrci = s1[BJTvrci];
        if ((mode & MODETRAN) && (mode & MODEUIC)) {
          v.vbx = type * (h->icvbe - h->icvce);
          v.vsub = 0;
        } else {
          outer();
        }
      } else if (mode & MODEINITJCT) {
        if ((mode & MODETRANOP) && (mode & MODEUIC)) {
          v.vbe = type * h->icvbe;
          v.vbc = v.vbx = v.vbcx = v.vbe - type * h->icvce;
        } else if (!h->off) {
          v.vbe = h->t_vcrit;
        }
      } else if ((mode & MODEINITFIX) && h->off) {
        // all zero
      } else {
        // Normal iteration: voltages come from the predictor or the latest solution, and are later
        // limited and possibly bypassed.
        fresh = true;
        if (mode & MODEINITPRED) {
          // Linear extrapolation from the last two time points, where x is the present step over
          // the previous one; e.g. x = 1 gives 2 s1 - s2.
          const double x = ckt->CKTcurStep / ckt->CKTpastSteps[1];
          // Copies vbe through go, gx, vsub, and irci with its three derivatives from the previous
          // time point, so the limiting below compares against them.
          for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 18, 23, 26, 27, 28, 29}) s0[k] = s1[k];
          v.vbe = (1 + x) * s1[BJTvbe] - x * s2[BJTvbe];
          v.vbc = (1 + x) * s1[BJTvbc] - x * s2[BJTvbc];
          v.vbcx = (1 + x) * s1[BJTvbcx] - x * s2[BJTvbcx];
          v.vrci = (1 + x) * s1[BJTvrci] - x * s2[BJTvrci];
        } else {
          v.vbe = type * volt(ckt, h->baseprimenode, h->emitprimenode);
          v.vbc = type * volt(ckt, h->baseprimenode, h->colprimenode);
          v.vbcx = type * volt(ckt, h->baseprimenode, h->collcxnode);
          v.vrci = type * volt(ckt, h->collcxnode, h->colprimenode);
        }
        v.vbx = type * volt(ckt, h->basenode, h->colprimenode);
      }

      double cc = 0, cb = 0, gpi = 0, gmu = 0, gm_ = 0, go = 0, gx = 0, geqcb = 0, gcsub = 0, geqbx = 0;
      double isub = 0, gsub = 0, irci = 0, irci_vrci = 0, irci_vbci = 0, irci_vbcx = 0, gbcx = 0, cqbcx = 0;
      bool bypassed = false;
      // Bypass is tried only on voltages read from the solution, never right after prediction.
      // When every voltage and both linearly predicted currents lie within tolerance, the stored
      // state is reused instead of re-evaluating.
      if (fresh && ckt->CKTbypassOn && !(mode & MODEINITPRED)) {
        // The tolerance is relativeTol times the larger magnitude, plus the absolute tolerance t.
        auto tol = [&](double a, double b, double t) { return ckt->CKTrelativeTol * std::max(std::fabs(a), std::fabs(b)) + t; };
        const double dvbe = v.vbe - s0[BJTvbe], dvbc = v.vbc - s0[BJTvbc];
        // Currents predicted from the stored linearisation at the new voltages; e.g. a rise dvbe
        // in vbe adds (gm + go) dvbe to cc.
        const double cchat = s0[BJTcc] + (s0[BJTgm] + s0[BJTgo]) * dvbe - (s0[BJTgo] + s0[BJTgmu]) * dvbc;
        const double cbhat = s0[BJTcb] + s0[BJTgpi] * dvbe + s0[BJTgmu] * dvbc;
        const double vn = ckt->CKTvoltageTol, at = ckt->CKTcurrentTol;
        if (std::fabs(dvbe) < tol(v.vbe, s0[BJTvbe], vn) && std::fabs(dvbc) < tol(v.vbc, s0[BJTvbc], vn) &&
            std::fabs(v.vbcx - s0[BJTvbcx]) < tol(v.vbcx, s0[BJTvbcx], vn) &&
            std::fabs(v.vrci - s0[BJTvrci]) < tol(v.vrci, s0[BJTvrci], vn) &&
            std::fabs(cchat - s0[BJTcc]) < tol(cchat, s0[BJTcc], at) &&
            std::fabs(cbhat - s0[BJTcb]) < tol(cbhat, s0[BJTcb], at)) {
          bypassed = true;
          // The stored values are taken whole, so the stamps below reuse the previous
          // linearisation unchanged.
          v.vbe = s0[BJTvbe], v.vbc = s0[BJTvbc], v.vbcx = s0[BJTvbcx], v.vrci = s0[BJTvrci];
          cc = s0[BJTcc], cb = s0[BJTcb], gpi = s0[BJTgpi], gmu = s0[BJTgmu], gm_ = s0[BJTgm], go = s0[BJTgo];
          gx = s0[BJTgx], geqcb = s0[BJTgeqcb], gcsub = s0[BJTgcsub], geqbx = s0[BJTgeqbx], v.vsub = s0[BJTvsub];
          isub = s0[BJTcdsub], gsub = s0[BJTgdsub], irci = s0[BJTirci], irci_vrci = s0[BJTirci_vrci];
          irci_vbci = s0[BJTirci_vbci], irci_vbcx = s0[BJTirci_vbcx], gbcx = s0[BJTgbcx], cqbcx = s0[BJTcqbcx];
        }
      }

      if (!bypassed) {
        if (fresh) {
          // vsub is read here, so it is limited against its stored value like vbe and vbc.
          v.vsub = ts * volt(ckt, h->substnode, h->substconnode);
          int ichk1 = 0;
          v.vbe = pnjlim(v.vbe, s0[BJTvbe], vt, h->t_vcrit, &icheck);
          v.vbc = pnjlim(v.vbc, s0[BJTvbc], vt, h->t_vcrit, &ichk1);
          int ichk2 = 0;
          // Without a given iss, the limit uses a critical voltage of 50.
          v.vsub = pnjlim(v.vsub, s0[BJTvsub], vt, m->issGiven ? h->t_vcritsub : 50, &ichk2);
          // Limiting of vbc or vsub also marks non-convergence; the vbe limiting writes icheck
          // directly.
          if (ichk1 || ichk2) icheck = 1;
          // vrci is recomputed from the limited vbc, which keeps vbc = vbcx + vrci.
          v.vrci = v.vbc - v.vbcx;
        }
        const double vbe = v.vbe, vbc = v.vbc, vbcx = v.vbcx, vrci = v.vrci, vsub = v.vsub;
        // Junction currents.
        double ibei, gbei, iben = 0, gben = 0, ibci, gbci, ibcn = 0, gbcn = 0;
        diode(vbe, h->t_ibe, h->t_nf, vt, &ibei, &gbei);
        if (h->t_ise != 0) diode(vbe, h->t_ise, h->t_ne, vt, &iben, &gben);
        diode(vbc, h->t_ibc, h->t_nr, vt, &ibci, &gbci);
        if (h->t_isc != 0) diode(vbc, h->t_isc, h->t_nc, vt, &ibcn, &gbcn);
        // The gmin conductance across B-C is carried in the leakage current; its slope is added to
        // gmu below.
        ibcn += gmin * vbc;
        // Substrate diode.
        if (!m->issGiven) {
          isub = gmin * vsub;
          gsub = gmin;
        } else {
          const double vts = h->t_ns * vt;
          if (vsub > -3 * vts) {
            // The exponent is capped at 709 so that exp stays finite in double precision.
            double e = std::exp(std::min(vsub / vts, 709.0));
            isub = h->t_iss * (e - 1) + gmin * vsub;
            gsub = h->t_iss * e / vts + gmin;
          } else {
            double a = 3 * vts / (vsub * eulerE);
            a = a * a * a;
            isub = gmin * vsub - h->t_iss * (1 + a);
            gsub = 3 * h->t_iss * a / vsub + gmin;
          }
        }
        // Quasi-saturation.
        double qbcxAdd = 0, cbcxAdd = 0, qbcx = 0;
        h->capbcx = 0;
        // With rco given, irci flows between collcxnode and colprimenode, with its derivatives in
        // vrci, vbc and vbcx.
        if (m->rcoGiven) {
          if (vrci > 0) {
            auto K = [&](double x) { return std::sqrt(1 + h->t_gamma * std::exp(x / vt)); };
            auto dK = [&](double x, double k) { return h->t_gamma * std::exp(x / vt) / (2 * vt * k); };
            const double Kbci = K(vbc), dKbci = dK(vbc, Kbci), Kbcx = K(vbcx), dKbcx = dK(vbcx, Kbcx);
            const double rKp1 = (Kbci + 1) / (Kbcx + 1);
            // The current is divided by xvar = |vrci|/vo + 1, so it saturates as vrci grows; e.g.
            // vrci = vo halves the ohmic current.
            const double xvar = std::fabs(vrci) / h->t_vo + 1;
            const double iohm = ((Kbci - Kbcx - std::log(rKp1)) * vt + vrci) / h->t_rco;
            irci = iohm / xvar + gmin * vrci;
            irci_vrci = 1 / h->t_rco / xvar - vrci / (std::fabs(vrci) * h->t_vo) * iohm / (xvar * xvar) + gmin;
            // The slope of ln((Kbci + 1) / (Kbcx + 1)) in vbc is dKbci / (Kbci + 1).
            irci_vbci = (dKbci - dKbci / (Kbci + 1)) * vt / h->t_rco / xvar;
            irci_vbcx = (-dKbcx + (Kbci + 1) * dKbcx / ((Kbcx + 1) * (Kbcx + 1) * rKp1)) * vt / h->t_rco / xvar;
            // The charge qco Kbci joins the B-C charge, while qco Kbcx is kept as its own state;
            // each capacitance comes from the matching K slope.
            qbcxAdd = m->qco * Kbci;
            cbcxAdd = m->qco * dKbci;
            qbcx = m->qco * Kbcx;
            h->capbcx = m->qco * dKbcx;
          } else {
            irci = vrci / h->t_rco + gmin * vrci;
            irci_vrci = 1 / h->t_rco + gmin;
          }
        }
        // Base charge.
        const double q1 = 1 / (1 - h->t_invvaf * vbc - h->t_invvar * vbe);
        double qbase, dqbdve, dqbdvc;
        if (h->t_invikf == 0 && h->t_invikr == 0) {
          qbase = q1;
          dqbdve = h->t_invvar * q1 * q1;
          dqbdvc = h->t_invvaf * q1 * q1;
        } else {
          // arg is floored at zero. At exactly zero the root is taken as 1, so the division by s
          // in the slopes stays finite.
          const double arg = std::max(0.0, 1 + 4 * (h->t_invikf * ibei + h->t_invikr * ibci));
          if (!m->nkfGiven) {
            const double s = arg == 0 ? 1 : std::sqrt(arg);
            qbase = q1 * (1 + s) / 2;
            dqbdve = q1 * (qbase * h->t_invvar + h->t_invikf * gbei / s);
            dqbdvc = q1 * (qbase * h->t_invvaf + h->t_invikr * gbci / s);
          } else {
            // With nkf given, the square root becomes arg^nkf.
            const double s = arg == 0 ? 1 : std::pow(arg, m->nkf);
            qbase = q1 * (1 + s) / 2;
            // At arg = 0 the knee term has no slope of its own.
            const double k = arg == 0 ? 0 : 2 * s * m->nkf / arg;
            dqbdve = q1 * (qbase * h->t_invvar + h->t_invikf * gbei * k);
            dqbdvc = q1 * (qbase * h->t_invvaf + h->t_invikr * gbci * k);
          }
        }
        // Excess phase.
        double ccEx = 0, iex = ibei, gex = gbei;
        // In transient and AC modes with a nonzero delay, the forward current passes through a
        // second-order recursion over the two previous values kept in the cexbc slot.
        if ((mode & (MODETRAN | MODEAC)) && td != 0) {
          const double step = ckt->CKTcurStep, prev = ckt->CKTpastSteps[1];
          // With step = td: a1 becomes 3 after the squaring, a2 = 3, den = 7 and a3 = 3/7. So iex
          // = 3/7 ibei, and with equal steps ccEx = (5 s1 - s2) / 7.
          double a1 = step / td;
          const double a2 = 3 * a1;
          a1 = a2 * a1;
          const double den = 1 + a1 + a2, a3 = a1 / den;
          // On the first transient step both history slots start at ibei / qbase. In the example
          // above, 4/7 of it from ccEx plus 3/7 from iex gives back that same value.
          if (mode & MODEINITTRAN) {
            s1[BJTcexbc] = ibei / qbase;
            s2[BJTcexbc] = s1[BJTcexbc];
          }
          ccEx = ((1 + step / prev + a2) * s1[BJTcexbc] - s2[BJTcexbc] * step / prev) / den;
          iex = ibei * a3;
          gex = gbei * a3;
          s0[BJTcexbc] = iex / qbase + ccEx;
        }
        // The collector current is the transport term over qbase, less the reverse base current
        // and the B-C leakage. The base current is both junction currents over their betas, plus
        // the leakages and gmin.
        cc = ccEx + (iex - ibci) / qbase - ibci / h->t_br - ibcn;
        cb = ibei / h->t_bf + gmin * vbe + iben + ibci / h->t_br + ibcn;
        // Base resistance.
        double rbpb;
        // Without irb the total is (rb - rbm) / qbase + rbm; e.g. rb = 100, rbm = 10 and qbase =
        // 1.5 give 70 and gx = 1/70.
        if (h->t_irb == 0) {
          rbpb = (h->t_rb - h->t_rbm) / qbase;
        } else {
          // With irb the resistance follows the base current through z and tan z; cb/irb is
          // floored at 1e-9 to keep z finite.
          const double a = std::max(cb / h->t_irb, 1e-9);
          const double z = (std::sqrt(1 + 14.59025 * a) - 1) / 2.4317 / std::sqrt(a);
          const double tz = std::tan(z);
          rbpb = 3 * (h->t_rb - h->t_rbm) * (tz - z) / (z * tz * tz);
        }
        gx = rbpb + h->t_rbm;
        // A total resistance of zero leaves gx at zero instead of dividing by it.
        if (gx != 0) gx = 1 / gx;
        gpi = gbei / h->t_bf + gben + gmin;
        // go and gm come from differentiating (iex - ibci) / qbase using the slopes of qbase; gm
        // has go taken out, so the two are stamped separately.
        go = (dqbdvc * (iex - ibci) / qbase + gbci) / qbase;
        gm_ = (gex - (iex - ibci) * dqbdve / qbase) / qbase - go;
        gmu = gbci / h->t_br + gbcn + gmin;

        // Charges are computed for the UIC operating point, small-signal set-up, DC sweep, AC and
        // transient; plain DC iterations skip them.
        const bool charges = ((mode & MODETRANOP) && (mode & MODEUIC)) ||
                             (mode & (MODEINITSMSIG | MODEDCTRANCURVE | MODEAC | MODETRAN));
        if (charges) {
          const double czbc = m->xcjc * h->t_cjc, czbx = h->t_cjc - czbc;
          // With forward bias and a transit time, the diffusion current is scaled by xtf, the vbc
          // exponential and (ibei / (ibei + itf))^2. This gives the charge tf ibeiq, its
          // capacitance and the cross term geqcb in vbc.
          double ibeiq = ibei, gbeiq = gbei;
          if (h->t_tf != 0 && vbe > 0) {
            double tfc = 0;
            double ib = ibei, gb = gbei;
            if (m->xtf != 0) {
              const double ovtf = m->transtimevbcfact;
              double tfx = m->xtf;
              if (ovtf != 0) tfx *= std::exp(vbc * ovtf);
              double tfg = tfx;
              if (h->t_itf != 0) {
                const double r = ibei / (ibei + h->t_itf);
                tfx *= r * r;
                tfg = tfx * (3 - 2 * r);
              }
              gb = gbei * (1 + tfg);
              tfc = ibei * tfx * ovtf;
              ib = ibei * (1 + tfx);
            }
            ibeiq = ib / qbase;
            gbeiq = (gb - ibeiq * dqbdve) / qbase;
            geqcb = h->t_tf * (tfc - ibeiq * dqbdvc) / qbase;
          } else {
            geqcb = 0;
          }
          double qbe, qbc, qbx, qsub;
          // Each junction capacitance is the depletion value plus the transit time times its
          // diffusion conductance.
          depletionCharge(vbe, h->t_cje, h->t_vje, h->t_mje, h->t_fcvje, h->t_f1be, h->t_f2be, h->t_f3be, &qbe, &h->cpi);
          qbe += h->t_tf * ibeiq;
          h->cpi += h->t_tf * gbeiq;
          depletionCharge(vbc, czbc, h->t_vjc, h->t_mjc, h->t_fcvjc, h->t_f1bc, h->t_f2bc, h->t_f3bc, &qbc, &h->cmu);
          qbc += h->t_tr * ibci;
          h->cmu += h->t_tr * gbci;
          depletionCharge(v.vbx, czbx, h->t_vjc, h->t_mjc, h->t_fcvjc, h->t_f1bc, h->t_f2bc, h->t_f3bc, &qbx, &h->cbx);
          // Substrate: power law under reverse bias; at or above zero the charge is quadratic in
          // vsub, so the capacitance starts at cjs and grows linearly.
          if (vsub < 0) {
            const double arg = 1 - vsub / h->t_vjs, sarg = std::exp(-h->t_mjs * std::log(arg));
            qsub = h->t_vjs * h->t_cjs * (1 - arg * sarg) / (1 - h->t_mjs);
            h->csub = h->t_cjs * sarg;
          } else {
            qsub = vsub * h->t_cjs * (1 + h->t_mjs * vsub / (2 * h->t_vjs));
            h->csub = h->t_cjs * (1 + h->t_mjs * vsub / h->t_vjs);
          }
          // The quasi-saturation charge adds to the internal B-C charge.
          qbc += qbcxAdd;
          h->cmu += cbcxAdd;
          s0[BJTqbe] = qbe;
          s0[BJTqbc] = qbc;
          s0[BJTqsub] = qsub;
          s0[BJTqbx] = qbx;
          s0[BJTqbcx] = qbcx;

          // The UIC operating point only records the charges; nothing is integrated.
          if ((mode & MODETRANOP) && (mode & MODEUIC)) {
            // charges only
          } else if (mode & MODEINITSMSIG) {
            s0[BJTcqbe] = h->cpi;
            s0[BJTcqbc] = h->cmu;
            s0[BJTcqsub] = h->csub;
            s0[BJTcqbx] = h->cbx;
            s0[BJTcexbc] = geqcb;
            s0[BJTcqbcx] = h->capbcx;
            if (!perturb) continue;
          } else {
            // On the first transient step the previous charges are set equal to the present ones,
            // so the integration starts with no change in charge.
            if (mode & MODEINITTRAN) {
              for (int k : {BJTqbe, BJTqbc, BJTqbx, BJTqsub, BJTqbcx}) s1[k] = s0[k];
            }
            double geq = 0, ceq = 0;
            // NIintegrateState turns each charge into a companion conductance geq, added to gpi or
            // gmu. The charge currents then read from the cq slots join cb and cc, and geqcb is
            // scaled by the first integration coefficient.
            int err = NIintegrateState(ckt, &geq, &ceq, h->cpi, g->GENstate + BJTqbe);
            if (err) return err;
            gpi += geq;
            geqcb *= ckt->CKTintegCoeffs[0];
            err = NIintegrateState(ckt, &geq, &ceq, h->cmu, g->GENstate + BJTqbc);
            if (err) return err;
            gmu += geq;
            cb += s0[BJTcqbe] + s0[BJTcqbc];
            cc -= s0[BJTcqbc];
            // The quasi-saturation charge is integrated into gbcx and its current cqbcx, both
            // stamped later.
            if (m->rcoGiven) {
              err = NIintegrateState(ckt, &gbcx, &ceq, h->capbcx, g->GENstate + BJTqbcx);
              if (err) return err;
              cqbcx = s0[BJTcqbcx];
            }
            if (mode & MODEINITTRAN) {
              s1[BJTcqbe] = s0[BJTcqbe];
              s1[BJTcqbc] = s0[BJTcqbc];
              s1[BJTcqbcx] = s0[BJTcqbcx];
            }
          }
        }
        // Every evaluation with icheck set counts as not converged and names this instance, except
        // an off device in INITFIX.
        if (!((mode & MODEINITFIX) && h->off) && icheck) {
          ckt->CKTnonconCount++;
          ckt->CKTblameInstance = g;
        }
        // The substrate and external B-C charges are integrated only in transient and AC modes.
        if (mode & (MODETRAN | MODEAC)) {
          double ceq = 0;
          int err = NIintegrateState(ckt, &gcsub, &ceq, h->csub, g->GENstate + BJTqsub);
          if (err) return err;
          err = NIintegrateState(ckt, &geqbx, &ceq, h->cbx, g->GENstate + BJTqbx);
          if (err) return err;
          if (mode & MODEINITTRAN) {
            s1[BJTcqbx] = s0[BJTcqbx];
            s1[BJTcqsub] = s0[BJTcqsub];
          }
        }
        // The state keeps the limited voltages and the results for bypass, the convergence test,
        // prediction and the small-signal loads.
        s0[BJTvbe] = vbe, s0[BJTvbc] = vbc, s0[BJTvbcx] = vbcx, s0[BJTvrci] = vrci;
        s0[BJTcc] = cc, s0[BJTcb] = cb, s0[BJTgpi] = gpi, s0[BJTgmu] = gmu, s0[BJTgm] = gm_, s0[BJTgo] = go;
        s0[BJTgx] = gx, s0[BJTgeqcb] = geqcb, s0[BJTgcsub] = gcsub, s0[BJTgeqbx] = geqbx;
        s0[BJTvsub] = vsub, s0[BJTcdsub] = isub, s0[BJTgdsub] = gsub;
        s0[BJTirci] = irci, s0[BJTirci_vrci] = irci_vrci, s0[BJTirci_vbci] = irci_vbci;
        s0[BJTirci_vbcx] = irci_vbcx, s0[BJTgbcx] = gbcx;
      }

      // A perturbation stops after the evaluation; nothing is stamped.
      if (perturb) continue;
      // senVbx keeps vbx for a later perturbation, which reads it from here instead of from the
      // states.
      h->senVbx = v.vbx;

      // Stamps.
      const double mm = h->m;
      const double vbe = v.vbe, vbc = v.vbc, vbcx = v.vbcx, vrci = v.vrci, vbx = v.vbx, vsub = v.vsub;
      const double cqsub = s0[BJTcqsub], cqbx = s0[BJTcqbx];
      // Each companion current is the branch current less its linear part at the present voltages,
      // so the stamped conductance plus this source reproduce the current there. ceqsub already
      // includes mm.
      const double gcs = (gcsub + gsub) * mm;
      const double ceqsub = ts * (isub + cqsub - vsub * (gcsub + gsub)) * mm;
      const double ceqbx = type * (cqbx - vbx * geqbx);
      const double ceqbe = type * (cc + cb - vbe * (gm_ + go + gpi) + vbc * (go - geqcb));
      const double ceqbc = type * (-cc + vbe * (gm_ + go) - vbc * (gmu + go));
      double* rhs = ckt->CKTrhs;
      rhs[h->basenode] -= ceqbx * mm;
      rhs[h->colprimenode] += (ceqbx + ceqbc) * mm;
      rhs[h->substconnode] += ceqsub;
      rhs[h->baseprimenode] += (-ceqbe - ceqbc) * mm;
      rhs[h->emitprimenode] += ceqbe * mm;
      rhs[h->substnode] -= ceqsub;
      // Fills the same elements as the AC stamp, with geqbx and gcsub in place of the capacitive
      // terms.
      const double gc = h->t_gc * mm, ge = h->t_ge * mm;
      *h->m_c_c += gc;
      *h->m_b_b += (gx + geqbx) * mm;
      *h->m_e_e += ge;
      *h->m_cp_cp += (gmu + go + geqbx) * mm;
      *h->m_cx_cx += gc;
      *h->m_sc_sc += gcs;
      *h->m_bp_bp += (gx + gpi + gmu + geqcb) * mm;
      *h->m_ep_ep += (h->t_ge + gpi + gm_ + go) * mm;
      *h->m_c_cx -= gc;
      *h->m_b_bp -= gx * mm;
      *h->m_e_ep -= ge;
      *h->m_cx_c -= gc;
      *h->m_cp_bp += (gm_ - gmu) * mm;
      *h->m_cp_ep += (-gm_ - go) * mm;
      *h->m_bp_b -= gx * mm;
      *h->m_bp_cp += (-gmu - geqcb) * mm;
      *h->m_bp_ep -= gpi * mm;
      *h->m_ep_e -= ge;
      *h->m_ep_cp += (geqcb - go) * mm;
      *h->m_ep_bp += (-gpi - gm_ - geqcb) * mm;
      *h->m_s_s += gcs;
      *h->m_sc_s -= gcs;
      *h->m_s_sc -= gcs;
      *h->m_b_cp -= geqbx * mm;
      *h->m_cp_b -= geqbx * mm;
      // irci is linearised in vrci, vbc and vbcx and folded into the collcx and colprime rows;
      // then the bcx charge is stamped as the conductance gq between baseprime and collcx.
      if (m->rcoGiven) {
        const double a = irci_vrci * mm, b = irci_vbci * mm, c = irci_vbcx * mm;
        const double rcii = type * mm * (irci - vrci * irci_vrci - vbc * irci_vbci - vbcx * irci_vbcx);
        rhs[h->collcxnode] -= rcii;
        rhs[h->colprimenode] += rcii;
        *h->m_cx_cx += a - c;
        *h->m_cx_cp -= a + b;
        *h->m_cx_bp += b + c;
        *h->m_cp_cx += c - a;
        *h->m_cp_cp += a + b;
        *h->m_cp_bp -= b + c;
        // The quasi-saturation charge current enters as its companion: the present current
        // less its linear part, in the circuit's polarity.
        const double q = bypassed ? cqbcx : s0[BJTcqbcx], gq = gbcx * mm;
        const double ceqbcx = type * (q - gbcx * vbcx) * mm;
        rhs[h->baseprimenode] -= ceqbcx;
        rhs[h->collcxnode] += ceqbcx;
        *h->m_bp_bp += gq;
        *h->m_cx_cx += gq;
        *h->m_bp_cx -= gq;
        *h->m_cx_bp -= gq;
      }
    }
  }
  return OK;
}

// Recomputes vbe and vbc from the newest solution and compares the currents predicted by the
// stored linearisation with the stored currents. The first instance outside tolerance counts one
// non-convergence and ends the test.
int BJTconvTest(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      const double* s0 = ckt->CKTstates[0] + g->GENstate;
      const double vbe = m->type * volt(ckt, h->baseprimenode, h->emitprimenode);
      const double vbc = m->type * volt(ckt, h->baseprimenode, h->colprimenode);
      const double dvbe = vbe - s0[BJTvbe], dvbc = vbc - s0[BJTvbc];
      const double cchat = s0[BJTcc] + (s0[BJTgm] + s0[BJTgo]) * dvbe - (s0[BJTgo] + s0[BJTgmu]) * dvbc;
      const double cbhat = s0[BJTcb] + s0[BJTgpi] * dvbe + s0[BJTgmu] * dvbc;
      // The tolerance is relativeTol times the larger magnitude plus currentTol; e.g. cc = 1 mA
      // with relativeTol 1e-3 and currentTol 1e-12 allows about 1 uA.
      const double rt = ckt->CKTrelativeTol, at = ckt->CKTcurrentTol;
      if (std::fabs(cchat - s0[BJTcc]) > rt * std::max(std::fabs(cchat), std::fabs(s0[BJTcc])) + at ||
          std::fabs(cbhat - s0[BJTcb]) > rt * std::max(std::fabs(cbhat), std::fabs(s0[BJTcb])) + at) {
        ckt->CKTnonconCount++;
        ckt->CKTblameInstance = g;
        return OK;
      }
    }
  }
  return OK;
}

// Each charge state can shorten the time step through CKTchargeTruncError: the B-E, B-C and
// substrate charges always, the quasi-saturation charge only when rco is given.
int BJTtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    CKTchargeTruncError(h->gen.GENstate + BJTqbe, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + BJTqbc, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + BJTqsub, ckt, timeStep);
    if (m->rcoGiven) CKTchargeTruncError(h->gen.GENstate + BJTqbcx, ckt, timeStep);
  });
  return OK;
}
