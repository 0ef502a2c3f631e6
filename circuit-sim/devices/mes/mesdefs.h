/*
 * Defines the MES model and instance records, the slot order of each instance's state vector, and
 * the operations shared by the MES files. Model parameters pair each value with a Given flag that
 * the set operation raises. State slots are offsets from an instance's GENstate into the circuit
 * state vectors, and the ask, AC and pole-zero code read them from there. The drain node lives in
 * the generic record and is read through MESdrainNode.
 */
#pragma once
// MES records and the operations the files of this folder share.
#include "devcommon.h"
#include "devnoise.h"

// gen comes first so a GENmodel pointer can be reinterpret-cast to this record. Fields 301 to 304
// are answered by MESmAsk as derived values.
struct MESmodel {
  GENmodel gen;
  int type;  // +1 n-type, -1 p-type
  double vt0, alpha, beta, lambda, b, rd, rs, cgs, cgd, pb, is, fc, kf, af;
  double drainConductance, sourceConductance, deplCap, vcrit;
  bool vt0Given, alphaGiven, betaGiven, lambdaGiven, bGiven, rdGiven, rsGiven, cgsGiven, cgdGiven, pbGiven, isGiven,
      fcGiven, kfGiven, afGiven;
};

// Offsets from an instance's GENstate. MESnumStates is the slot count, 13.
enum : int {
  MESvgs, MESvgd, MEScg, MEScd, MEScgd, MESgm, MESgds, MESggs, MESggd, MESqgs, MEScqgs, MESqgd, MEScqgd,
  MESnumStates
};

// gen comes first for the same cast. icVDS must directly follow and precede icVGS, because MESask
// hands out &icVDS as a two-element vector.
struct MESinstance {
  GENinstance gen;  // drain in gen.GENnode[0]
  int gateNode, sourceNode;
  int drainPrime, sourcePrime;
  double area, m, icVDS, icVGS;
  bool off, areaGiven, mGiven, icVDSGiven, icVGSGiven;
  double *drainDrainPrime, *gateDrainPrime, *gateSourcePrime, *sourceSourcePrime, *drainPrimeDrain,
      *drainPrimeGate, *drainPrimeSourcePrime, *sourcePrimeGate, *sourcePrimeSource, *sourcePrimeDrainPrime,
      *drainDrain, *gateGate, *sourceSource, *drainPrimeDrainPrime, *sourcePrimeSourcePrime;
  DEVnoiseHistory noise;  // rd, rs, channel, flicker, total
};

// The drain has no field of its own and is read from the first generic node.
inline int MESdrainNode(const MESinstance* h) { return h->gen.GENnode[0]; }

// Statz drain current at the polarity-corrected voltages, area included.
void MESdrainCurrent(const MESmodel* m, const MESinstance* h, double vgs, double vgd, double* cdrain, double* gm,
                     double* gds);
// The smoothed gate charge and its two capacitances.
double MESgateCharge(double vgs, double vgd, double phi, double vcap, double vto, double cs, double cd, double* cgs,
                     double* cgd);

int MESelements(MESinstance* h, DEVelem* out);
int MESparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int MESmParam(int id, IFvalue* value, GENmodel* model);
int MESask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int MESmAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int MESsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int MESunsetup(GENmodel* models, CKTcircuit* ckt);
int MEStemperature(GENmodel* models, CKTcircuit* ckt);
int MESload(GENmodel* models, CKTcircuit* ckt);
int MESacLoad(GENmodel* models, CKTcircuit* ckt);
int MESpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int MEStrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int MESsetic(GENmodel* models, CKTcircuit* ckt);
int MESnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
int MESbindCSC(GENmodel* models, CKTcircuit* ckt);
int MESbindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int MESbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
