#pragma once
// Coupled multiconductor line records and operations. Up to 8 conductors; the modal
// approximations of every admittance and propagation matrix element are three-pole
// rational functions evaluated by recursive convolution over a shared history.
#include <cstdint>

#include "devcommon.h"
#include "txldefs.h"

constexpr int CPL_MAX = 8;

// One rational approximation: direct coefficient and three sub-terms (in the complex case
// sub-term 0 is the real pole, 1 and 2 the real and imaginary parts of a conjugate pair).
struct CPLterm {
  bool present;
  int complexPair;
  double direct;
  double c[3], x[3], cnv_i[3], cnv_o[3];
};

struct CPLpoint {
  CPLpoint* next;
  int64_t time;  // picoseconds
  double v_i[CPL_MAX], v_o[CPL_MAX], i_i[CPL_MAX], i_o[CPL_MAX];
};

struct CPLline {
  int n;
  int extrapolate;
  double ratio[CPL_MAX];
  double taul[CPL_MAX];
  CPLterm h1t[CPL_MAX][CPL_MAX];
  CPLterm h2t[CPL_MAX][CPL_MAX][CPL_MAX];
  CPLterm h3t[CPL_MAX][CPL_MAX][CPL_MAX];
  double h1C[CPL_MAX][CPL_MAX];
  double h2C[CPL_MAX][CPL_MAX][CPL_MAX];
  double h3C[CPL_MAX][CPL_MAX][CPL_MAX];
  double h1e[CPL_MAX][CPL_MAX][3];
  double h1eIm[CPL_MAX][CPL_MAX];  // imaginary part of a conjugate pair's decay factor
  TXLnode* viNode[CPL_MAX];
  TXLnode* voNode[CPL_MAX];
  CPLpoint* head;
  CPLpoint* tail;
  double dc1[CPL_MAX], dc2[CPL_MAX];
};

struct CPLmodel {
  GENmodel gen;
  double* R;
  double* L;
  double* G;
  double* C;
  int rLen, lLen, gLen, cLen;
  double length;
  bool rGiven, lGiven, gGiven, cGiven, lengthGiven;
};

struct CPLinstance {
  GENinstance gen;  // the two terminal slots of the record; conductors are named below
  int term2;
  int dimension;
  double length;
  char** inNames;
  char** outNames;
  int posNodes[CPL_MAX], negNodes[CPL_MAX], branch1[CPL_MAX], branch2[CPL_MAX];
  double *b1b1[CPL_MAX], *b2b2[CPL_MAX], *pB1[CPL_MAX], *nB2[CPL_MAX], *pp[CPL_MAX], *nn[CPL_MAX], *np[CPL_MAX],
      *pn[CPL_MAX];
  double *b1P[CPL_MAX][CPL_MAX], *b2N[CPL_MAX][CPL_MAX], *b1N[CPL_MAX][CPL_MAX], *b2P[CPL_MAX][CPL_MAX],
      *b1B2[CPL_MAX][CPL_MAX], *b2B1[CPL_MAX][CPL_MAX];
  CPLline* accepted;
  CPLline* working;
  TXLnodeTable* nodes;
  bool branch1Made, branch2Made, historyStarted, lengthGiven;
};

int CPLelements(CPLinstance* h, DEVelem* out);
int CPLsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int CPLunsetup(GENmodel* models, CKTcircuit* ckt);
int CPLload(GENmodel* models, CKTcircuit* ckt);
int CPLdelete(GENinstance* inst);
int CPLmodDelete(GENmodel* model);
void CPLfreeHistory(CPLline* line);
// The modal approximation of a model's line for an instance; 0 or an error after its message.
int CPLbuildLine(CPLmodel* m, CPLinstance* h, CPLline* y, double length);
int CPLbindCSC(GENmodel* models, CKTcircuit* ckt);
int CPLbindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int CPLbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
