/*
 * Declares the model and instance records, the per-instance state-slot layout, and the operations
 * that the load, evaluation and parameter files implement for one another. The model gets its
 * parameter fields by including jfet2.def twice, first as doubles and then as Given flags, so each
 * JFET2_MP row yields a value and flag pair. Each instance keeps its node numbers, the
 * matrix-entry pointers its stamps write through, its instance parameters and its
 * temperature-adjusted values. Load, ask and the evaluation code find an instance's state by
 * adding these slot indices to GENstate in CKTstates.
 */
#pragma once
// JFET2 (Parker-Skellern) records and the operations the files of this folder share.
#include "devcommon.h"
#include "devnoise.h"

// gen must stay the first member: every file turns a GENmodel pointer into a JFET2model pointer
// with reinterpret_cast.
struct JFET2model {
  GENmodel gen;
  int type;  // +1 n-channel, -1 p-channel
#define JFET2_INST(...)
#define JFET2_MP(kw, id, flags, desc, field) double field;
#define JFET2_MR(...)
#define JFET2_MX(...)
#include "jfet2.def"
#undef JFET2_MP
// Second pass over the .def with JFET2_MP redefined, giving one Given flag per value field in the
// same order.
#define JFET2_MP(kw, id, flags, desc, field) bool field##Given;
#include "jfet2.def"
#undef JFET2_INST
#undef JFET2_MP
#undef JFET2_MR
#undef JFET2_MX
  // Derived per-model values; the two conductances are per unit area, and load and noise multiply
  // them by the instance area.
  double drainConductance, sourceConductance, capF2, capF3, psZa;
  double xfc, pbo, cjfact;  // shared by the instances' temperature update
};

// State slots from GENstate.
enum : int {
  // Slot order matters: the predictor copies the range JFET2cg through JFET2ggd as one block, the
  // current read after each charge is integrated sits in the slot after that charge, and
  // JFET2numStates gives the slot count per instance.
  JFET2vgs, JFET2vgd, JFET2cg, JFET2cd, JFET2cgd, JFET2gm, JFET2gds, JFET2ggs, JFET2ggd, JFET2qgs, JFET2cqgs,
  JFET2qgd, JFET2cqgd, JFET2qds, JFET2cqds, JFET2pave, JFET2vtrap, JFET2vgstrap, JFET2unused, JFET2numStates
};

// gen must stay first here too, for the casts from GENinstance.
struct JFET2instance {
  GENinstance gen;  // drain in gen.GENnode[0]
  int gateNode, sourceNode;
  int drainPrime, sourcePrime;
  // Matrix entries, each used by the AC load as a real and imaginary pair of doubles.
  double *drainDrainPrime, *gateDrainPrime, *gateSourcePrime, *sourceSourcePrime, *drainPrimeDrain,
      *drainPrimeGate, *drainPrimeSourcePrime, *sourcePrimeGate, *sourcePrimeSource, *sourcePrimeDrainPrime,
      *drainDrain, *gateGate, *sourceSource, *drainPrimeDrainPrime, *sourcePrimeSourcePrime;
  // Five entries in the same order as the noise suffixes, the last being the total.
  DEVnoiseHistory noise;  // rd, rs, channel, flicker, total
  bool off, areaGiven, mGiven, icVDSGiven, icVGSGiven, tempGiven, dtempGiven;
  double area, m, icVDS, icVGS, temp, dtemp;
  double tSatCurrent, tGatePotential, tCgs, tCgd, tDepCapCorner, tCriticalVoltage, capF1;
  double psXiWoo, psAlpha, psD3;
};

inline int JFET2drainNode(const JFET2instance* h) { return h->gen.GENnode[0]; }

// Parker-Skellern evaluation.
struct JFET2junctions {
  // Gate-source and gate-drain junction currents and conductances, plus the channel
  // transconductance and output conductance, all filled by JFET2psDrainCurrent.
  double igs, igd, ggs, ggd, gm, gds;
};
double JFET2psDrainCurrent(CKTcircuit* ckt, JFET2model* m, JFET2instance* h, double vgs, double vgd, JFET2junctions* j);
void JFET2psCharge(CKTcircuit* ckt, JFET2model* m, JFET2instance* h, double vgs, double vgd, double* capgs,
                   double* capgd);
double JFET2psGateCharge(double vgs, double vgd, double gamma, double pb, double alpha, double vto, double vmax,
                         double xc, double cgso, double cgdo, double* cgs, double* cgd);
void JFET2psAcAdmittance(JFET2model* m, JFET2instance* h, double vgs, double vgd, double ids, double omega, double* gm,
                         double* gds, double* xgm, double* xgds);

int JFET2elements(JFET2instance* h, DEVelem* out);
int JFET2param(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int JFET2mParam(int id, IFvalue* value, GENmodel* model);
int JFET2ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int JFET2mAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int JFET2setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int JFET2unsetup(GENmodel* models, CKTcircuit* ckt);
int JFET2temperature(GENmodel* models, CKTcircuit* ckt);
int JFET2load(GENmodel* models, CKTcircuit* ckt);
int JFET2acLoad(GENmodel* models, CKTcircuit* ckt);
int JFET2trunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int JFET2setic(GENmodel* models, CKTcircuit* ckt);
int JFET2noise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
int JFET2bindCSC(GENmodel* models, CKTcircuit* ckt);
int JFET2bindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int JFET2bindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
