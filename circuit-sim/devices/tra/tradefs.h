#pragma once
// Lossless transmission line records and operations.
#include "devcommon.h"

struct TRAmodel {
  GENmodel gen;
};

struct TRAinstance {
  GENinstance gen;  // P1+ in gen.GENnode[0]
  int negNode1, posNode2, negNode2;
  int intNode1, intNode2;
  double imped, conduct, td, nl, f;
  double input1, input2;
  double initVolt1, initCur1, initVolt2, initCur2;
  double reltol, abstol;
  double* delays;  // triples (time, excitation 1, excitation 2)
  int sizeDelay;   // index of the newest entry
  int allocDelay;  // room for allocDelay + 1 triples
  int brEq1, brEq2;
  double *ibr1Ibr2, *ibr1Int1, *ibr1Neg1, *ibr1Neg2, *ibr1Pos2, *ibr2Ibr1, *ibr2Int2, *ibr2Neg1, *ibr2Neg2,
      *ibr2Pos1, *int1Ibr1, *int1Int1, *int1Pos1, *int2Ibr2, *int2Int2, *int2Pos2, *neg1Ibr1, *neg2Ibr2,
      *pos1Int1, *pos1Pos1, *pos2Int2, *pos2Pos2;
  bool impedGiven, tdGiven, nlGiven, fGiven, v1Given, i1Given, v2Given, i2Given, reltolGiven, abstolGiven;
};

inline int TRApos1(const TRAinstance* h) { return h->gen.GENnode[0]; }
