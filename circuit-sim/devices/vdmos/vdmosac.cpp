// VDMOS small-signal stamps: the AC load and the pole-zero load.
#include "vdmosdefs.h"

namespace {

// Conductances of the channel, the resistors and the shunt (real parts).
void conductances(VDMOSinstance* h) {
  const double xnrm = h->mode > 0 ? 1 : 0, xrev = h->mode > 0 ? 0 : 1;
  const double gdr = h->drainConductance, gsr = h->sourceConductance, ggr = h->gateConductance, gsh = h->gshunt;
  const double gm = h->gm, gds = h->gds;
  *h->DdPtr += gdr + gsh;
  *h->SsPtr += gsr + gsh;
  *h->DPdpPtr += gdr + gds + xrev * gm;
  *h->SPspPtr += gsr + gds + xnrm * gm;
  *h->DdpPtr -= gdr;
  *h->DPdPtr -= gdr;
  *h->SspPtr -= gsr;
  *h->SPsPtr -= gsr;
  *h->DPgpPtr += (xnrm - xrev) * gm;
  *h->SPgpPtr -= (xnrm - xrev) * gm;
  *h->DPspPtr -= xnrm * gm + gds;
  *h->SPdpPtr -= xrev * gm + gds;
  *h->DsPtr -= gsh;
  *h->SdPtr -= gsh;
  *h->GgPtr += ggr;
  *h->GPgpPtr += ggr;
  *h->GgpPtr -= ggr;
  *h->GPgPtr -= ggr;
}

// Gate and body-diode capacitances times the frequency variable (re, im), and the body
// diode's conductances.
void reactive(VDMOSinstance* h, const double* s0, double re, double im) {
  const double cgs = 2 * s0[VDMOScapgs], cgd = 2 * s0[VDMOScapgd], capd = s0[VDMOScqdio], gd = s0[VDMOSgdio];
  const double gb = h->tGb;
  auto add = [&](double* e, double g, double c) {
    e[0] += g + re * c;
    e[1] += im * c;
  };
  add(h->GPgpPtr, 0, cgd + cgs);
  add(h->DPdpPtr, 0, cgd);
  add(h->SPspPtr, 0, cgs);
  add(h->GPdpPtr, 0, -cgd);
  add(h->GPspPtr, 0, -cgs);
  add(h->DPgpPtr, 0, -cgd);
  add(h->SPgpPtr, 0, -cgs);
  add(h->SsPtr, gb, 0);
  add(h->DdPtr, gd, capd);
  add(h->BbPtr, gb + gd, capd);
  add(h->SbPtr, -gb, 0);
  add(h->BsPtr, -gb, 0);
  add(h->DbPtr, -gd, -capd);
  add(h->BdPtr, -gd, -capd);
}

// The thermal network's conductances: junction to case, case to ambient, and the source
// that holds the ambient node at the circuit temperature.
void network(const VDMOSmodel* m, VDMOSinstance* h) {
  *h->TemptempPtr += 1 / m->rthjc;
  *h->TemptcasePtr -= 1 / m->rthjc;
  *h->TcasetempPtr -= 1 / m->rthjc;
  *h->TcasetcasePtr += 1 / m->rthjc + 1 / m->rthca;
  *h->TptpPtr += 1 / m->rthca;
  *h->TptcasePtr -= 1 / m->rthca;
  *h->TcasetpPtr -= 1 / m->rthca;
  *h->CktTtpPtr += 1;
  *h->TpcktTPtr += 1;
}

}  // namespace

int VDMOSacLoad(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel* m, VDMOSinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    reactive(h, s0, 0.0, ckt->CKTangularFreq);
    conductances(h);
    // The small-signal thermal behaviour is the network alone: the electrical-thermal
    // couplings of the load are left out of the linearised circuit, which keeps the
    // junction node at its operating temperature.
    if (VDMOSisThermal(m, h)) network(m, h);
  });
  return OK;
}

int VDMOSpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel* m, VDMOSinstance* h) {
    const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
    reactive(h, s0, s->real, s->imag);
    conductances(h);
    if (VDMOSisThermal(m, h)) network(m, h);
  });
  return OK;
}
