// Shared noise bookkeeping of the device kinds.
#include "devnoise.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis.h"

namespace {

// The active job is read as a noise job. Per-source summaries are kept only when its NStpsSm is
// nonzero.
bool summaries(CKTcircuit* ckt) {
  const NOISEjob* job = reinterpret_cast<const NOISEjob*>(ckt->CKTactiveJob);
  return job && job->NStpsSm != 0;
}

double startFrequency(CKTcircuit* ckt) {
  const NOISEjob* job = reinterpret_cast<const NOISEjob*>(ckt->CKTactiveJob);
  return job ? job->NstartFreq : 0.0;
}

}  // namespace

// The floor keeps the logarithm finite when a density is 0.
double DEVnoiseLog(double density) { return std::log(std::max(density, 1e-38)); }

int DEVnoiseOpen(CKTcircuit* ckt, int mode, Ndata* data, const char* instance, const char* const* suffixes,
                 int count, DEVnoiseNaming naming) {
  // The S-parameter analysis's port noise keeps no names.
  if (ckt->CKTactiveAnalysis & 0x10) return OK;
  if (!summaries(ckt)) return OK;
  for (int i = 0; i < count; i++) {
    // For example, naming '_', instance "m1" and suffix "rd" give the tail "_m1rd", and the
    // density name "onoise_m1rd".
    const std::string tail = static_cast<char>(naming) + std::string(instance) + suffixes[i];
    if (mode == N_DENS) {
      NOISEaddName(ckt, data, ("onoise" + tail).c_str());
    } else if (mode == N_CALC_INT) {
      NOISEaddName(ckt, data, ("onoise_total" + tail).c_str());
      NOISEaddName(ckt, data, ("inoise_total" + tail).c_str());
    }
  }
  return OK;
}

void DEVnoiseCalcArrays(CKTcircuit* ckt, int mode, Ndata* data, double* lastLog, double* outTotal, double* inTotal,
                        double* density, double* logDensity, int count, double* outNoise, bool withTotal) {
  // For example, with count 4 and the total included, entries 0 to 2 are sources and entry 3
  // receives their sum.
  const int total = withTotal ? count - 1 : count;  // sources before the total
  const bool keep = summaries(ckt);
  if (mode == N_DENS) {
    double sum = 0;
    for (int i = 0; i < total; i++) sum += density[i];
    if (withTotal) {
      density[total] = sum;
      logDensity[total] = std::log(sum);
    }
    *outNoise += sum;
    // A delFreq of 0 marks the first frequency point, where there is no interval to integrate over
    // yet. Only the log history is recorded, and the totals are cleared only at the start
    // frequency.
    if (data->delFreq == 0.0) {
      // First frequency point: only the history.
      for (int i = 0; i < count; i++) lastLog[i] = logDensity[i];
      if (data->freq == startFrequency(ckt))
        for (int i = 0; i < count; i++) outTotal[i] = inTotal[i] = 0;
    } else {
      for (int i = 0; i < total; i++) {
        double on = noise_integrate(density[i], logDensity[i], lastLog[i], data);
        // The input-referred value uses the density scaled by GainSqInv, with both logs shifted by
        // lnGainInv.
        double in = noise_integrate(density[i] * data->GainSqInv, logDensity[i] + data->lnGainInv,
                                    lastLog[i] + data->lnGainInv, data);
        lastLog[i] = logDensity[i];
        data->outNoiz += on;
        data->inNoise += in;
        // The circuit-wide outNoiz and inNoise always accumulate. The per-entry totals accumulate
        // only when summaries are kept.
        if (keep) {
          outTotal[i] += on;
          inTotal[i] += in;
          if (withTotal) {
            outTotal[total] += on;
            inTotal[total] += in;
          }
        }
      }
      // The loop stops before the total entry, so the total's history is updated here.
      if (withTotal) lastLog[total] = logDensity[total];
    }
    // Values are written in sequence while outNumber advances, so their order must match the names
    // DEVnoiseOpen added.
    if (data->prtSummary && data->outpVector)
      for (int i = 0; i < count; i++) data->outpVector[data->outNumber++] = density[i];
  } else if (mode == N_CALC_INT && keep && data->outpVector) {
    for (int i = 0; i < count; i++) {
      data->outpVector[data->outNumber++] = outTotal[i];
      data->outpVector[data->outNumber++] = inTotal[i];
    }
  }
}
