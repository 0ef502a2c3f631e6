// The diode's noise sources: thermal noise of the series resistance, shot noise and flicker
// noise of the junction current.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "diodefs.h"

namespace {
// The suffixes name the three sources after the instance name; the trailing empty suffix is the
// total, hence four entries.
const char* const suffixes[] = {"_rs", "_id", "_1overf", ""};
constexpr int kSources = 4;
}  // namespace

int DIOnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    DIOmodel* m = reinterpret_cast<DIOmodel*>(gm);
    for (GENinstance* gi = gm->GENinstances; gi; gi = gi->GENnextInstance) {
      DIOinstance* h = reinterpret_cast<DIOinstance*>(gi);
      if (operation == N_OPEN) {
        int err = DEVnoiseOpen(ckt, mode, data, gi->GENname, suffixes, kSources);
        if (err) return err;
        continue;
      }
      // Operations other than open and calculate do nothing for this device.
      if (operation != N_CALC) continue;
      double density[kSources] = {}, lnDensity[kSources] = {};
      if (mode == N_DENS) {
        // The series-resistance thermal noise uses the instance's offset from circuit temperature:
        // temp minus circuit temperature when temp was given, otherwise dtemp.
        const double dT = h->tempGiven ? h->temp - ckt->CKTcircTemp : h->dtemp;
        const double id = ckt->CKTstates[0][gi->GENstate + DIO_ID];
        noise_eval_source_dtemp(&density[0], &lnDensity[0], ckt, THERMNOISE, h->posPrime, DIOpos(h), h->tConductance,
                                dT);
        noise_eval_source(&density[1], &lnDensity[1], ckt, SHOTNOISE, h->posPrime, h->negNode, id);
        double gain = 0, unused = 0;
        noise_eval_source(&gain, &unused, ckt, N_GAIN, h->posPrime, h->negNode, 0.0);
        // Flicker noise uses the per-device current id/m raised to af, scaled back by m: m = 2
        // with id = 2 mA gives 1 mA per device. m = 0 is treated as 1, and the clamp keeps the log
        // finite when id is 0.
        const double mult = h->m != 0 ? h->m : 1.0;
        density[2] = m->kf * std::exp(m->af * std::log(std::max(std::fabs(id / mult), 1e-38))) / data->freq * mult * gain;
        lnDensity[2] = DEVnoiseLog(density[2]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, lnDensity, kSources, outNoise);
    }
  }
  return OK;
}
