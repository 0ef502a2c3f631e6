#pragma once
// Stamps shared by the three-terminal FET families (JFET, JFET2, MESFET, HFET2): a gate, a drain
// and a source each behind a series resistance to an internal node. An instance type supplies
// the element pointers and node numbers under the same names; every value is for one device
// and is scaled by the multiplier MULT here.
#include "devcommon.h"

// Right-hand-side currents of the load: gate-drain, gate-source and channel companions.
template <class Inst>
inline void FET3stampCurrents(const Inst* h, double* rhs, double mult, double ceqgs, double ceqgd, double cdreq) {
  rhs[h->gateNode] += mult * (-ceqgs - ceqgd);
  rhs[h->drainPrime] += mult * (-cdreq + ceqgd);
  rhs[h->sourcePrime] += mult * (cdreq + ceqgs);
}

// Conductances: the two series resistances, the gate junctions and the channel (gm, gds).
template <class Inst>
inline void FET3stampConductances(Inst* h, double mult, double gdpr, double gspr, double gm, double gds, double ggs,
                                  double ggd) {
  *h->drainDrainPrime -= mult * gdpr;
  *h->gateDrainPrime -= mult * ggd;
  *h->gateSourcePrime -= mult * ggs;
  *h->sourceSourcePrime -= mult * gspr;
  *h->drainPrimeDrain -= mult * gdpr;
  *h->drainPrimeGate += mult * (gm - ggd);
  *h->drainPrimeSourcePrime += mult * (-gds - gm);
  *h->sourcePrimeGate += mult * (-ggs - gm);
  *h->sourcePrimeSource -= mult * gspr;
  *h->sourcePrimeDrainPrime -= mult * gds;
  *h->drainDrain += mult * gdpr;
  *h->gateGate += mult * (ggd + ggs);
  *h->sourceSource += mult * gspr;
  *h->drainPrimeDrainPrime += mult * (gdpr + gds + ggd);
  *h->sourcePrimeSourcePrime += mult * (gspr + gds + gm + ggs);
}

// Gate capacitances of a small-signal load, each times (RE, IM) of the frequency variable:
// (0, omega) for AC, (s.real, s.imag) for pole-zero. CGS and CGD already carry the multiplier.
template <class Inst>
inline void FET3stampCapacitances(Inst* h, double cgs, double cgd, double re, double im) {
  auto add = [&](double* e, double c) {
    e[0] += re * c;
    e[1] += im * c;
  };
  add(h->gateGate, cgd + cgs);
  add(h->drainPrimeDrainPrime, cgd);
  add(h->sourcePrimeSourcePrime, cgs);
  add(h->gateDrainPrime, -cgd);
  add(h->gateSourcePrime, -cgs);
  add(h->drainPrimeGate, -cgd);
  add(h->sourcePrimeGate, -cgs);
}

// The fifteen matrix elements of the three-terminal FET, drain node D, in set-up order.
template <class Inst>
inline int FET3elements(Inst* h, int D, DEVelem* out) {
  const int G = h->gateNode, S = h->sourceNode, DP = h->drainPrime, SP = h->sourcePrime;
  int n = 0;
  out[n++] = {&h->drainDrainPrime, D, DP};
  out[n++] = {&h->gateDrainPrime, G, DP};
  out[n++] = {&h->gateSourcePrime, G, SP};
  out[n++] = {&h->sourceSourcePrime, S, SP};
  out[n++] = {&h->drainPrimeDrain, DP, D};
  out[n++] = {&h->drainPrimeGate, DP, G};
  out[n++] = {&h->drainPrimeSourcePrime, DP, SP};
  out[n++] = {&h->sourcePrimeGate, SP, G};
  out[n++] = {&h->sourcePrimeSource, SP, S};
  out[n++] = {&h->sourcePrimeDrainPrime, SP, DP};
  out[n++] = {&h->drainDrain, D, D};
  out[n++] = {&h->gateGate, G, G};
  out[n++] = {&h->sourceSource, S, S};
  out[n++] = {&h->drainPrimeDrainPrime, DP, DP};
  out[n++] = {&h->sourcePrimeSourcePrime, SP, SP};
  return n;
}
