/*
 * Declares the lossy-line model and instance records shared by the set-up and load code, along
 * with the kernel and coefficient routines and the load, AC, accept and truncation entry points.
 * In setup, a model's special field is set to one of the line-kind ids. Temperature, load, AC load
 * and trunc then pick their formulas from it. The option ids in the second enum are stored as
 * values in stepLimit, howToInterp and lteConType. Each instance reaches the solver matrix through
 * twenty entry pointers and keeps four history arrays indexed by time point.
 */
#pragma once
// Lossy transmission line records, kernels and operations.
#include "devcommon.h"

// Kind 0 means the line was not classified; load and trunc return E_BADPARM for any value outside
// 1..4.
enum : int { LTRA_RLC = 1, LTRA_RC = 2, LTRA_RG = 3, LTRA_LC = 4 };
enum : int {
  LTRA_NOCONTROL = 28, LTRA_STEPLIMIT = 32, LTRA_NOSTEPLIMIT = 33, LTRA_LININTERP = 34, LTRA_QUADINTERP = 35,
  LTRA_MIXEDINTERP = 36,
};

struct LTRAmodel {
  GENmodel gen;
  double h1first, h2first, h3first;
  double *h1coeffs, *h2coeffs, *h3coeffs;
  int coeffsLen;
  double G, R, L, C, length;
  double td, imped, admit, alpha, beta, attenuation;
  double cByR, rclsqr;
  double intH1dash, intH2, intH3dash;
  double coshlrootGR, rRsLrGRorG, rGsLrGRorR;
  int auxIndex;
  double stLineReltol, stLineAbstol;
  bool reltolGiven, abstolGiven, truncNR, truncDontCut;
  double maxSafeStep;
  bool rGiven, gGiven, lGiven, cGiven, lengthGiven;
  int howToInterp, lteConType, stepLimit;
  double abstol, reltol;
  int special;
};

struct LTRAinstance {
  GENinstance gen;  // P1+ in gen.GENnode[0]
  int negNode1, posNode2, negNode2;
  int brEq1, brEq2;
  double input1, input2;
  double initVolt1, initCur1, initVolt2, initCur2;
  // Histories of port voltage and branch current, indexed by accepted time point and instListSize
  // long; they are null until LTRAaccept allocates them on the first transient step.
  double *v1, *i1, *v2, *i2;
  int instListSize;
  double *ibr1Pos1, *ibr1Neg1, *ibr1Pos2, *ibr1Neg2, *ibr1Ibr1, *ibr1Ibr2, *ibr2Pos1, *ibr2Neg1, *ibr2Pos2,
      *ibr2Neg2, *ibr2Ibr1, *ibr2Ibr2, *pos1Ibr1, *neg1Ibr1, *pos2Ibr2, *neg2Ibr2, *pos1Pos1, *neg1Neg1, *pos2Pos2,
      *neg2Neg2;
  bool v1Given, i1Given, v2Given, i2Given;
};

inline int LTRApos1(const LTRAinstance* h) { return h->gen.GENnode[0]; }

// Kernels and coefficient sets.
double LTRAbesselI0(double x);
double LTRAbesselI1(double x);
double LTRAbesselI1overX(double x);
bool LTRAstraightLine(double x1, double y1, double x2, double y2, double x3, double y3, double rel, double abs);
double LTRArlcH2(double s, const LTRAmodel* m);
double LTRArlcH3dash(double s, const LTRAmodel* m);
void LTRAsafeStep(LTRAmodel* m);
void LTRAupdateRCcoeffs(LTRAmodel* m, const CKTcircuit* ckt);
void LTRAupdateRLCcoeffs(LTRAmodel* m, const CKTcircuit* ckt);

int LTRAload(GENmodel* models, CKTcircuit* ckt);
int LTRAacLoad(GENmodel* models, CKTcircuit* ckt);
int LTRAaccept(CKTcircuit* ckt, GENmodel* models);
int LTRAtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
