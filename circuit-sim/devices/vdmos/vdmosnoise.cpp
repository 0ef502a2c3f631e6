// VDMOS noise: thermal noise of the drain and source resistances and of the channel (at the
// junction temperature of a thermal instance), and the flicker noise of the drain current.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "vdmosdefs.h"

namespace {
// One name per noise entry, in the order of the density arrays; kEntries must equal the length of
// this array.
const char* const suffixes[] = {"_rd", "_rs", "_id", "_1overf", ""};
constexpr int kEntries = 5;
}  // namespace

// N_OPEN registers the entry names. N_CALC fills densities only in N_DENS mode; other modes hand
// DEVnoiseCalc zero arrays along with the instance's stored noise data.
int VDMOSnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    VDMOSmodel* m = reinterpret_cast<VDMOSmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(g);
      if (operation == N_OPEN) {
        if (int err = DEVnoiseOpen(ckt, mode, data, g->GENname, suffixes, kEntries)) return err;
        continue;
      }
      if (operation != N_CALC) continue;
      double density[kEntries] = {}, logDensity[kEntries] = {};
      if (mode == N_DENS) {
        // The thermal densities are scaled by Tj over the circuit temperature: Tj = 350 K at 300 K
        // gives a factor of 1.167.
        const double b = VDMOSisThermal(m, h) ? h->Tj / ckt->CKTcircTemp : 1.0;
        noise_eval_source(&density[0], &logDensity[0], ckt, THERMNOISE, h->dNodePrime, VDMOSdNode(h),
                          h->drainConductance * b);
        noise_eval_source(&density[1], &logDensity[1], ckt, THERMNOISE, h->sNodePrime, h->sNode,
                          h->sourceConductance * b);
        noise_eval_source(&density[2], &logDensity[2], ckt, THERMNOISE, h->dNodePrime, h->sNodePrime,
                          2.0 / 3.0 * std::fabs(h->gm) * b);
        double gain = 0, unused = 0;
        // The gain from dNodePrime to sNodePrime scales the flicker density, which
        // noise_eval_source does not form itself.
        noise_eval_source(&gain, &unused, ckt, N_GAIN, h->dNodePrime, h->sNodePrime, 0.0);
        const double cox = m->oxideCapFactor;
        // Flicker noise is kf*|cd|^af/(f*m*cox^2) times that gain; the 1e-38 floor keeps the log
        // finite at zero current.
        density[3] = m->kf * std::exp(m->af * std::log(std::max(std::fabs(h->cd), 1e-38))) /
                     (data->freq * h->m * cox * cox) * gain;
        logDensity[3] = DEVnoiseLog(density[3]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, logDensity, kEntries, outNoise);
    }
  }
  return OK;
}
