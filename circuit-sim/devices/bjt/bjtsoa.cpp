// BJT safe-operating-area check: junction and branch voltages, terminal currents and the
// dissipated power (derated by temperature when the card says how).
#include <cmath>

#include "bjtdefs.h"
#include "devsoa.h"

namespace {
// One counter per kind of warning, shared by every BJT: Vbe, Vbc, Vce, Ic, Ib, Pd.
int warnings[6];
}  // namespace

// Compares each instance with its model's limits, using CKTrhsOld and state vector 0. Each kind of
// warning goes to its own shared counter. A null ckt only resets the counters.
int BJTsoaCheck(CKTcircuit* ckt, GENmodel* models) {
  if (!ckt) {
    DEVsoaReset(warnings, 6);
    return OK;
  }
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    const double* v = ckt->CKTrhsOld;
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    // Voltage checks use the prime nodes, so drops across rb, re and rc are excluded.
    const double vbe = std::fabs(v[h->baseprimenode] - v[h->emitprimenode]);
    const double vbc = std::fabs(v[h->baseprimenode] - v[h->colprimenode]);
    const double vce = std::fabs(v[h->colprimenode] - v[h->emitprimenode]);
    GENinstance* g = &h->gen;
    if (vbe > m->vbe_max) DEVsoaWarn(ckt, g, &warnings[0], "|Vbe|=%g has exceeded Vbe_max=%g\n", vbe, m->vbe_max);
    if (vbc > m->vbc_max) DEVsoaWarn(ckt, g, &warnings[1], "|Vbc|=%g has exceeded Vbc_max=%g\n", vbc, m->vbc_max);
    if (vce > m->vce_max) DEVsoaWarn(ckt, g, &warnings[2], "|Vce|=%g has exceeded Vce_max=%g\n", vce, m->vce_max);
    const double ic = std::fabs(s0[BJTcc]), ib = std::fabs(s0[BJTcb]);
    // The limits are compared by magnitude, so a negative ic_max acts as its absolute value.
    if (ic > std::fabs(m->ic_max))
      DEVsoaWarn(ckt, g, &warnings[3], "Ic=%.4g A at Vce=%.4g V has exceeded Ic_max=%.4g A\n", ic, vce, m->ic_max);
    if (ib > std::fabs(m->ib_max))
      DEVsoaWarn(ckt, g, &warnings[4], "Ib=%.4g A at Vbe=%.4g V has exceeded Ib_max=%.4g A\n", ib, vbe, m->ib_max);
    // Once the power counter reaches the limit, the power sum is skipped; the return leaves only
    // this instance's lambda call.
    if (warnings[5] >= ckt->CKTsoaWarnLimit) return;
    const double vsub = v[h->substconnode] - v[h->substnode];
    // Power uses the outer terminals: |Vbe·Ib| + |Vce·Ic| + |Isub·Vsub|.
    double pd = std::fabs((v[h->basenode] - v[h->emitnode]) * s0[BJTcb]) +
                std::fabs((v[BJTcolnode(h)] - v[h->emitnode]) * s0[BJTcc]) + std::fabs(s0[BJTcdsub] * vsub);
    if ((ckt->CKTactiveAnalysis & 0x8) && !(ckt->CKTmodeWord & MODETRANOP)) pd += std::fabs(vsub) * s0[BJTcqsub];
    // The total is scaled by the instance multiplier m before the comparison.
    pd *= h->m;
    // A thermal resistance of 0 derates nothing (it is absent).
    if (m->rth0Given && m->rth0 != 0 && m->pd_maxGiven && m->tnomGiven) {
      // The derated limit depends on the instance temperature, tnom and rth0. Te is printed in
      // Celsius.
      const double te = h->temp, limit = DEVsoaDeratedPower(m->pd_max, te, m->tnom, m->rth0);
      if (pd > limit)
        DEVsoaWarn(ckt, g, &warnings[5],
                   "Pd=%.4g W has exceeded Pd_max=%.4g W\n        at Vce=%.4g V, Ib=%.4g A, Ic=%.4g A, and Te=%.4g C\n",
                   pd, limit, vce, ib, ic, te - CONSTCtoK);
    } else if (pd > m->pd_max) {
      DEVsoaWarn(ckt, g, &warnings[5],
                 "Pd=%.4g W has exceeded Pd_max=%.4g W\n        at Vce=%.4g V, Ib=%.4g A, and Ic=%.4g A\n", pd,
                 m->pd_max, vce, ib, ic);
    }
  });
  return OK;
}
