// Noise sources of the MOSFET (levels 1, 2, 3 and 9): the thermal conductances of the
// series resistances and of the channel, their noise temperature, and the flicker factor
// that multiplies the squared transfer gain between the internal drain and source.
#include <algorithm>
#include <cmath>

#include "mosdefs.h"

void MOSnoiseSources(const MOSmodel* m, const MOSinstance* h, const CKTcircuit* ckt, double freq, bool compat,
                     MOSnoiseTerms* out) {
  const int L = m->level;
  const double type = m->type;
  out->drainG = h->drainconductance;
  out->sourceG = h->sourceconductance;
  // A given instance temperature is the noise temperature itself; otherwise the circuit
  // temperature plus the instance offset (level 9 always uses the circuit temperature).
  out->temp = ckt->CKTcircTemp;
  if (L != 9) out->temp = h->tempGiven ? h->temp : ckt->CKTcircTemp + h->dtemp;

  const double leff = h->l - 2 * m->ld;
  const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
  if (L != 9 && m->nlev > 2) {
    const double vgs = s0[MOSvgs], vds = s0[MOSvds];
    const double vgt = (h->mode > 0 ? vgs : vgs - vds) - type * h->von;
    if (vgt <= 0) {
      out->channelG = 0;
    } else {
      const double vd = h->mode * vds;
      double f = 1;
      if (vd < vgt) {
        const double e = 1 - vd / (type * h->vdsat);
        f = (1 + e + e * e) / (1 + e);
      }
      out->channelG = h->tKp * h->m * h->w / leff * (2.0 / 3.0) * vgt * f * m->gdsnoi;
    }
  } else {
    out->channelG = (2.0 / 3.0) * std::fabs(h->gm);
  }

  const double wp = (L == 3 || L == 9) ? h->w - 2 * m->wd : h->w;
  const double cox2 = m->cox == 0 && L == 1 ? 1.1924202101337491e-7 : m->cox * m->cox;
  const double cx = L == 1 ? std::sqrt(cox2) : m->cox;
  const double idm = std::max(std::fabs(h->id) / h->m, 1e-38);
  if (compat || L == 9) {
    out->flicker = m->kf * h->m * std::pow(idm, m->af) / (wp * freq * leff * cx * cx);
  } else {
    switch (m->nlev) {
      case 0: out->flicker = m->kf * h->m * std::pow(idm, m->af) / (freq * leff * leff * cx); break;
      case 1: out->flicker = m->kf * h->m * std::pow(idm, m->af) / (wp * freq * leff * cx); break;
      case 2:
      case 3: out->flicker = m->kf * h->gm * h->gm / (h->m * wp * std::pow(freq, m->af) * leff * cx); break;
      default: out->flicker = 1; break;
    }
  }
}
