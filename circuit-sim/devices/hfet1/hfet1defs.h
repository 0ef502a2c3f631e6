/*
 * Declares the HFET1 model and instance records, the layout of the per-instance state slots and
 * the routines shared across the HFET1 files. The model's real parameters and their Given flags
 * are generated from the hfet1.def rows that also build the parameter tables and the set/ask
 * lookup, so one added row gives a field, a table entry and set/ask support together. Each
 * instance owns HFET1numStates consecutive slots in every circuit state vector, indexed by the
 * enum below. HFET1load writes these slots, and ask and the small-signal loads read them. The
 * double* members point at matrix entries that the loads add into.
 */
#pragma once
// HFET1 records and the operations the files of this folder share.
#include <cmath>

#include "devcommon.h"

struct HFET1model {
  GENmodel gen;
  int type;     // +1 n-channel, -1 p-channel
  int gatemod;  // 0: two-diode gate, otherwise thermionic gate current
  bool gatemodGiven;
#define HFET1_INST(...)
#define HFET1_MOD(...)
#define HFET1_REAL(kw, id, field, dn, dp, desc) \
  double field;                                 \
  bool field##Given;
#include "hfet1.def"
#undef HFET1_INST
#undef HFET1_MOD
#undef HFET1_REAL
  // Values kept once per model and stamped by every instance of it: series conductances and the
  // gi/gf conductances toward the gs and gd nodes.
  double drainConductance, sourceConductance, gateConductance, gi, gf, deltaSqr;
};

// The order matters. HFET1load copies the ranges HFET1vgs..HFET1ggd and HFET1vgspp..HFET1ichgd by
// index, HFET1ask maps ids 208..218 through a table of these names, and each charge slot is
// followed by the slot its current is read from.
enum : int {
  HFET1vgs, HFET1vgd, HFET1cg, HFET1cd, HFET1cgd, HFET1cgs, HFET1gm, HFET1gds, HFET1ggs, HFET1ggd,
  HFET1qgs, HFET1cqgs, HFET1qgd, HFET1cqgd, HFET1vgspp, HFET1gqgs, HFET1ichgs, HFET1vgdpp, HFET1gqgd,
  HFET1ichgd, HFET1qds, HFET1cqds, HFET1gmg, HFET1gmd, HFET1numStates
};

struct HFET1instance {
  GENinstance gen;  // drain in gen.GENnode[0]
  int gateNode, sourceNode;
  // Internal nodes: the primed drain, gate and source behind the series resistances, and the gd
  // and gs nodes carrying the gate charge branches.
  int drainPrime, gatePrime, sourcePrime, gdNode, gsNode;
  double l, w, m, icVDS, icVGS, temp, dtemp;
  bool off, lGiven, wGiven, mGiven, icVDSGiven, icVGSGiven, tempGiven, dtempGiven;
  // Derived at the instance temperature.
  double tLambda, tMu, tVto, n0, n02, gchi0, cf, imax, is1d, is2d, is1s, is2s, iso, ggrwl, tFgds, tDelf;
  // Each pointer is one matrix entry named row-then-column. Complex loads treat it as a pair:
  // element 0 is the real part and element 1 the imaginary part.
  double *drainDrainPrime, *gatePrimeDrainPrime, *gatePrimeSourcePrime, *sourceSourcePrime,
      *drainPrimeDrain, *drainPrimeGatePrime, *drainPrimeSourcePrime, *sourcePrimeGatePrime,
      *sourcePrimeSource, *sourcePrimeDrainPrime, *drainDrain, *gatePrimeGatePrime, *sourceSource,
      *drainPrimeDrainPrime, *sourcePrimeSourcePrime, *drainPrimeGd, *gdDrainPrime, *gdGatePrime,
      *gatePrimeGd, *gdGd, *sourcePrimeGs, *gsSourcePrime, *gsGatePrime, *gatePrimeGs, *gsGs, *gateGate,
      *gateGatePrime, *gatePrimeGate;
};

// The drain number is kept in the generic node array, while gate and source have their own fields.
// Use these helpers instead of reading the fields directly.
inline int HFET1drainNode(const HFET1instance* h) { return h->gen.GENnode[0]; }
inline int HFET1gateNode(const HFET1instance* h) { return h->gateNode; }
inline int HFET1sourceNode(const HFET1instance* h) { return h->sourceNode; }

// Two exponential diodes in a chain with a series resistance: current and conductance at V.
void HFET1gateLeak(double gmin, double vt, double v, double rs, double is1, double is2, double m1, double m2,
                   double* il, double* gl);
double HFET1wrightOmega(double x);

int HFET1elements(HFET1instance* h, DEVelem* out);
int HFET1param(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int HFET1mParam(int id, IFvalue* value, GENmodel* model);
int HFET1ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int HFET1mAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int HFET1setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int HFET1unsetup(GENmodel* models, CKTcircuit* ckt);
int HFET1temperature(GENmodel* models, CKTcircuit* ckt);
int HFET1load(GENmodel* models, CKTcircuit* ckt);
int HFET1acLoad(GENmodel* models, CKTcircuit* ckt);
int HFET1pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int HFET1trunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int HFET1setic(GENmodel* models, CKTcircuit* ckt);
int HFET1bindCSC(GENmodel* models, CKTcircuit* ckt);
int HFET1bindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int HFET1bindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
