// VDMOS convergence test, truncation-error control and safe-operating-area check.
#include <algorithm>
#include <cmath>

#include "devsup.h"
#include "vdmosdefs.h"

namespace {

// Warning counters, one per kind of limit, shared by every instance.
enum : int { SOA_VGS, SOA_VGD, SOA_VDS, SOA_ID, SOA_IDR, SOA_PD, SOA_TE, SOA_COUNT };
// One counter per limit kind, shared by every instance of every VDMOS model; only a call of
// VDMOSsoaCheck with a null circuit zeroes them, so after a reset three checks with a limit of 2
// print a warning twice.
int counters[SOA_COUNT];

// Prints only while the kind's counter is below CKTsoaWarnLimit, so a limit of 0 silences it; the
// returned flag says whether anything was printed.
bool warn(CKTcircuit* ckt, VDMOSinstance* h, int kind, const char* format, double a, double b = 0, double c = 0,
          double d = 0) {
  if (counters[kind] >= ckt->CKTsoaWarnLimit) return false;
  soa_printf(ckt, &h->gen, format, a, b, c, d);
  counters[kind]++;
  return true;
}

// The two-sided voltage test of the gate branches.
void gateBranch(CKTcircuit* ckt, VDMOSinstance* h, int type, int kind, double v, double vmax, double vrmax,
                bool reverseGiven, const char* text, const char* reverseText) {
  // With a reverse limit the polarity decides which limit faces which sign: for type -1 and v =
  // -12 with vmax 10, -v exceeds vmax and the forward text is printed; without one, |v| is tested
  // against vmax alone.
  if (reverseGiven) {
    if (type > 0) {
      if (v > vmax) warn(ckt, h, kind, text, v, vmax);
      if (-v > vrmax) warn(ckt, h, kind, reverseText, v, vrmax);
    } else {
      if (v > vrmax) warn(ckt, h, kind, reverseText, v, vrmax);
      if (-v > vmax) warn(ckt, h, kind, text, v, vmax);
    }
  } else if (std::fabs(v) > vmax) {
    warn(ckt, h, kind, text, v, vmax);
  }
}

}  // namespace

// Predicts the drain current by linearising around the stored state, in the n-channel frame
// through the type factor, and fails when the change exceeds the relative tolerance of the larger
// magnitude plus the absolute current tolerance.
int VDMOSconvTest(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhs;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    VDMOSmodel* m = reinterpret_cast<VDMOSmodel*>(gm);
    const double t = m->type;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(g);
      const double* s0 = ckt->CKTstates[0] + g->GENstate;
      const double vgs = t * (v[h->gNodePrime] - v[h->sNodePrime]), vds = t * (v[h->dNodePrime] - v[h->sNodePrime]);
      const double vgd = vgs - vds, vgdOld = s0[VDMOSvgs] - s0[VDMOSvds];
      const double dT = VDMOSisThermal(m, h) ? v[h->tempNode] - s0[VDMOSdelTemp] : 0.0;
      // In reverse mode the transconductance acts through the change of vgd, so that term enters
      // with a minus sign.
      const double cdhat = h->mode > 0
                               ? h->cd + h->gm * (vgs - s0[VDMOSvgs]) + h->gds * (vds - s0[VDMOSvds]) + h->dIdT * dT
                               : h->cd - h->gm * (vgd - vgdOld) + h->gds * (vds - s0[VDMOSvds]) + h->dIdT * dT;
      bool bad = std::fabs(cdhat - h->cd) >=
                 ckt->CKTrelativeTol * std::max(std::fabs(cdhat), std::fabs(h->cd)) + ckt->CKTcurrentTol;
      // The body diode is tested only when the channel already passed, with its voltage taken from
      // the body node to the drain.
      if (!bad) {
        const double vd = t * (v[h->bNode] - v[VDMOSdNode(h)]);
        const double idio = s0[VDMOSidio];
        const double dhat = (vd - s0[VDMOSvdio]) * s0[VDMOSgdio] + idio + dT * s0[VDMOSdIdio_dT];
        bad = std::fabs(dhat - idio) > ckt->CKTrelativeTol * std::max(std::fabs(dhat), std::fabs(idio)) +
                                           ckt->CKTcurrentTol;
      }
      // The first failing instance raises the non-convergence count once and is blamed; scanning
      // stops there and OK is still returned, since the count carries the verdict.
      if (bad) {
        ckt->CKTnonconCount++;
        ckt->CKTblameInstance = g;
        return OK;
      }
    }
  }
  return OK;
}

int VDMOStrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel*, VDMOSinstance* h) {
    // The gate-source, gate-drain and body-diode charges each may shorten the time step.
    CKTchargeTruncError(h->gen.GENstate + VDMOSqgs, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + VDMOSqgd, ckt, timeStep);
    CKTchargeTruncError(h->gen.GENstate + VDMOSqdio, ckt, timeStep);
  });
  return OK;
}

int VDMOSsoaCheck(CKTcircuit* ckt, GENmodel* models) {
  if (!ckt) {
    std::fill(counters, counters + SOA_COUNT, 0);
    return OK;
  }
  // Voltages come from the external nodes of the previous solution without the type factor, so the
  // Vds limit applies to |vds| in either polarity.
  const double* v = ckt->CKTrhsOld;
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel* m, VDMOSinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    const int d = VDMOSdNode(h), g = h->gNode, s = h->sNode;
    const double vgs = v[g] - v[s], vgd = v[g] - v[d], vds = v[d] - v[s];
    gateBranch(ckt, h, m->type, SOA_VGS, vgs, m->vgs_max, m->vgsr_max, m->vgsr_maxGiven,
               "Vgs=%g has exceeded Vgs_max=%g\n", "Vgs=%g has exceeded Vgsr_max=%g\n");
    gateBranch(ckt, h, m->type, SOA_VGD, vgd, m->vgd_max, m->vgdr_max, m->vgdr_maxGiven,
               "Vgd=%g has exceeded Vgd_max=%g\n", "Vgd=%g has exceeded Vgdr_max=%g\n");
    if (std::fabs(vds) > m->vds_max) warn(ckt, h, SOA_VDS, "Vds=%g has exceeded Vds_max=%g\n", vds, m->vds_max);
    const double id = std::fabs(h->cd);
    if (m->id_maxGiven && id > std::fabs(m->id_max))
      warn(ckt, h, SOA_ID, "Id=%.4g A at Vd=%.4g V has exceeded Id_max=%.4g A\n", id, vds, m->id_max);
    const double idr = std::fabs(h->cd - s0[VDMOSidio]);
    if (m->idr_maxGiven && idr > std::fabs(m->idr_max))
      warn(ckt, h, SOA_IDR, "Idr=%.4g A at Vd=%.4g V has exceeded Idr_max=%.4g A\n", idr, vds, m->idr_max);
    // The channel and the body diode each dissipate their own current times the drain
    // voltage, as the instance's reported power counts them.
    const double pd = std::fabs(vgs * s0[VDMOScqgs]) + std::fabs(vgd * s0[VDMOScqgd]) + std::fabs(vds * h->cd) +
                      std::fabs(vds * s0[VDMOSidio]);
    // tnom is kept in Kelvin, while the case node's value is compared in Celsius; with pd_max 100
    // W, derating 1 W per degree, tnom 25 C and te 75 C, the limit becomes 50 W, never below 0.
    const double tnomC = m->tnom - CONSTCtoK;
    if (h->thermal && m->pd_maxGiven && m->te_maxGiven && m->deratingGiven && m->tnomGiven) {
      const double te = v[h->tcaseNode];
      double limit = m->pd_max;
      if (te >= tnomC) limit = std::max(m->pd_max - (te - tnomC) * m->derating, 0.0);
      if (pd > limit)
        warn(ckt, h, SOA_PD, "Pd=%.4g W at Vd=%.4g V and Te=%.4g C has exceeded Pd_max=%.4g W\n", pd, vds, te, limit);
      if (te > m->te_max) warn(ckt, h, SOA_TE, "Te=%.4g C at Vd=%.4g V has exceeded te_max=%.4g C\n", te, vds, m->te_max);
    } else if (m->pd_maxGiven && m->deratingGiven && m->tnomGiven) {
      double limit = m->pd_max;
      if (h->temp >= m->tnom) limit = std::max(m->pd_max - (h->temp - m->tnom) * m->derating, 0.0);
      if (pd > limit)
        warn(ckt, h, SOA_PD, "Pd=%.4g W at Vd=%.4g V and Te=%.4g C has exceeded Pd_max=%.4g W\n", pd, vds,
             h->temp - CONSTCtoK, limit);
    } else if (pd > m->pd_max) {
      warn(ckt, h, SOA_PD, "Pd=%.4g W at Vd=%.4g V has exceeded Pd_max=%.4g W\n", pd, vds, m->pd_max);
    }
  });
  return OK;
}
