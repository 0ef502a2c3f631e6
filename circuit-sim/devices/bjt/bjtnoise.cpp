// BJT noise: thermal noise of the three series resistances, shot noise of the collector and
// base currents, and flicker noise of the base current.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "bjtdefs.h"

namespace {
// One name suffix per source, in the order the density arrays are filled: entries 0–2 are the
// thermal sources, 3–4 the shot sources and 5 the flicker source. Nothing here writes the seventh
// entry, so it keeps the zero the arrays start with.
const char* const suffixes[] = {"_rc", "_rb", "_re", "_ic", "_ib", "_1overf", ""};
// Must equal the number of suffixes, because DEVnoiseOpen and DEVnoiseCalc both take this count
// for the names and the density arrays.
constexpr int kSources = 7;
}  // namespace

int BJTnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      // The N_OPEN pass only registers the per-instance source names and computes nothing.
      if (operation == N_OPEN) {
        int err = DEVnoiseOpen(ckt, mode, data, g->GENname, suffixes, kSources);
        if (err) return err;
        continue;
      }
      // Operations other than N_OPEN and N_CALC leave the device untouched.
      if (operation != N_CALC) continue;
      // Outside N_DENS the arrays stay zero when they are handed to DEVnoiseCalc.
      double density[kSources] = {}, lnDensity[kSources] = {};
      if (mode == N_DENS) {
        const double* s0 = ckt->CKTstates[0] + g->GENstate;
        // The thermal sources sit at the instance's own temperature.
        const double dT = h->tempGiven ? h->temp - ckt->CKTcircTemp : h->dtemp;
        // Every source strength below is multiplied by this same factor.
        const double mm = h->m;
        noise_eval_source_dtemp(&density[0], &lnDensity[0], ckt, THERMNOISE, h->collcxnode, BJTcolnode(h),
                                h->t_gc * mm, dT);
        // The base-resistance conductance is read from the state vector because it depends on
        // bias, while t_gc and t_ge are fixed instance values.
        noise_eval_source_dtemp(&density[1], &lnDensity[1], ckt, THERMNOISE, h->baseprimenode, h->basenode,
                                s0[BJTgx] * mm, dT);
        noise_eval_source_dtemp(&density[2], &lnDensity[2], ckt, THERMNOISE, h->emitprimenode, h->emitnode,
                                h->t_ge * mm, dT);
        noise_eval_source(&density[3], &lnDensity[3], ckt, SHOTNOISE, h->colprimenode, h->emitprimenode,
                          s0[BJTcc] * mm);
        noise_eval_source(&density[4], &lnDensity[4], ckt, SHOTNOISE, h->baseprimenode, h->emitprimenode,
                          s0[BJTcb] * mm);
        double gain = 0, unused = 0;
        // With a zero source value this call only yields the transfer gain from the
        // base-prime/emitter-prime pair, which refers the flicker current to the output.
        noise_eval_source(&gain, &unused, ckt, N_GAIN, h->baseprimenode, h->emitprimenode, 0.0);
        // The density is kf·mm·|Ib|^af/f·gain, where max keeps the log argument positive. Example:
        // kf=1e-16, af=1, Ib=1e-6 A, f=1 kHz and mm=1 give 1e-25 times the gain.
        density[5] = m->kf * mm * std::exp(m->af * std::log(std::max(std::fabs(s0[BJTcb]), 1e-38))) / data->freq * gain;
        // The log is taken separately because the flicker density is built by hand rather than
        // through noise_eval_source.
        lnDensity[5] = DEVnoiseLog(density[5]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, lnDensity, kSources, outNoise);
    }
  }
  return OK;
}
