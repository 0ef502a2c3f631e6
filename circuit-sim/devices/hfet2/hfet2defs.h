/*
 * Declares the HFET2 model and instance records, the layout of each instance's state slots, and
 * the node accessors and operations shared by the device's other files. The model holds one value
 * and one Given flag per real row of hfet2.def. The instance holds its nodes, sizes and
 * temperature-derived values, plus matrix pointers that set-up fills and the load functions write
 * through.
 */
#pragma once
// HFET2 records and the operations the files of this folder share.
#include <cmath>

#include "devcommon.h"

// Besides type and the fields from hfet2.def, the last three members are derived values, not card
// parameters.
struct HFET2model {
  GENmodel gen;
  int type;  // +1 n-channel, -1 p-channel
#define HFET2_INST(...)
#define HFET2_MOD(...)
#define HFET2_REAL(kw, id, field, dn, dp, desc) \
  double field;                                 \
  bool field##Given;
#include "hfet2.def"
#undef HFET2_INST
#undef HFET2_MOD
#undef HFET2_REAL
  double drainConductance, sourceConductance, deltaSqr;
};

// Slot order matters: ask maps ids 208 to 218 onto HFET2cg through HFET2cqgd, and the predictor
// copies HFET2vgs through HFET2ggd as one range.
enum : int {
  HFET2vgs, HFET2vgd, HFET2cg, HFET2cd, HFET2cgd, HFET2gm, HFET2gds, HFET2ggs, HFET2ggd, HFET2qgs, HFET2cqgs,
  HFET2qgd, HFET2cqgd, HFET2numStates
};

struct HFET2instance {
  GENinstance gen;  // drain in gen.GENnode[0]
  int gateNode, sourceNode;
  int drainPrime, sourcePrime;
  double l, w, m, icVDS, icVGS, temp, dtemp;
  bool off, lGiven, wGiven, mGiven, icVDSGiven, icVGSGiven, tempGiven, dtempGiven;
  // Derived at the instance temperature.
  double tLambda, tMu, tNmax, tVto, is, ggrlw, n0, n02, gchi0, imax, vcrit;
  // Fifteen matrix positions among drain, gate, source and the primed drain and source.
  double *drainDrainPrime, *gateDrainPrime, *gateSourcePrime, *sourceSourcePrime, *drainPrimeDrain,
      *drainPrimeGate, *drainPrimeSourcePrime, *sourcePrimeGate, *sourcePrimeSource, *sourcePrimeDrainPrime,
      *drainDrain, *gateGate, *sourceSource, *drainPrimeDrainPrime, *sourcePrimeSourcePrime;
};

inline int HFET2drainNode(const HFET2instance* h) { return h->gen.GENnode[0]; }
inline int HFET2gateNode(const HFET2instance* h) { return h->gateNode; }
inline int HFET2sourceNode(const HFET2instance* h) { return h->sourceNode; }

int HFET2elements(HFET2instance* h, DEVelem* out);
int HFET2param(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int HFET2mParam(int id, IFvalue* value, GENmodel* model);
int HFET2ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int HFET2mAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int HFET2setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int HFET2unsetup(GENmodel* models, CKTcircuit* ckt);
int HFET2temperature(GENmodel* models, CKTcircuit* ckt);
int HFET2load(GENmodel* models, CKTcircuit* ckt);
int HFET2acLoad(GENmodel* models, CKTcircuit* ckt);
int HFET2pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int HFET2trunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int HFET2setic(GENmodel* models, CKTcircuit* ckt);
int HFET2bindCSC(GENmodel* models, CKTcircuit* ckt);
int HFET2bindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int HFET2bindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
