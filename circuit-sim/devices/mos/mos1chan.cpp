// Channel current of level 1 (square law) and level 6 (power law).
#include <algorithm>
#include <cmath>

#include "mosdefs.h"

void MOS1channel(const MOSmodel* m, const MOSinstance* h, MOSchannel* c) {
  const double vbd = c->vbs - c->vds, vgd = c->vgs - c->vds;
  // The sign of vds sets mode. For mode -1 the drain acts as source: bias is taken from the drain
  // side and vdsm = -vds, so the formulas below only see a non-negative drain voltage. For
  // example, vds = -0.5 and vgs = 1 give vgx = 1.5 and vdsm = 0.5.
  c->mode = c->vds >= 0 ? 1 : -1;
  const double vbx = c->mode > 0 ? c->vbs : vbd;
  const double vgx = c->mode > 0 ? c->vgs : vgd;
  const double vdsm = c->mode * c->vds;
  double sarg;
  // sarg is sqrt(tPhi - vbx) under reverse bias. Under forward bias it continues linearly from the
  // value at vbx = 0 and is floored at 0. With tPhi = 0.64 and vbx = 0.32 this gives 0.8 - 0.2 =
  // 0.6.
  if (vbx <= 0) {
    sarg = MOSsqrt(h->tPhi - vbx);
  } else {
    sarg = MOSsqrt(h->tPhi);
    sarg = std::max(0.0, sarg - vbx / (2 * sarg));
  }
  const double von = m->type * h->tVbi + m->gamma * sarg;
  const double vgst = vgx - von;
  c->von = von;
  c->vdsat = std::max(vgst, 0.0);
  // d(sarg)/d(vbx): on the linear continuation above vbx = 0 the slope is that of the
  // square root at vbx = 0, not of the reduced value.
  const double arg = sarg <= 0 ? 0.0 : vbx <= 0 ? m->gamma / (2 * sarg) : m->gamma / (2 * MOSsqrt(h->tPhi));
  // Below threshold all outputs are zero; vdsat is already 0 because vgst <= 0.
  if (vgst <= 0) {
    c->cdrain = c->gm = c->gds = c->gmbs = 0;
    return;
  }
  const double beta = h->tKp * h->m * h->w / (h->l - 2 * m->ld);
  const double betap = beta * (1 + m->lambda * vdsm);
  // In saturation the current does not depend on vdsm except through lambda, so gds is only the
  // lambda term.
  if (vgst <= vdsm) {
    c->cdrain = betap * vgst * vgst * 0.5;
    c->gm = betap * vgst;
    c->gds = m->lambda * beta * vgst * vgst * 0.5;
  } else {
    c->cdrain = betap * vdsm * (vgst - 0.5 * vdsm);
    c->gm = betap * vdsm;
    c->gds = betap * (vgst - vdsm) + m->lambda * beta * vdsm * (vgst - 0.5 * vdsm);
  }
  // The current depends on vbx only through von, so gmbs is gm times the body slope of von, which
  // arg holds as a positive magnitude.
  c->gmbs = c->gm * arg;
}

void MOS6channel(const MOSmodel* m, const MOSinstance* h, MOSchannel* c) {
  const double vbd = c->vbs - c->vds, vgd = c->vgs - c->vds;
  c->mode = c->vds >= 0 ? 1 : -1;
  const double vb = c->mode > 0 ? c->vbs : vbd;
  const double vg = c->mode > 0 ? c->vgs : vgd;
  const double vd = c->mode * c->vds;
  const double sqphi = MOSsqrt(h->tPhi);
  const double ss = vb <= 0 ? MOSsqrt(h->tPhi - vb) : std::max(sqphi - vb / (2 * sqphi), 0.0);
  // The level 6 threshold also falls linearly with bulk voltage (gamma1) and with drain voltage
  // (sigma). This drain term is why sigma * gm later enters gds.
  const double von = m->type * h->tVbi + m->gamma * ss - m->gamma1 * vb - m->sigma * vd;
  double kb;
  // kb is the magnitude of d(von)/d(vb), and it uses the same continuation above vb = 0 as ss. It
  // is zero once the continuation is floored.
  if (ss <= 0) kb = 0;
  else if (vb > 0) kb = 0.5 * m->gamma / sqphi + m->gamma1;
  else kb = m->gamma / (2 * ss) + m->gamma1;
  c->von = von;
  const double vgt = vg - von;
  if (vgt <= 0) {
    c->cdrain = c->gm = c->gds = c->gmbs = 0;
    c->vdsat = 0;
    return;
  }
  // vgt > 0 is guaranteed by the early return, so the powers vgt^nv and vgt^nc are taken through
  // one logarithm.
  const double lg = std::log(vgt);
  const double vdsat = m->kv * std::exp(m->nv * lg);
  const double leff = h->l - 2 * m->ld;
  const double idsat = h->tKc * (h->w / leff) * std::exp(m->nc * lg);
  const double lam = m->lambda0 - m->lambda1 * vb;
  c->vdsat = vdsat;
  double id = (1 + lam * vd) * idsat;
  // This is d(vgt^nc)/d(vgt) applied to id, i.e. nc * id / vgt.
  double gm = m->nc * id / vgt;
  double gds = lam * idsat + m->sigma * gm;
  double gmbs = gm * kb - idsat * m->lambda1 * vd;
  // Below vdsat the saturated values are scaled by f2 = (2 - x) x, with x = vd / vdsat. f2 equals
  // 1 at x = 1, so the current is continuous at vdsat; x = 0.5 gives f2 = 0.75. hh carries df2/dx
  // times id, and kk is dx/dvgt, since vdsat grows as vgt^nv.
  if (vd < vdsat) {
    const double x = vd / vdsat;
    const double f2 = (2 - x) * x;
    const double kk = -x * m->nv / vgt;
    const double hh = (2 - 2 * x) * id;
    gm = gm * f2 + kk * hh;
    gmbs = gmbs * f2 + kk * hh * kb;
    // The 1/vdsat term is dx/dvd, and kk * sigma carries the drain dependence of vdsat through
    // von.
    gds = (1 / vdsat + kk * m->sigma) * hh + gds * f2;
    id *= f2;
  }
  c->cdrain = id;
  c->gm = gm;
  c->gds = gds;
  c->gmbs = gmbs;
}
