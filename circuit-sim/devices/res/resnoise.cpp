// The resistor's noise sources: thermal noise of its conductance and flicker noise of
// its current.
#include <cmath>

#include "analysis.h"
#include "resdefs.h"

namespace {
// Three outputs per instance: thermal, flicker and a total with an empty suffix.
const char* const suffixes[] = {"_thermal", "_1overf", ""};
constexpr int kSources = 3;
}  // namespace

int RESnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    RESmodel* m = reinterpret_cast<RESmodel*>(gm);
    for (GENinstance* gi = gm->GENinstances; gi; gi = gi->GENnextInstance) {
      RESinstance* h = reinterpret_cast<RESinstance*>(gi);
      // Instances with noisy set to 0 are skipped for every operation.
      if (!h->noisy) continue;
      if (operation == N_OPEN) {
        int err = DEVnoiseOpen(ckt, mode, data, gi->GENname, suffixes, kSources);
        if (err) return err;
        continue;
      }
      // Operations other than open and calc do nothing.
      if (operation != N_CALC) continue;
      double density[kSources] = {}, lnDensity[kSources] = {};
      // Densities are computed only in N_DENS. In other modes zero arrays go to DEVnoiseCalc.
      if (mode == N_DENS) {
        // The noise temperature is the instance's own temperature.
        const double dT = h->tempGiven ? h->temp - ckt->CKTcircTemp : h->dtemp;
        noise_eval_source_dtemp(&density[0], &lnDensity[0], ckt, THERMNOISE, RESpos(h), h->negNode, h->conduct, dT);
        double gain = 0, unused = 0;
        // Only the gain from a source between the two nodes is kept, for scaling the flicker term.
        noise_eval_source(&gain, &unused, ckt, N_GAIN, RESpos(h), h->negNode, 0.0);
        // Flicker density is kf*m*|I/m|^af / (f^ef*area) * gain, with m or area of 0 treated as 1.
        // For example, kf = 1e-20, m = 2, I = 2e-3, af = ef = 1, f = 1e3 and area = gain = 1 give
        // 2e-26.
        const double mult = h->m != 0 ? h->m : 1.0;
        const double area = h->noiseArea != 0 ? h->noiseArea : 1.0;
        density[1] = m->kf * mult * std::pow(std::fabs(h->current / mult), m->af) /
                     (std::pow(data->freq, m->ef) * area) * gain;
        lnDensity[1] = DEVnoiseLog(density[1]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, lnDensity, kSources, outNoise);
    }
  }
  return OK;
}
