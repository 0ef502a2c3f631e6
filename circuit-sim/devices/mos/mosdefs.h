#pragma once
// MOSFET records and operations shared by the files of this folder. The five levels (1, 2,
// 3, 6 and 9) share one model record and one instance record: each level reads the fields
// its equations name and leaves the others at zero, so setup, binding, truncation,
// convergence, initial conditions and the small-signal loads exist once, parameterised by
// the level held in the model.

#include "devcommon.h"
#include "devnoise.h"

// Symbols of the parameter tables: one per field or answer, the same on every level.
enum MOSsym : int {
  MOS_NOSYM = 0,
#define MOS_SYM(s) MOS_##s,
#define MOS_IP(...)
#define MOS_MP(...)
#include "mosparm.def"
#undef MOS_SYM
#undef MOS_IP
#undef MOS_MP
  MOS_SYMCOUNT
};

// Slots of an instance's state block.
enum : int {
  MOSvbd = 0, MOSvbs, MOSvgs, MOSvds, MOScapgs, MOSqgs, MOScqgs, MOScapgd, MOSqgd, MOScqgd, MOScapgb, MOSqgb,
  MOScqgb, MOSqbd, MOScqbd, MOSqbs, MOScqbs, MOSnumStates
};

// Physical constants the levels use with exactly these values.
namespace mosc {
constexpr double q = 1.6021766208e-19;
constexpr double k = 1.38064852e-23;
constexpr double kq = 8.617330337217213e-5;
constexpr double T0 = 300.15;
constexpr double epsSi = 1.0359431399069999e-10;
constexpr double twoEpsSi = 2.0718862798139998e-10;
constexpr double epsSiQ = 1.659763879237139e-29;
constexpr double twoEpsSiQ = 3.319527758474278e-29;
constexpr double epsOx = 3.45314379969e-11;
constexpr double coxDefault = 3.45314379969e-4;
constexpr double ni = 1.45e16;
constexpr double sqrt2 = 1.4142135623730951;
constexpr double pi = 3.141592653589793;
constexpr double e = 2.718281828459045;
constexpr double egRef = 1.3454189808117719e20;
}  // namespace mosc

struct MOSmodel {
  GENmodel gen;
  int level;  // 1, 2, 3, 6 or 9, fixed by the kind
  int type;   // +1 n-channel, -1 p-channel
  int tpg, nlev;
  double tnom, ld, js, is, rd, rs, rsh, kp, cgso, cgdo, cgbo, cox, vto, cbd, cbs, cj, cjsw, pb, mj, mjsw, fc, phi,
      gamma, lambda, nsub, nss, tox, u0, kf, af, gdsnoi;
  // level 2
  double nfs, delta, uexp, ucrit, vmax, xd, xj, neff;
  // levels 3 and 9 (`delta` above is their derived narrow-width factor)
  double xl, wd, xw, delvto, eta, inputDelta, theta, alpha, kappa;
  // level 6
  double kv, nv, kc, nc, nvth, ps, gamma1, sigma, lambda0, lambda1;

  bool typeGiven, tpgGiven, nlevGiven, tnomGiven, ldGiven, jsGiven, isGiven, rdGiven, rsGiven, rshGiven, kpGiven,
      cgsoGiven, cgdoGiven, cgboGiven, vtoGiven, cbdGiven, cbsGiven, cjGiven, cjswGiven, pbGiven, mjGiven,
      mjswGiven, fcGiven, phiGiven, gammaGiven, lambdaGiven, nsubGiven, nssGiven, toxGiven, u0Given, kfGiven,
      afGiven, gdsnoiGiven, nfsGiven, deltaGiven, uexpGiven, ucritGiven, vmaxGiven, xjGiven, neffGiven, xlGiven,
      wdGiven, xwGiven, delvtoGiven, etaGiven, thetaGiven, kappaGiven, kvGiven, nvGiven, kcGiven, ncGiven,
      nvthGiven, psGiven, gamma1Given, sigmaGiven, lambda0Given, lambda1Given;
};

struct MOSinstance {
  GENinstance gen;  // state base in gen.GENstate, drain node in gen.GENnode[0]
  int gnode, snode, bnode;
  int dnodeprime, snodeprime;
  double m, l, w, ad, as, nrd, nrs, pd, ps;
  double sourceconductance, drainconductance;
  double temp, dtemp;
  double tKp, tU0, tPhi, tVto, tIs, tJs, tCbd, tCbs, tCj, tCjsw, tPb, tDepCap, tVbi, tKc;
  double icvbs, icvds, icvgs;
  double von, vdsat, sourcevcrit, drainvcrit;
  double id, ibs, ibd, gmbs, gm, gds, gbd, gbs, cbd, cbs;
  double cbd0, cbdsw0, cbs0, cbssw0;
  double fbCap0D, fbCapSlopeD, fbCharge0D, fbCap0S, fbCapSlopeS, fbCharge0S;
  // Taylor coefficients of the eight nonlinear branches at the operating point, written by
  // the distortion setup (see MOSdistoSetup).
  double qbs2, qbs3, qbd2, qbd3, ibs2, ibs3, ibd2, ibd3, qgb2, qgb3;
  double idX2, idY2, idZ2, idXY, idYZ, idXZ, idX3, idY3, idZ3, idX2Z, idX2Y, idY2Z, idXY2, idXZ2, idYZ2, idXYZ;
  double qgs2, qgs3, qgd2, qgd3;
  int mode;
  bool off, tempGiven, dtempGiven, mGiven, lGiven, wGiven, adGiven, asGiven, nrdGiven, nrsGiven, pdGiven, psGiven,
      icvbsGiven, icvdsGiven, icvgsGiven, sensL, sensW;
  int senParmNo;
  // Sensitivity: senPert marks the one instance a perturbed evaluation re-runs; senCg* are
  // the gate capacitances of the last load; senWork keeps the small-signal values of the
  // AC evaluations (6k + j) and the explicit charge derivatives (MOS_SEN_DQ).
  int senPert;
  double senCgs, senCgd, senCgb;
  double senWork[70];
  DEVnoiseHistory noise;  // drain and source resistances, channel, flicker, total

  // The 22 matrix elements, in the order setup creates them.
  double *DdPtr, *GgPtr, *SsPtr, *BbPtr, *DPdpPtr, *SPspPtr, *DdpPtr, *GbPtr, *GdpPtr, *GspPtr, *SspPtr, *BdpPtr,
      *BspPtr, *DPspPtr, *DPdPtr, *BgPtr, *DPgPtr, *SPgPtr, *SPsPtr, *DPbPtr, *SPbPtr, *SPdpPtr;
};

inline int MOSdnode(const MOSinstance* h) { return h->gen.GENnode[0]; }
inline MOSmodel* MOSmodelOf(MOSinstance* h) { return reinterpret_cast<MOSmodel*>(h->gen.GENmodPtr); }

// Effective channel length and width of the level's equations.
inline double MOSleff(const MOSmodel* m, const MOSinstance* h) {
  return (m->level == 3 || m->level == 9) ? h->l - 2 * m->ld + m->xl : h->l - 2 * m->ld;
}
inline double MOSweff(const MOSmodel* m, const MOSinstance* h) {
  return (m->level == 3 || m->level == 9) ? h->w - 2 * m->wd + m->xw : h->w;
}

// Square root that reads a negative argument (a rounding residue or an unusable parameter)
// as zero instead of carrying a not-a-number into the stamps.
inline double MOSsqrt(double x) { return x > 0 ? __builtin_sqrt(x) : 0.0; }

// Parameter tables of one level and the symbol of each identifier.
struct MOSlevelTables {
  IFparm* instance;
  int* instanceCount;
  IFparm* model;
  int* modelCount;
};
MOSlevelTables MOStables(int level);
MOSsym MOSinstanceSym(int level, int id);
MOSsym MOSmodelSym(int level, int id);
int MOSlevelOf(GENmodel* model);

// Layout of the sensitivity work array and state slots.
enum : int {
  MOS_SEN_DQL = 60,     // five length derivatives: qgs, qgd, qgb, qbs, qbd (times type)
  MOS_SEN_DQW = 65,     // the same five for the width
  MOS_SEN_WORK = 70,
  MOS_SEN_STATES = 10,  // sensitivity state slots per parameter behind the ordinary ones
};

// Operations (the level is read from the model or fixed by the record).
int MOSparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int MOSmParam(int id, IFvalue* value, GENmodel* model);
int MOSask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int MOSmAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int MOSsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int MOSunsetup(GENmodel* models, CKTcircuit* ckt);
int MOStemp(GENmodel* models, CKTcircuit* ckt);
int MOS1load(GENmodel* models, CKTcircuit* ckt);
int MOS2load(GENmodel* models, CKTcircuit* ckt);
int MOS3load(GENmodel* models, CKTcircuit* ckt);
int MOS6load(GENmodel* models, CKTcircuit* ckt);
int MOS9load(GENmodel* models, CKTcircuit* ckt);
int MOSacLoad(GENmodel* models, CKTcircuit* ckt);
int MOSpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int MOStrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int MOSconvTest(GENmodel* models, CKTcircuit* ckt);
int MOSsetic(GENmodel* models, CKTcircuit* ckt);
int MOSdelete(GENinstance* inst);
// Lists the 22 elements (handle, row, column) in setup order; returns 22.
int MOSelements(MOSinstance* h, DEVelem* out);
int MOSbindCSC(GENmodel* models, CKTcircuit* ckt);
int MOSbindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int MOSbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);

// The drain-current block of each level: from the oriented voltages to the channel current
// and its derivatives. In: vgs, vds, vbs in device polarity. Out: mode, cdrain (oriented),
// gm, gds, gmbs, von and vdsat before the polarity sign.
struct MOSchannel {
  double vgs, vds, vbs;
  double vt;
  int mode;
  double cdrain, gm, gds, gmbs, von, vdsat;
};
void MOS1channel(const MOSmodel* m, const MOSinstance* h, MOSchannel* c);
void MOS2channel(const MOSmodel* m, const MOSinstance* h, MOSchannel* c);
void MOS3channel(const MOSmodel* m, const MOSinstance* h, bool badmos3, MOSchannel* c);
void MOS6channel(const MOSmodel* m, const MOSinstance* h, MOSchannel* c);

// Distortion analysis. The setup stores, for every instance of the list, the Taylor
// coefficients of its branch currents and charges at the operating point in CKTrhsOld
// (level 1: closed-form derivatives). Returns 0.
int MOS1distoSetup(GENmodel* models, CKTcircuit* ckt);
// Level 2: its equations in derivative arithmetic.
int MOS2distoSetup(GENmodel* models, CKTcircuit* ckt);
// Levels 3 and 9 (one routine): the level 3 equations in derivative arithmetic.
int MOS3distoSetup(GENmodel* models, CKTcircuit* ckt);

// The small-signal responses a distortion request combines, as real and imaginary vectors
// indexed by node number; the ones a request does not use may be null.
struct MOSdistoResponses {
  const double *f1Re, *f1Im;          // first order at F1
  const double *f2Re, *f2Im;          // first order at F2
  const double *s2f1Re, *s2f1Im;      // second order at 2F1
  const double *sf1mf2Re, *sf1mf2Im;  // second order at F1-F2
};
// Adds the distortion currents of one product (request 4: 2F1, 5: 3F1, 6: F1+F2, 7: F1-F2,
// 8: 2F1-F2) into CKTrhs and CKTirhs at the circuit's angular frequency. Returns 0, or
// E_BADPARM for any other request, in which case nothing is read or written.
int MOSdistoCurrents(int request, GENmodel* models, CKTcircuit* ckt, const MOSdistoResponses* r);

// Noise sources of one instance at frequency FREQ: thermal conductances (to be taken at
// `temp`, kelvin) of the drain resistance (D' to D), the source resistance (S' to S) and
// the channel (D' to S'), and the flicker factor that multiplies the squared transfer gain
// from D'-S' to the output. COMPAT selects the compatibility flicker form.
struct MOSnoiseTerms {
  double drainG, sourceG, channelG, flicker, temp;
};
struct Ndata;
// The noise operation of levels 1, 2, 3 and 9.
int MOSnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
// The distortion operation of levels 1, 2, 3 and 9: request 1 runs the level's setup,
// 4 to 8 add the distortion currents; others give E_BADPARM.
int MOSdisto(int mode, GENmodel* models, CKTcircuit* ckt);
// Sensitivity with respect to channel length and width (levels 1, 2, 3 and 9).
struct SENstruct;
int MOSsenSetup(SENstruct* info, GENmodel* models);
int MOSsenLoad(GENmodel* models, CKTcircuit* ckt);
int MOSsenUpdate(GENmodel* models, CKTcircuit* ckt);
int MOSsenAcLoad(GENmodel* models, CKTcircuit* ckt);
// The listing of every instance with its geometry and sensitivity parameter numbers.
void MOSsenPrint(GENmodel* models, CKTcircuit* ckt);
// Whether the flicker noise takes the compatibility form (the netlist reader's choice).
bool MOSnoiseCompat();
void MOSnoiseSources(const MOSmodel* m, const MOSinstance* h, const CKTcircuit* ckt, double freq, bool compat,
                     MOSnoiseTerms* out);
