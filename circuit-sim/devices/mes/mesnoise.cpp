// MES noise: thermal noise of the drain and source resistances and of the channel, and the
// flicker noise of the drain current.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "mesdefs.h"

namespace {
// Names of the five noise entries, in order; the fifth, with the empty suffix, keeps a zero
// density in this file.
const char* const suffixes[] = {"_rd", "_rs", "_id", "_1overf", ""};
constexpr int kEntries = 5;
}  // namespace

int MESnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MESmodel* m = reinterpret_cast<MESmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MESinstance* h = reinterpret_cast<MESinstance*>(g);
      // Opening only registers the names. Densities are filled only in N_CALC with N_DENS; other
      // calculation modes pass zeros.
      if (operation == N_OPEN) {
        if (int err = DEVnoiseOpen(ckt, mode, data, g->GENname, suffixes, kEntries)) return err;
        continue;
      }
      if (operation != N_CALC) continue;
      double density[kEntries] = {}, logDensity[kEntries] = {};
      if (mode == N_DENS) {
        const double* s0 = ckt->CKTstates[0] + g->GENstate;
        const double am = h->area * h->m;
        noise_eval_source(&density[0], &logDensity[0], ckt, THERMNOISE, h->drainPrime, MESdrainNode(h),
                          m->drainConductance * am);
        noise_eval_source(&density[1], &logDensity[1], ckt, THERMNOISE, h->sourcePrime, h->sourceNode,
                          m->sourceConductance * am);
        // Channel thermal noise from two-thirds of the stored gm, which already carries the area.
        noise_eval_source(&density[2], &logDensity[2], ckt, THERMNOISE, h->drainPrime, h->sourcePrime,
                          2.0 / 3.0 * h->m * std::fabs(s0[MESgm]));
        double gain = 0, unused = 0;
        noise_eval_source(&gain, &unused, ckt, N_GAIN, h->drainPrime, h->sourcePrime, 0.0);
        // Flicker noise is kf m |cd|^af / f, scaled by the gain between the internal drain and
        // source. The 1e-38 floor keeps the logarithm finite at zero current.
        density[3] = m->kf * h->m * std::exp(m->af * std::log(std::max(std::fabs(s0[MEScd]), 1e-38))) / data->freq *
                     gain;
        logDensity[3] = DEVnoiseLog(density[3]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, logDensity, kEntries, outNoise);
    }
  }
  return OK;
}
