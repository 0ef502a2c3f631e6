// Diode safe-operating-area check: forward and reverse voltage, current, power (derated
// by temperature where the model says how) and junction temperature.
#include <cmath>

#include "diodefs.h"

namespace {
// One set of counters for all diode instances: forward, reverse, current, power, temperature.
int warnFv = 0, warnBv = 0, warnId = 0, warnPd = 0, warnTe = 0;
}  // namespace

// With a null circuit the call only zeroes the five shared counters and returns. Otherwise it
// visits every diode instance. Each kind of warning stops printing once its counter reaches
// CKTsoaWarnLimit, and that limit is counted over all instances together, not per instance.
int DIOsoaCheck(CKTcircuit* ckt, GENmodel* models) {
  if (!ckt) {
    warnFv = warnBv = warnId = warnPd = warnTe = 0;
    return OK;
  }
  int maxWarns = ckt->CKTsoaWarnLimit;
  DEVforEach<DIOmodel, DIOinstance>(models, [&](DIOmodel* m, DIOinstance* h) {
    // s0 is this instance's slice of the current state vector. It supplies the stored diode
    // current and the junction voltage used for power.
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    double vd = DEVvolt(ckt, DIOpos(h), h->negNode);
    if (vd > m->fvMax && warnFv < maxWarns) {
      soa_printf(ckt, &h->gen, "Vd=%.4g V has exceeded Fv_max=%.4g V\n", vd, m->fvMax);
      warnFv++;
    }
    // Breakdown is tested on -vd, so vd = -30 against bvMax = 25 warns, and the message shows the
    // negative vd.
    if (-vd > m->bvMax && warnBv < maxWarns) {
      soa_printf(ckt, &h->gen, "Vd=%.4g V has exceeded Bv_max=%.4g V\n", vd, m->bvMax);
      warnBv++;
    }
    double id = s0[DIO_ID];
    // Both sides are compared as magnitudes, so a negative idMax acts like its absolute value.
    if (std::fabs(id) > std::fabs(m->idMax) && warnId < maxWarns) {
      soa_printf(ckt, &h->gen, "Id=%.4g A at Vd=%.4g V has exceeded Id_max=%.4g A\n", std::fabs(id), vd, m->idMax);
      warnId++;
    }
    // Power is the stored junction voltage times the current. When the series conductance is
    // nonzero, i²/G is added for it. For example, 0.7 V and 0.1 A with G = 10 gives 0.07 + 0.001 =
    // 0.071 W, and the magnitude is then compared.
    double pd = s0[DIO_VD] * id;
    if (h->tConductance != 0) pd += id * id / h->tConductance;
    pd = std::fabs(pd);
    // A thermal instance with all four model values given reads its temperature from the thermal
    // node's solution, or 0 when there is no node. The limit falls by (te - tnom)/rth0 above tnom
    // and never goes below zero. For example, pdMax 1, tnom 25, rth0 50 and te 50 give 1 - 25/50 =
    // 0.5.
    if (h->thermal && m->pdMaxGiven && m->teMaxGiven && m->rth0Given && m->tnomGiven) {
      double te = h->tempNode > 0 ? ckt->CKTrhsOld[h->tempNode] : 0.0;
      double limit = te >= m->tnom ? std::max(0.0, m->pdMax - (te - m->tnom) / m->rth0) : m->pdMax;
      if (pd > limit && warnPd < maxWarns) {
        soa_printf(ckt, &h->gen, "Pd=%.4g W at Vd=%.4g V and Te=%.4g C has exceeded Pd_max=%.4g W\n", pd, vd, te,
                   limit);
        warnPd++;
      }
      if (te > m->teMax && warnTe < maxWarns) {
        soa_printf(ckt, &h->gen, "Te=%.4g C at Vd=%.4g V has exceeded te_max=%.4g C\n", te, vd, m->teMax);
        warnTe++;
      }
    } else if (!h->thermal && m->pdMaxGiven && m->rth0Given && m->tnomGiven) {
      // Without a thermal node the instance temperature h->temp is derated the same way. It is
      // printed after subtracting CONSTCtoK.
      double T = h->temp;
      double limit = T >= m->tnom ? std::max(0.0, m->pdMax - (T - m->tnom) / m->rth0) : m->pdMax;
      if (pd > limit && warnPd < maxWarns) {
        soa_printf(ckt, &h->gen, "Pd=%.4g W at Vd=%.4g V and Te=%.4g C has exceeded Pd_max=%.4g W\n", pd, vd,
                   T - CONSTCtoK, limit);
        warnPd++;
      }
    } else if (pd > m->pdMax && warnPd < maxWarns) {
      soa_printf(ckt, &h->gen, "Pd=%.4g W at Vd=%.4g V has exceeded Pd_max=%.4g W\n", pd, vd, m->pdMax);
      warnPd++;
    }
  });
  return OK;
}

// For each model, and each of its instances in list order, this prints the names, both nodes, the
// area and whether it was given, and the sensitivity parameter number. It changes no state.
void DIOsenPrint(GENmodel* models, CKTcircuit* ckt) {
  ENGprintf(stdout, "DIOS-----------------\n");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Positive, negative nodes: %s, %s\n", CKTnodeName(ckt, DIOpos(h)),
                CKTnodeName(ckt, h->negNode));
      ENGprintf(stdout, "      Area: %g ", h->area);
      ENGprintf(stdout, h->areaGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "    DIOsenParmNo:%d\n", h->senParmNo);
    }
  }
}
