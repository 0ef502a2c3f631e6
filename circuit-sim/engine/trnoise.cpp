// Transient noise sources and the fast Gaussian pool.

#include "trnoise.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "alloc.h"
#include "cktdefs.h"
#include "enghooks.h"
#include "fft.h"
#include "rng.h"

namespace {

// POOL sizes both the value pool and the transform buffer; ADDRS sizes the two address tables that
// gauss_pool_init fills.
constexpr int POOL = 4096;
constexpr int ADDRS = 4099;
constexpr double CORR1 = 0.01104888066684597;
constexpr double CORR2 = 0.9999389592550186;

// Generator state shared by every gauss_fast call: counter indexes the next value, read downward;
// scale multiplies each value read; regenerations counts pool renewals and schedules rescalePool.
struct GaussPool {
  double* pool = nullptr;
  double* buffer = nullptr;
  int* addr1 = nullptr;
  int* addr2 = nullptr;
  int counter = 0;
  double scale = 1.0;
  unsigned long regenerations = 0;
} gp;

// Fills A and B with two normal values by the polar method. A point (u, v) is drawn in the square
// until its squared radius s lies in [0.25, 1], and both coordinates are then scaled by sqrt(-2 ln
// s / s).
void gaussPair(double* a, double* b) {
  double u, v, s;
  do {
    u = rand_uniform_signed();
    v = rand_uniform_signed();
    s = u * u + v * v;
  } while (s < 0.25 || s > 1.0);
  double f = std::sqrt(-2.0 * std::log(s) / s);
  *a = u * f;
  *b = v * f;
}

// Scales the pool so that its sum of squares equals POOL, a mean square of 1; for example, a sum
// of 8192 gives f = sqrt(0.5).
void rescalePool() {
  double sum = 0.0;
  for (int i = 0; i < POOL; i++) sum += gp.pool[i] * gp.pool[i];
  double f = std::sqrt(POOL / sum);
  for (int i = 0; i < POOL; i++) gp.pool[i] *= f;
}

// One orthogonal 4-point map of a quadruple into OUT.
inline void quad(double a, double b, double c, double d, double* out) {
  // t is half the sum, so the map keeps the sum of squares: a = b = c = d = 1 gives t = 2 and out
  // = -1, -1, 1, 1, whose squares sum to 4 before and after.
  double t = (a + b + c + d) / 2.0;
  out[0] = a - t;
  out[1] = b - t;
  out[2] = t - c;
  out[3] = t - d;
}

// Called by gauss_fast when its counter reaches 0. It saves the first value and the current scale
// for the result, mixes the whole pool three times and restarts the counter at POOL - 1.
double renew() {
  double p0 = gp.pool[0];
  double oldScale = gp.scale;
  double last = gp.pool[POOL - 1];
  for (int pass = 0; pass < 3; pass++) {
    // First stage: quadruples taken a quarter of the pool apart are mapped into consecutive groups
    // of four in buffer.
    for (int i = 0; i < 1024; i++)
      quad(gp.pool[i], gp.pool[i + 1024], gp.pool[i + 2048], gp.pool[i + 3072], &gp.buffer[4 * i]);
    // m is a 12-bit value from 0 to 4095, and the XOR of two values below 4096 stays below 4096,
    // so every buffer index in the second stage is in range.
    int m = static_cast<int>((rand2_uint32() >> 19) & 0xfff);
    for (int i = 0; i < 1024; i++) {
      // Second stage: buffer is read through XOR-scrambled indices, with the random m used only
      // for the first group, and the results are written back into the pool.
      int k = i == 0 ? m : 4 * (i - 1);
      quad(gp.buffer[k ^ i], gp.buffer[k ^ (i + 1024)], gp.buffer[k ^ (i + 2048)], gp.buffer[k ^ (i + 3072)],
           &gp.pool[4 * i]);
    }
  }
  // regenerations starts at 1 after init, so the rescale runs on every 65536th renewal and resets
  // the pool's overall size.
  if ((gp.regenerations & 0xffff) == 0) rescalePool();
  gp.regenerations++;
  gp.counter = POOL - 1;
  // The next scale comes from the last value before mixing and the old scale; the value returned
  // uses the old scale.
  gp.scale = CORR1 * oldScale * last + CORR2;
  return p0 * oldScale;
}

// 1/f values of N = 2^M points.
void oneOverF(int n, int m, double* out, double amp, double alpha) {
  double* h = TMALLOC(double, n);
  double* w = TMALLOC(double, n);
  h[0] = 1.0;
  // Coefficients of the fractional filter, h[i] = h[i-1] * (i - 1 + alpha/2) / i; for alpha = 1
  // this gives h = 1, 0.5, 0.375, and so on.
  for (int i = 1; i < n; i++) h[i] = h[i - 1] * ((i - 1) + alpha / 2.0) / i;
  for (int i = 0; i < n; i++) w[i] = gauss_fast() * amp;
  // Filtering happens in the frequency domain: both sequences are transformed, combined into OUT
  // and transformed back, so the result is a circular convolution of length N.
  fft_init(m);
  fft_real_forward(h, m, 1);
  fft_real_forward(w, m, 1);
  fft_real_spectrum_product(h, w, out, n);
  fft_real_inverse(out, m, 1);
  tfree(h);
  tfree(w);
  ENGprintf(stdout, "%d 1/f noise values in time domain created\n", n);
}

}  // namespace

void gauss_pool_init() {
  // Reseeds from the process id on every call; the buffers are allocated only on the first call
  // and reused after that.
  srand(static_cast<unsigned>(getpid()));
  rand_init_state();
  if (!gp.pool) {
    gp.pool = TMALLOC(double, POOL);
    gp.buffer = TMALLOC(double, POOL);
    gp.addr1 = TMALLOC(int, ADDRS);
    gp.addr2 = TMALLOC(int, ADDRS);
  }
  gp.regenerations = 1;
  gp.scale = 1.0;
  // The pool is filled in pairs, so POOL must be even.
  for (int i = 0; i < POOL; i += 2) gaussPair(&gp.pool[i], &gp.pool[i + 1]);
  rescalePool();
  // With the counter at POOL - 2, the first gauss_fast call decrements it and reads pool[POOL -
  // 3].
  gp.counter = POOL - 2;
  gp.scale = CORR1 * gp.scale * gp.pool[POOL - 2] + CORR2;
  // A right shift by 20 leaves 12 bits, so each address lies in 0 to 4095.
  for (int i = 0; i < ADDRS; i++) gp.addr1[i] = static_cast<int>(rand2_uint32() >> 20);
  for (int i = 0; i < ADDRS; i++) gp.addr2[i] = static_cast<int>(rand2_uint32() >> 20);
}

void gauss_pool_free() {
  tfree(gp.pool);
  tfree(gp.buffer);
  tfree(gp.addr1);
  tfree(gp.addr2);
  // Resetting to defaults leaves pool null, so the next gauss_fast call reinitialises everything.
  gp = GaussPool{};
}

// Values are read from the top of the pool downward. When the decremented counter reaches 0, the
// pool is renewed and its old first value is returned, so each pool yields POOL - 1 values per
// cycle.
double gauss_fast() {
  if (!gp.pool) gauss_pool_init();
  if (--gp.counter == 0) return renew();
  return gp.pool[gp.counter] * gp.scale;
}

trnoise_state* trnoise_new(double NA, double TS, double NALPHA, double NAMP, double RTSAM, double RTSCAPT,
                           double RTSEMT) {
  trnoise_state* s = TMALLOC(trnoise_state, 1);
  s->NA = NA;
  s->TS = TS;
  s->NALPHA = NALPHA;
  s->NAMP = NAMP;
  s->RTSAM = RTSAM;
  s->RTSCAPT = RTSCAPT;
  s->RTSEMT = RTSEMT;
  // Telegraph switch times are drawn only when the amplitude is positive. The emission time is
  // absolute: the capture time plus a second exponential draw.
  if (RTSAM > 0) {
    s->RTScapTime = rand_exponential(RTSCAPT);
    s->RTSemTime = s->RTScapTime + rand_exponential(RTSEMT);
  }
  return s;
}

int64_t trnoise_step(trnoise_state* s, CKTcircuit* ckt) {
  // The first call builds the 1/f data and emits point 0 as zero; every later call emits two
  // points.
  if (s->top == 0) {
    // With the notrnoise variable set, all seven parameters are zeroed, so no white noise is added
    // and no 1/f data is built.
    if (ENGvarSet("notrnoise")) {
      s->NA = s->TS = s->NALPHA = s->NAMP = s->RTSAM = s->RTSCAPT = s->RTSEMT = 0.0;
    } else if (s->NALPHA > 0.0 && s->NAMP > 0.0) {
      // The point count is the stop time over TS plus 10 spare, rounded up to a power of two: stop
      // 1e-6 with TS 1e-9 gives 1010 points, so n = 1024 and m = 10.
      long points = static_cast<long>(ckt->CKTstopTime / s->TS) + 10;
      int n = 1, m = 0;
      while (n < points) {
        n <<= 1;
        m++;
      }
      tfree(s->oneof);
      s->oneof = TMALLOC(double, n);
      s->oneof_length = n;
      oneOverF(n, m, s->oneof, s->NAMP, s->NALPHA);
    }
    s->value[0] = 0.0;
    s->top = 1;
    return 0;
  }
  int64_t k = s->top;
  double a = 0.0, b = 0.0;
  if (s->NA != 0.0) {
    double g1 = gauss_fast();
    double g2 = gauss_fast();
    a = g1 * s->NA;
    b = g2 * s->NA;
  }
  if (s->oneof) {
    if (k + 1 >= s->oneof_length) {
      ENGprintf(stderr, "ouch, noise data exhausted\n");
      return -1;
    }
    // Each 1/f sample is offset by the first one, so the 1/f part starts from zero.
    a += s->oneof[k] - s->oneof[0];
    b += s->oneof[k + 1] - s->oneof[0];
  }
  // Points are stored by number modulo 4, so the two points before these stay available.
  s->value[k % 4] = a;
  s->value[(k + 1) % 4] = b;
  s->top = k + 2;
  return s->top;
}

void trnoise_free(trnoise_state* s) {
  if (!s) return;
  tfree(s->oneof);
  tfree(s);
}

trrandom_state* trrandom_new(int type, double p1, double p2, double p3, double p4) {
  trrandom_state* s = TMALLOC(trrandom_state, 1);
  // The source starts out at its fourth parameter.
  s->value = p4;
  s->rndType = type;
  s->params[0] = p1;
  s->params[1] = p2;
  s->params[2] = p3;
  s->params[3] = p4;
  return s;
}
