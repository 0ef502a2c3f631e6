/*
 * Declares the JFET model and instance records and the entry points the other files of this folder
 * define. The model keeps card parameters, each with a Given flag, plus values that set-up and the
 * temperature update derive. The instance keeps nodes, matrix pointers, values at its temperature,
 * distortion coefficients and noise history. Each instance owns JFETnumStates consecutive slots
 * from gen.GENstate in every state vector; load fills them and the AC, pole-zero, noise and
 * truncation code read them. The casts from GENmodel and GENinstance rely on gen being each
 * record's first member.
 */
#pragma once
// JFET records and the operations the files of this folder share.
#include "devcommon.h"
#include "devnoise.h"

struct JFETmodel {
  GENmodel gen;
  // Load multiplies node-voltage differences and equivalent currents by it, so a p-channel device
  // is computed in n-channel orientation; set-up turns any other value into 1.
  int type;  // +1 n-channel, -1 p-channel
  double vt0, beta, lambda, rd, rs, cgs, cgd, pb, is, n, fc, kf, af;
  int nlev;
  double gdsnoi;
  // Derived, not read from the card: the conductances are 1/rd and 1/rs, or 0 for a zero
  // resistance; capF2 = (1-fc)^1.5 and capF3 = 1 - 1.5 fc.
  double drainConductance, sourceConductance, capF2, capF3;
  // tailFactor is (1-b)/(pb-vt0), or 0 when b is 1 or pb equals vt0.
  double b, tailFactor;
  double tnom;
  double tcv, vtotc, bex, betatce, xti, eg;
  // Values the temperature update shares between the instances of a model.
  double xfc, pbo, cjfact;
  bool vt0Given, betaGiven, lambdaGiven, rdGiven, rsGiven, cgsGiven, cgdGiven, pbGiven, isGiven, nGiven, fcGiven,
      kfGiven, afGiven, nlevGiven, gdsnoiGiven, bGiven, tnomGiven, tcvGiven, vtotcGiven, bexGiven, betatceGiven,
      xtiGiven, egGiven;
};

// State slots from GENstate.
enum : int {
  // JFETqgs and JFETqgd hold charges, except after the small-signal initialisation, when load
  // leaves the capacitances there for the AC and pole-zero stamps; load copies JFETcg through
  // JFETggd as one block, so their order matters.
  JFETvgs, JFETvgd, JFETcg, JFETcd, JFETcgd, JFETgm, JFETgds, JFETggs, JFETggd, JFETqgs, JFETcqgs, JFETqgd,
  JFETcqgd, JFETnumStates
};

struct JFETinstance {
  GENinstance gen;  // drain in gen.GENnode[0]
  int gateNode, sourceNode;
  int drainPrime, sourcePrime;
  // Matrix elements, in the order set-up obtains them.
  double *drainDrainPrime, *gateDrainPrime, *gateSourcePrime, *sourceSourcePrime, *drainPrimeDrain,
      *drainPrimeGate, *drainPrimeSourcePrime, *sourcePrimeGate, *sourcePrimeSource, *sourcePrimeDrainPrime,
      *drainDrain, *gateGate, *sourceSource, *drainPrimeDrainPrime, *sourcePrimeSourcePrime;
  // Set by the distortion set-up: 1 for vds >= 0, -1 when drain and source were swapped.
  int opMode;
  // Taylor coefficients of the distortion analysis.
  double idX, idY, idXX, idYY, idXY, idXXX, idYYY, idXXY, idXYY, ggs1, ggd1, ggs2, ggd2, ggs3, ggd3, capgs1, capgd1,
      capgs2, capgd2, capgs3, capgd3;
  DEVnoiseHistory noise;  // rd, rs, channel, flicker, total
  bool off, areaGiven, mGiven, icVDSGiven, icVGSGiven, tempGiven, dtempGiven;
  double area, m, icVDS, icVGS, temp, dtemp;
  // Values at the instance temperature.
  double tSatCurrent, tGatePotential, tCgs, tCgd, tDepCapCorner, tCriticalVoltage, capF1, tThreshold, tBeta;
};

inline int JFETdrainNode(const JFETinstance* h) { return h->gen.GENnode[0]; }
inline JFETmodel* JFETmodelOf(JFETinstance* h) { return reinterpret_cast<JFETmodel*>(h->gen.GENmodPtr); }

int JFETelements(JFETinstance* h, DEVelem* out);

int JFETparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int JFETmParam(int id, IFvalue* value, GENmodel* model);
int JFETask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int JFETmAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int JFETsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int JFETunsetup(GENmodel* models, CKTcircuit* ckt);
int JFETtemperature(GENmodel* models, CKTcircuit* ckt);
int JFETload(GENmodel* models, CKTcircuit* ckt);
int JFETacLoad(GENmodel* models, CKTcircuit* ckt);
int JFETpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int JFETtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int JFETsetic(GENmodel* models, CKTcircuit* ckt);
int JFETnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
int JFETdisto(int mode, GENmodel* models, CKTcircuit* ckt);
int JFETbindCSC(GENmodel* models, CKTcircuit* ckt);
int JFETbindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int JFETbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
void JFETconductances(JFETmodel* m);
void JFETdrainCurrent(const JFETmodel* m, const JFETinstance* h, double vgs, double vgd, double* cdrain, double* gm, double* gds);
double JFETchannelNoise(const JFETmodel* m, const JFETinstance* h, const double* s0);
