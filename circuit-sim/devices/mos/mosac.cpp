// Small-signal loads of the MOSFET (levels 1, 2, 3 and 9): the conductances of the last
// operating point as real parts and the capacitances scaled by the frequency.
#include "mosdefs.h"

namespace {

// Adds conductance G and capacitance C of one element: real part G + sigma C, imaginary
// part omega C.
inline void add(double* e, double g, double c, double sigma, double omega) {
  // With sigma zero (AC analysis), the real part is the conductance alone. With s = sigma + j
  // omega (pole-zero), the element receives g + s c.
  e[0] += g + sigma * c;
  e[1] += omega * c;
}

void smallSignal(GENmodel* models, CKTcircuit* ckt, double sigma, double omega) {
  const double* s0all = ckt->CKTstates[0];
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel* m, MOSinstance* h) {
    const double* s0 = s0all + h->gen.GENstate;
    // xnrm and xrev choose, by mode, which internal node the transconductances gm and gmbs load,
    // and dir flips their sign. Reversed mode gives xnrm 0, xrev 1 and dir -1.
    const double xnrm = h->mode >= 0 ? 1 : 0, xrev = 1 - xnrm, dir = xnrm - xrev;
    const double weff = MOSweff(m, h), leff = MOSleff(m, h);
    // Each gate capacitance is the doubled stored value plus the overlap capacitance times
    // multiplicity and effective width (effective length for gate-bulk).
    const double cgs = 2 * s0[MOScapgs] + m->cgso * h->m * weff;
    const double cgd = 2 * s0[MOScapgd] + m->cgdo * h->m * weff;
    const double cgb = 2 * s0[MOScapgb] + m->cgbo * h->m * leff;
    const double cbd = h->cbd, cbs = h->cbs;
    const double gd = h->drainconductance, gs = h->sourceconductance;
    const double gm = h->gm, gds = h->gds, gmbs = h->gmbs, gbd = h->gbd, gbs = h->gbs;
    add(h->DdPtr, gd, 0, sigma, omega);
    add(h->GgPtr, 0, cgd + cgs + cgb, sigma, omega);
    add(h->SsPtr, gs, 0, sigma, omega);
    add(h->BbPtr, gbd + gbs, cgb + cbd + cbs, sigma, omega);
    add(h->DPdpPtr, gd + gds + gbd + xrev * (gm + gmbs), cgd + cbd, sigma, omega);
    add(h->SPspPtr, gs + gds + gbs + xnrm * (gm + gmbs), cgs + cbs, sigma, omega);
    add(h->DdpPtr, -gd, 0, sigma, omega);
    add(h->GbPtr, 0, -cgb, sigma, omega);
    add(h->GdpPtr, 0, -cgd, sigma, omega);
    add(h->GspPtr, 0, -cgs, sigma, omega);
    add(h->SspPtr, -gs, 0, sigma, omega);
    add(h->BdpPtr, -gbd, -cbd, sigma, omega);
    add(h->BspPtr, -gbs, -cbs, sigma, omega);
    add(h->DPspPtr, -(gds + xnrm * (gm + gmbs)), 0, sigma, omega);
    add(h->DPdPtr, -gd, 0, sigma, omega);
    add(h->BgPtr, 0, -cgb, sigma, omega);
    add(h->DPgPtr, dir * gm, -cgd, sigma, omega);
    add(h->SPgPtr, -dir * gm, -cgs, sigma, omega);
    add(h->SPsPtr, -gs, 0, sigma, omega);
    add(h->DPbPtr, -gbd + dir * gmbs, -cbd, sigma, omega);
    add(h->SPbPtr, -(gbs + dir * gmbs), -cbs, sigma, omega);
    add(h->SPdpPtr, -(gds + xrev * (gm + gmbs)), 0, sigma, omega);
  });
}

}  // namespace

int MOSacLoad(GENmodel* models, CKTcircuit* ckt) {
  // In AC analysis sigma is 0, so capacitances contribute only omega C to the imaginary part.
  smallSignal(models, ckt, 0.0, ckt->CKTangularFreq);
  return OK;
}

int MOSpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  // For pole-zero, the complex frequency's real part becomes sigma and its imaginary part becomes
  // omega.
  smallSignal(models, ckt, s->real, s->imag);
  return OK;
}
