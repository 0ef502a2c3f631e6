#pragma once
// Transient noise of independent sources: a fast Gaussian generator over a pool of 4096
// normal values renewed by orthogonal transforms, the per-source noise state with white
// noise and precomputed 1/f noise, and the state of a random-value source.

#include <cstdint>

struct CKTcircuit;

struct trnoise_state {
  double value[4];     // last generated values, by point number modulo 4
  int64_t top;         // point counter, 0 before the first point
  double NA;           // white-noise amplitude
  double TS;           // noise step
  double NAMP;         // 1/f amplitude
  double NALPHA;       // 1/f exponent
  double RTSAM;        // random-telegraph amplitude
  double RTSCAPT;      // mean capture time
  double RTSEMT;       // mean emission time
  double* oneof;       // 1/f values
  int oneof_length;
  double RTScapTime;   // next capture switch
  double RTSemTime;    // next emission switch (capture plus emission)
  bool RTS;            // telegraph state, driven by the sources
};

struct trrandom_state {
  double value;
  int rndType;
  double params[4];
};

trnoise_state* trnoise_new(double NA, double TS, double NALPHA, double NAMP, double RTSAM, double RTSCAPT,
                           double RTSEMT);
// Produces the next noise values; returns the new point counter (0 on the first call), or -1
// when the precomputed 1/f data is used up (the message is printed; the state stays put).
int64_t trnoise_step(trnoise_state* state, CKTcircuit* ckt);
void trnoise_free(trnoise_state* state);
trrandom_state* trrandom_new(int type, double p1, double p2, double p3, double p4);

void gauss_pool_init();
void gauss_pool_free();
double gauss_fast();
