#pragma once
// The numerical layer over the solver matrix: Newton iteration of the nonlinear circuit
// equations, the small-signal (complex) solves, numerical integration of charges, and the
// trial steps of the pole-zero search.

#include "cktdefs.h"

int NIcreate(CKTcircuit* ckt);
int NIallocVectors(CKTcircuit* ckt);
void NIfree(CKTcircuit* ckt);
void NIresetSingularCount();
int NIiterate(CKTcircuit* ckt, int maxIter);
int NIconvergenceTest(CKTcircuit* ckt);

int NIacIterate(CKTcircuit* ckt);
int NIacFactor(CKTcircuit* ckt);
int NIacSolve(CKTcircuit* ckt);
int NIdistoIterate(CKTcircuit* ckt);
double* NInoiseSolve(CKTcircuit* ckt, int posEq, int negEq);

int NIcomputeCoefficients(CKTcircuit* ckt);
int NIintegrateState(CKTcircuit* ckt, double* geq, double* ceq, double cap, int qcap);

// A pole-zero trial: complex point s and the determinant there as mantissa x 2^exponent.
struct PZtrial {
  SPcomplex s;
  SPcomplex f_raw;
  int mag_raw;
  // Fields the search keeps with each trial (flags, count, list links).
  int flags;
  int seq_num;
  int multiplicity;
  int count;
  PZtrial* next;
  PZtrial* prev;
};

// State shared with the pole-zero search: how the root is trapped (0 free, 1 between left
// and centre, 2 between centre and right, 3 both) and the complex-start magnitude.
extern int NIpzTrapped;
extern double NIpzComplexMag;  // mantissa; 0 means none recorded
extern int NIpzComplexExp;

int NIpzTrialComplex(PZtrial* set[3], PZtrial* out);
int NIpzTrialReal(PZtrial* set[3], PZtrial* out);
int NIpzTrialSymmetric(PZtrial* set[3], PZtrial* out);
