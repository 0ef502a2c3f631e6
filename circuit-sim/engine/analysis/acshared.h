#pragma once
// What the frequency-domain analyses share: the operating point before the sweep, the
// small-signal load at it, the complex and real KLU bindings, the operating-point plot of
// `keepopinfo`, and the statistics of a sweep.

#include "cktdefs.h"

// Operating point (unless noopac applies to a linear circuit) then the small-signal load.
// FAILTEXT is printed with the non-convergence report when the operating point fails.
int ACoperatingPoint(CKTcircuit* ckt, const char* failText);
// Mode 0x810 (uic kept) and one real load.
int ACsmallSignalLoad(CKTcircuit* ckt);
// With `keepopinfo`: the operating point into a real plot of that name, closed at once.
int ACkeepOpInfo(CKTcircuit* ckt, const char* plotName);
void ACbindComplex(CKTcircuit* ckt);
void ACbindReal(CKTcircuit* ckt);

struct ACstats {
  double start, decomp, solve, load, sync;
};
ACstats ACsampleStats(CKTcircuit* ckt);
void ACaddStats(CKTcircuit* ckt, const ACstats& t0);

// Step factor or increment of a sweep; 0 or an error (11 for a bad decade/octave start, 7
// for an unknown type). POINTS is raised to 1 when below.
int ACsweepStep(int type, double start, double stop, int* points, double* step);
double ACsweepTolerance(CKTcircuit* ckt, int type, double step, double stop);
