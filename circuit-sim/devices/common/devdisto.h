#pragma once
// The distortion products the transistor families share: the responses of one product
// across a node pair, the Volterra terms of one- and three-variable power series, the
// capacitive form of a term, and the stamp of a term's current into the right-hand sides.

#include "cktdefs.h"

struct DEVdistoCx {
  double re, im;
};

// The product being formed and the responses it reads from the distortion job.
struct DEVdistoRun {
  int mode;      // 4 2F1, 5 3F1, 6 F1+F2, 7 F1-F2, 8 2F1-F2
  double omega;  // angular frequency of F1
  const double *f1Re, *f1Im, *f2Re, *f2Im, *s2f1Re, *s2f1Im, *f1mf2Re, *f1mf2Im;
};

// Starts a product; E_BADPARM for a mode outside 4 to 8 or without a distortion job.
int DEVdistoBegin(int mode, CKTcircuit* ckt, DEVdistoRun* run);

// The responses one term reads across a node pair: F1, F2 (conjugated for the difference
// products), 2F1 and F1-F2.
struct DEVdistoV {
  DEVdistoCx f1, f2, s2f1, f1mf2;
};
DEVdistoV DEVdistoAcross(const DEVdistoRun& run, int a, int b);
DEVdistoV DEVdistoMinus(const DEVdistoV& x, const DEVdistoV& y);

// One-variable term with second- and third-order coefficients C2 and C3.
DEVdistoCx DEVdisto1(const DEVdistoRun& run, double c2, double c3, const DEVdistoV& v);

// Three-variable term; K holds the 16 coefficients x², y², z², xy, yz, xz, x³, y³, z³, x²y,
// x²z, xy², y²z, xz², yz², xyz.
DEVdistoCx DEVdisto3(const DEVdistoRun& run, const double* k, const DEVdistoV& x, const DEVdistoV& y,
                     const DEVdistoV& z);

// The current of a charge term: j omega times the term.
inline DEVdistoCx DEVdistoCharge(const DEVdistoRun& run, DEVdistoCx q) {
  return {-run.omega * q.im, run.omega * q.re};
}

// A term's current from node A to node B.
inline void DEVdistoStamp(CKTcircuit* ckt, int a, int b, DEVdistoCx i) {
  ckt->CKTrhs[a] -= i.re;
  ckt->CKTirhs[a] -= i.im;
  ckt->CKTrhs[b] += i.re;
  ckt->CKTirhs[b] += i.im;
}
