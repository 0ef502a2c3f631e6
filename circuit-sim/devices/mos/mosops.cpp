// The MOSFET's noise and distortion operations of the device records (levels 1, 2, 3, 9).
#include <cmath>

#include "analysis.h"
#include "mosdefs.h"
#include "compat_modes.h"

namespace {
// Noise output names, one per source. The count must equal kSources.
const char* const suffixes[] = {"_rd", "_rs", "_id", "_1overf", ""};
constexpr int kSources = 5;
}  // namespace

bool MOSnoiseCompat() {
  return newcompat.s3;
}

// Opens output names on N_OPEN. On N_CALC in density mode it evaluates the four sources. The last
// slot of both arrays stays zero.
int MOSnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  const bool compat = MOSnoiseCompat();
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
    for (GENinstance* gi = gm->GENinstances; gi; gi = gi->GENnextInstance) {
      MOSinstance* h = reinterpret_cast<MOSinstance*>(gi);
      if (operation == N_OPEN) {
        int err = DEVnoiseOpen(ckt, mode, data, gi->GENname, suffixes, kSources);
        if (err) return err;
        continue;
      }
      if (operation != N_CALC) continue;
      double density[kSources] = {}, lnDensity[kSources] = {};
      if (mode == N_DENS) {
        MOSnoiseTerms t{};
        MOSnoiseSources(m, h, ckt, data->freq, compat, &t);
        // Thermal sources are evaluated at the offset of the noise temperature from the circuit
        // temperature.
        const double dT = t.temp - ckt->CKTcircTemp;
        const int D = MOSdnode(h), S = h->snode, Dp = h->dnodeprime, Sp = h->snodeprime;
        noise_eval_source_dtemp(&density[0], &lnDensity[0], ckt, THERMNOISE, Dp, D, t.drainG, dT);
        noise_eval_source_dtemp(&density[1], &lnDensity[1], ckt, THERMNOISE, Sp, S, t.sourceG, dT);
        noise_eval_source_dtemp(&density[2], &lnDensity[2], ckt, THERMNOISE, Dp, Sp, t.channelG, dT);
        double gain = 0, unused = 0;
        // Gain between the internal drain and source, which scales the flicker factor into a
        // density.
        noise_eval_source(&gain, &unused, ckt, N_GAIN, Dp, Sp, 0.0);
        density[3] = gain * t.flicker;
        lnDensity[3] = DEVnoiseLog(density[3]);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, density, lnDensity, kSources, outNoise);
    }
  }
  return OK;
}

// Setup dispatches on the first model's level, with levels 3 and 9 sharing one routine and other
// levels doing nothing. The later modes need a valid mode in range and an active job with
// first-order responses.
int MOSdisto(int mode, GENmodel* models, CKTcircuit* ckt) {
  if (mode == D_SETUP) {
    if (!models) return OK;
    switch (reinterpret_cast<MOSmodel*>(models)->level) {
      case 1: return MOS1distoSetup(models, ckt);
      case 2: return MOS2distoSetup(models, ckt);
      case 3:
      case 9: return MOS3distoSetup(models, ckt);
      default: return OK;
    }
  }
  if (mode < D_TWOF1 || mode > D_2F1MF2) return E_BADPARM;
  const DISTOjob* job = reinterpret_cast<const DISTOjob*>(ckt->CKTactiveJob);
  if (!job || !job->r1H1stF1) return E_BADPARM;
  MOSdistoResponses r{};
  r.f1Re = job->r1H1stF1;
  r.f1Im = job->i1H1stF1;
  r.f2Re = job->r1H1stF2;
  r.f2Im = job->i1H1stF2;
  r.s2f1Re = job->r2H11stF1;
  r.s2f1Im = job->i2H11stF1;
  r.sf1mf2Re = job->r1H1F1mF2;
  r.sf1mf2Im = job->i1H1F1mF2;
  return MOSdistoCurrents(mode, models, ckt, &r);
}

// The heading uses the first model's level. The width parameter number is one past the length's
// when both are flagged.
void MOSsenPrint(GENmodel* models, CKTcircuit* ckt) {
  if (!models) return;
  const int level = reinterpret_cast<MOSmodel*>(models)->level;
  if (level == 9)
    ENGprintf(stdout, "LEVEL 9 MOSFETS (ZR) -----------------\n");
  else
    ENGprintf(stdout, "LEVEL %d MOSFETS-----------------\n", level);
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MOSinstance* h = reinterpret_cast<MOSinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Drain, Gate , Source nodes: %s, %s ,%s\n", CKTnodeName(ckt, MOSdnode(h)),
                CKTnodeName(ckt, h->gnode), CKTnodeName(ckt, h->snode));
      ENGprintf(stdout, "  Multiplier: %g ", h->m);
      ENGprintf(stdout, h->mGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "      Length: %g ", h->l);
      ENGprintf(stdout, h->lGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "      Width: %g ", h->w);
      ENGprintf(stdout, h->wGiven ? "(specified)\n" : "(default)\n");
      if (h->sensL)
        ENGprintf(stdout, "    MOS%dsenParmNo:l = %d ", level, h->senParmNo);
      else
        ENGprintf(stdout, "    MOS%dsenParmNo:l = 0 ", level);
      if (h->sensW)
        ENGprintf(stdout, "    w = %d \n", h->senParmNo + (h->sensL ? 1 : 0));
      else
        ENGprintf(stdout, "    w = 0 \n");
    }
  }
}
