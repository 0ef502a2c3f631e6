// JFET noise: thermal noise of the drain and source resistances and of the channel, and the
// flicker noise of the drain current.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "jfetdefs.h"

namespace {
const char* const suffixes[] = {"_rd", "_rs", "_id", "_1overf", ""};
constexpr int kEntries = 5;
}  // namespace

// Thermal-noise conductance of the channel. Level 3 follows the gate overdrive, which is
// floored at zero: in cut-off the channel carries no noise (a negative overdrive would give
// a negative density).
double JFETchannelNoise(const JFETmodel* m, const JFETinstance* h, const double* s0) {
  if (m->nlev < 3) return 2.0 / 3.0 * std::fabs(s0[JFETgm]) * h->m;
  const double vgs = s0[JFETvgs];
  const double vgst = std::max(vgs - h->tThreshold, 0.0);
  const double vds = vgs - s0[JFETvgd];
  double f = 1;
  if (vgst > 0 && vgst >= vds) {
    const double alpha = 1 - vds / vgst;
    f = (1 + alpha + alpha * alpha) / (1 + alpha);
  }
  return h->m * h->tBeta * h->area * 2.0 / 3.0 * vgst * f * m->gdsnoi;
}

int JFETnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    JFETmodel* m = reinterpret_cast<JFETmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      JFETinstance* h = reinterpret_cast<JFETinstance*>(g);
      if (operation == N_OPEN) {
        if (int err = DEVnoiseOpen(ckt, mode, data, g->GENname, suffixes, kEntries)) return err;
        continue;
      }
      if (operation != N_CALC) continue;
      double density[kEntries] = {}, logDensity[kEntries] = {};
      if (mode == N_DENS) {
        const double* s0 = ckt->CKTstates[0] + g->GENstate;
        const double dT = h->temp - ckt->CKTcircTemp, am = h->area * h->m;
        noise_eval_source_dtemp(&density[0], &logDensity[0], ckt, THERMNOISE, h->drainPrime, JFETdrainNode(h),
                                m->drainConductance * am, dT);
        noise_eval_source_dtemp(&density[1], &logDensity[1], ckt, THERMNOISE, h->sourcePrime, h->sourceNode,
                                m->sourceConductance * am, dT);
        noise_eval_source_dtemp(&density[2], &logDensity[2], ckt, THERMNOISE, h->drainPrime, h->sourcePrime,
                                JFETchannelNoise(m, h, s0), dT);
        double gain = 0, unused = 0;
        noise_eval_source(&gain, &unused, ckt, N_GAIN, h->drainPrime, h->sourcePrime, 0.0);
        density[3] = m->kf * h->m * std::exp(m->af * std::log(std::max(std::fabs(s0[JFETcd]), 1e-38))) / data->freq *
                     gain;
        logDensity[3] = DEVnoiseLog(density[3]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, logDensity, kEntries, outNoise);
    }
  }
  return OK;
}
