#pragma once
// The noise operation every device kind with noise sources shares: output names of the
// per-source summaries, the density bookkeeping of one instance (total, first point,
// integration over the frequency step) and the summary output. A device evaluates its
// sources' densities and log densities and hands them here, the total last.

#include "cktdefs.h"

struct Ndata;

// Most entries one instance has: fifteen sources and the total.
constexpr int DEV_NOISE_MAX = 16;

// Per-instance noise history for up to N entries, one per source (the total last). Small
// devices keep the default size so their instances stay small.
template <int N>
struct DEVnoiseHistoryOf {
  static_assert(N > 0 && N <= DEV_NOISE_MAX, "noise history larger than any family needs");
  double lastLog[N];
  double outTotal[N];
  double inTotal[N];
};
using DEVnoiseHistory = DEVnoiseHistoryOf<8>;

// The two spellings of per-source output names: "onoise_<inst><suffix>" and
// "onoise.<inst><suffix>" (with "onoise_total" and "inoise_total" likewise).
enum DEVnoiseNaming : char { DEV_NOISE_UNDERSCORE = '_', DEV_NOISE_DOTTED = '.' };

// Open step: the output names of one instance's sources (SUFFIXES, COUNT of them, the
// total's suffix last), when the active noise job keeps per-source summaries. Returns 0 or
// the name error.
int DEVnoiseOpen(CKTcircuit* ckt, int mode, Ndata* data, const char* instance, const char* const* suffixes, int count,
                 DEVnoiseNaming naming = DEV_NOISE_UNDERSCORE);

// The calculate step over a history's three arrays (of at least COUNT entries).
void DEVnoiseCalcArrays(CKTcircuit* ckt, int mode, Ndata* data, double* lastLog, double* outTotal, double* inTotal,
                        double* density, double* logDensity, int count, double* outNoise, bool withTotal);

// Calculate step of one instance. DENSITY and LOGDENSITY hold the COUNT - 1 source values;
// the total is formed here into the last entry. Adds the total to OUTNOISE. Without
// WITHTOTAL all COUNT entries are sources and no total entry is formed. COUNT is at most N.
template <int N>
inline void DEVnoiseCalc(CKTcircuit* ckt, int mode, Ndata* data, DEVnoiseHistoryOf<N>* history, double* density,
                         double* logDensity, int count, double* outNoise, bool withTotal = true) {
  DEVnoiseCalcArrays(ckt, mode, data, history->lastLog, history->outTotal, history->inTotal, density, logDensity,
                     count, outNoise, withTotal);
}

// Natural logarithm of a density a device computes itself (floored as the engine floors its own).
double DEVnoiseLog(double density);
