#pragma once
// Junction diode records and operations.
#include "devcommon.h"
#include "devnoise.h"

struct DIOmodel {
  GENmodel gen;
  int level, tlev, tlevc;
  double is, jsw, tnom, rs, trs, trs2, n, ns, tt, ttt1, ttt2, cjo, vj, mj, tm1, tm2, cjp, php, mjsw, ikf, ikr, nbv,
      area, pj, eg, gap1, gap2, xti, cta, ctp, tpb, tphp, jtun, jtunsw, ntun, xtitun, keg, kf, af, fc, fcs, bv, ibv,
      tcv, isr, nr, fvMax, bvMax, idMax, teMax, pdMax, rth0, cth0, lm, lp, wm, wp, xom, xoi, xm, xp, xw;
  double cond;
  bool levelGiven, tlevGiven, tlevcGiven, isGiven, jswGiven, tnomGiven, rsGiven, trsGiven, trs2Given, nGiven,
      nsGiven, ttGiven, ttt1Given, ttt2Given, cjoGiven, vjGiven, mjGiven, tm1Given, tm2Given, cjpGiven, phpGiven,
      mjswGiven, ikfGiven, ikrGiven, nbvGiven, areaGiven, pjGiven, egGiven, gap1Given, gap2Given, xtiGiven, ctaGiven,
      ctpGiven, tpbGiven, tphpGiven, jtunGiven, jtunswGiven, ntunGiven, xtitunGiven, kegGiven, kfGiven, afGiven,
      fcGiven, fcsGiven, bvGiven, ibvGiven, tcvGiven, isrGiven, nrGiven, fvMaxGiven, bvMaxGiven, idMaxGiven,
      teMaxGiven, pdMaxGiven, rth0Given, cth0Given, lmGiven, lpGiven, wmGiven, wpGiven, xomGiven, xoiGiven, xmGiven,
      xpGiven, xwGiven;
};

// State slots from GENstate.
enum : int {
  DIO_VD = 0, DIO_ID = 1, DIO_GD = 2, DIO_QD = 3, DIO_CQD = 4, DIO_QTH = 5, DIO_CQTH = 6, DIO_DELTEMP = 7,
  DIO_DIDT = 8, DIO_NUMSTATES = 9,
};

struct DIOinstance {
  GENinstance gen;  // D+ in gen.GENnode[0]
  int negNode;      // D-
  int tempNode;     // Tj (-1 or 0 when not connected)
  int posPrime;
  int off, thermal;
  double area, pj, w, l, m, lm, lp, wm, wp, initCond, temp, dtemp;
  bool areaGiven, pjGiven, wGiven, lGiven, mGiven, tempGiven, dtempGiven, lmGiven, lpGiven, wmGiven, wpGiven,
      icGiven;
  int senParmNo;
  // Sensitivity: set while this instance alone is evaluated at perturbed values, and the
  // values kept between the sensitivity loads (DIO_SEN_* below).
  int senPert;
  double sen[7];
  // Values fixed at set-up.
  double ikf, ikr, cj0, cjsw0, cmetal, cpoly;
  // Temperature-scaled values.
  double tJctPot, tJctCap, tJctSWPot, tJctSWCap, tTransitTime, tGradingCoeff, tConductance, tConductance_dT,
      tDepCap, tDepSWCap, tSatCur, tSatCur_dT, tSatSWCur, tSatSWCur_dT, tTunSatCur, tTunSatCur_dT, tTunSatSWCur,
      tTunSatSWCur_dT, tRecSatCur, tRecSatCur_dT, tVcrit, tF1, tBrkdwnV, tF2, tF3, tF2SW, tF3SW;
  double capd;
  // Self-heating values kept for the AC load.
  double dIth_dVrs, dIth_dVd, dIth_dT, gcTt, dIrs_dT;
  double ceqTh;  // companion current of the thermal capacitance in the last load
  DEVnoiseHistory noise;  // series resistance, shot, flicker, total
  // Taylor coefficients of the junction current and charges at the operating point.
  double dg2, dg3, cdif2, cdif3, cjnc2, cjnc3;
  // Element handles.
  double *posPosPrime, *negPosPrime, *posPrimePos, *posPrimeNeg, *posPos, *negNeg, *posPrimePosPrime;
  double *tempPos, *tempPosPrime, *tempNeg, *tempTemp, *posTemp, *posPrimeTemp, *negTemp;
};

// Kept sensitivity values: junction conductance and capacitance at the operating point,
// at the perturbed area and at the perturbed voltage; area derivative of the charge.
enum : int { DIO_SEN_G0, DIO_SEN_GA, DIO_SEN_GV, DIO_SEN_C0, DIO_SEN_CA, DIO_SEN_CV, DIO_SEN_DQDA };

inline int DIOpos(const DIOinstance* h) { return h->gen.GENnode[0]; }
inline bool DIOselfHeating(const DIOmodel* m, const DIOinstance* h) {
  return h->tempNode > 0 && h->thermal && m->rth0Given;
}

int DIOparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int DIOmodParam(int id, IFvalue* value, GENmodel* model);
int DIOask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int DIOmodAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int DIOsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int DIOunsetup(GENmodel* models, CKTcircuit* ckt);
int DIOtemperature(GENmodel* models, CKTcircuit* ckt);
void DIOtempUpdate(DIOmodel* model, DIOinstance* inst, double temp, CKTcircuit* ckt);
int DIOload(GENmodel* models, CKTcircuit* ckt);
int DIOacLoad(GENmodel* models, CKTcircuit* ckt);
int DIOpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int DIOconvTest(GENmodel* models, CKTcircuit* ckt);
int DIOtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int DIOsetic(GENmodel* models, CKTcircuit* ckt);
int DIOsoaCheck(CKTcircuit* ckt, GENmodel* models);
// The listing of every instance with its area and sensitivity parameter number.
void DIOsenPrint(GENmodel* models, CKTcircuit* ckt);
struct Ndata;
int DIOnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
// Distortion: mode 1 computes the Taylor coefficients, modes 4 to 8 add the distortion
// currents of one product; others give E_BADPARM.
int DIOdisto(int mode, GENmodel* models, CKTcircuit* ckt);
int DIOdistoSetup(GENmodel* models, CKTcircuit* ckt);
int DIOelements(DIOinstance* h, DEVelem* out);
// The elements of an instance with its model (the thermal ones only with self-heating).
int DIOelementsOf(DIOmodel* m, DIOinstance* h, DEVelem* out);
struct SENstruct;
int DIOsenSetup(SENstruct* info, GENmodel* models);
int DIOsenLoad(GENmodel* models, CKTcircuit* ckt);
int DIOsenUpdate(GENmodel* models, CKTcircuit* ckt);
int DIOsenAcLoad(GENmodel* models, CKTcircuit* ckt);
int DIObindCSC(GENmodel* models, CKTcircuit* ckt);
int DIObindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int DIObindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
