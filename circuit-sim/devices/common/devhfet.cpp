// The charge-control channel of the heterostructure FET families.
#include "devhfet.h"

#include <cmath>

namespace {
constexpr double kCharge = 1.6021766208e-19;
}

// The steps build on each other in order: the gate overdrive vgt, then the sheet density, then the
// saturation current and saturation voltage, then the drain current. The derivatives are then
// chained back through the same intermediates to give gm and gds, and the capacitances come last.
void HFETevalChannel(const HFETchannelParams& k, double vgs, double vds, HFETchannel* c) {
  const double vt = k.vt, vto = k.vto;
  const double s = std::exp((vgs - vto - k.vsigmat) / k.vsigma);
  // sigma moves from sigma0 down to 0 as vgs rises past vto + vsigmat. For example, at vgs = vto +
  // vsigmat, s = 1 and sigma = sigma0/2.
  const double sigma = k.sigma0 / (1 + s);
  const double vgt = vgs - vto + sigma * vds;
  const double u = 0.5 * vgt / vt - 1, t = std::sqrt(u * u + k.deltaSqr);
  // This is a smooth limit of the overdrive. When u is large and positive, t ≈ u and vgte ≈ vt(2 +
  // 2u) = vgt. When u is very negative, u + t → 0 and vgte → 2vt.
  const double vgte = vt * (2 + u + t);
  const double b = std::exp(vgt / (k.eta * vt));
  const double nsm = 2 * k.n0 * std::log(1 + 0.5 * b);
  double nsc = 0, nsa = nsm;
  if (k.twoLevel) {
    nsc = k.n02 * std::exp((vgt + vto - k.vt2) / (k.eta2 * vt));
    // The series-style combination lets the smaller of the two densities set nsa.
    nsa = nsc * nsm / (nsc + nsm);
  }
  *c = HFETchannel{};
  c->sigma = sigma;
  c->vgte = vgte;
  // In cut-off only sigma, vgte and the fringe capacitance cf are returned.
  if (nsa < 1e-38) {
    c->capgs = c->capgd = k.cf;
    return;
  }
  const double vsl = k.vs * k.l / k.mu;
  const double cc = std::pow(nsa / k.nmax, k.gamma);
  // ns is nsa soft-limited toward nmax. The same form limits isatm toward imax below.
  const double ns = nsa / std::pow(1 + cc, 1 / k.gamma);
  const double gchi = k.gchi0 * ns, rr = k.rdi + k.rsi;
  const double gch = gchi / (1 + gchi * rr);
  const double gchim = k.gchi0 * nsa;
  const double hh = std::sqrt(1 + 2 * gchim * k.rsi + vgte * vgte / (vsl * vsl));
  const double pp = 1 + gchim * k.rsi + hh;
  const double isatm = gchim * vgte / pp;
  const double g = std::pow(isatm / k.imax, k.gamma);
  const double isat = isatm / std::pow(1 + g, 1 / k.gamma);
  const double vsate = isat / gch;
  // When vds is much smaller than vsate, ee → 1 and the current is about gch·vds·(1 + lambda·vds).
  // As vds grows past vsate, the current flattens.
  const double d = std::pow(vds / vsate, k.m), ee = std::pow(1 + d, 1 / k.m);
  const double delidgch = vds * (1 + k.lambda * vds) / ee;
  const double cdrain = gch * delidgch;

  const double dvgtedvgt = 0.5 * (1 + u / t);
  const double delidvds =
      (1 + 2 * k.lambda * vds) * gch / ee - std::pow(vds / vsate, k.m - 1) * cdrain / ((1 + d) * vsate);
  const double delcdvsate = d * cdrain / vsate / (1 + d);
  const double dnsm = k.n0 / (k.eta * vt) / (1 / b + 0.5);
  const double dnsadvgt =
      k.twoLevel ? (nsm * nsm / (k.eta2 * vt) + dnsm * nsc) * nsc / ((nsc + nsm) * (nsc + nsm)) : dnsm;
  const double dvgtdvgs = 1 - k.sigma0 * vds / k.vsigma * s / ((1 + s) * (1 + s));
  const double dnsdnsa = (1 - cc / (1 + cc)) * ns / nsa;
  const double dgchdvgt = k.gchi0 * dnsdnsa * dnsadvgt / ((1 + gchi * rr) * (1 + gchi * rr));
  const double dvsatedvgt =
      (isat / isatm) * (1 - g / (1 + g)) / gch *
          (gchim * (pp - vgte * vgte / (vsl * vsl * hh)) / (pp * pp) * dvgtedvgt +
           (pp - (1 / hh + 1) * k.rsi * gchim) * vgte / (pp * pp) * k.gchi0 * dnsadvgt) -
      vsate / gch * dgchdvgt;
  const double dcddvgt = delcdvsate * dvsatedvgt + dgchdvgt * delidgch;
  c->cdrain = cdrain;
  c->gm = dvgtdvgs * dcddvgt;
  // vgt contains sigma·vds, so the drain current also depends on vds through vgt. That path adds
  // sigma·dcddvgt to the direct term delidvds.
  c->gds = sigma * dcddvgt + delidvds;

  const double cg1 = k.l * k.w *
                     (kCharge * dnsdnsa * dnsadvgt * dvgtdvgs +
                      1 / (k.eta1 * vt * std::exp(-(vgs - k.vt1) / (k.eta1 * vt)) + k.d1 / k.epsi));
  const double vdse = vds * std::pow(1 + std::pow(vds / vsate, k.mc), -1 / k.mc);
  const double pf = (1 - k.p) * std::exp(-vds / vsate) + k.p;
  // At vds = 0: vdse = 0, rs = rd = 1/2 and pf = 1. That gives capgs = 0.75·(4/3)·cg1/2 + cf =
  // cg1/2 + cf, and capgd comes out the same, so the gate charge splits evenly.
  const double rs = (vsate - vdse) / (2 * vsate - vdse), rd = vsate / (2 * vsate - vdse);
  c->capgs = (1 - rs * rs) * (4.0 / 3.0) * cg1 / (1 + pf) + k.cf;
  c->capgd = (1 - rd * rd) * 2 * (2.0 / 3.0) * pf * cg1 / (1 + pf) + k.cf;
  c->vsate = vsate;
  c->dvsatedvgt = dvsatedvgt;
  c->dvgtdvgs = dvgtdvgs;
  c->dvgtedvgt = dvgtedvgt;
}
