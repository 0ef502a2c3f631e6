#pragma once
// The noise operation every device kind with noise sources shares: output names of the
// per-source summaries, the density bookkeeping of one instance (total, first point,
// integration over the frequency step) and the summary output. A device evaluates its
// sources' densities and log densities and hands them here, the total last.

#include "cktdefs.h"

struct Ndata;

// Most sources one instance has, the total included.
constexpr int DEV_NOISE_MAX = 8;

// Per-instance noise history, one entry per source (the total last).
struct DEVnoiseHistory {
  double lastLog[DEV_NOISE_MAX];
  double outTotal[DEV_NOISE_MAX];
  double inTotal[DEV_NOISE_MAX];
};

// Open step: the output names of one instance's sources (SUFFIXES, COUNT of them, the
// total's suffix last), when the active noise job keeps per-source summaries. Returns 0 or
// the name error.
int DEVnoiseOpen(CKTcircuit* ckt, int mode, Ndata* data, const char* instance, const char* const* suffixes, int count);

// Calculate step of one instance. DENSITY and LOGDENSITY hold the COUNT - 1 source values;
// the total is formed here into the last entry. Adds the total to OUTNOISE. Without
// WITHTOTAL all COUNT entries are sources and no total entry is formed.
void DEVnoiseCalc(CKTcircuit* ckt, int mode, Ndata* data, DEVnoiseHistory* history, double* density,
                  double* logDensity, int count, double* outNoise, bool withTotal = true);

// Natural logarithm of a density a device computes itself (floored as the engine floors its own).
double DEVnoiseLog(double density);
