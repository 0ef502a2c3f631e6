#pragma once
// The charge-control channel the heterostructure FET families share: drain current, its
// derivatives and the gate capacitances at an oriented gate voltage and a drain voltage >= 0.
#include <cmath>

// Channel constants of one instance at its temperature.
struct HFETchannelParams {
  double vt;                          // thermal voltage
  double vto, vsigmat, vsigma, sigma0;  // threshold and its drain-induced shift
  double eta, n0;                     // subthreshold sheet density
  bool twoLevel;                      // the second (eta2, d2) density applies
  double eta2, n02, vt2;
  double deltaSqr, nmax, gamma, gchi0, imax, rdi, rsi, vs, l, w, mu, lambda, m;
  double eta1, vt1, d1, epsi, mc, p, cf;  // gate capacitances
};

// Results; the saturation terms are 0 in cut-off (sheet density below 1e-38).
struct HFETchannel {
  double cdrain, gm, gds, capgs, capgd;
  double sigma, vgte, vsate, dvsatedvgt, dvgtdvgs, dvgtedvgt;
};

void HFETevalChannel(const HFETchannelParams& k, double vgs, double vds, HFETchannel* c);

// The gate's ggr leakage GGRWL v exp(-DEL v / vt): adds its current and conductance (the
// derivative, with the factor 1 - del v / vt) to *I and *G.
inline void HFETaddGgrLeak(double ggrwl, double del, double vt, double v, double* i, double* g) {
  const double ex = std::exp(-del * v / vt);
  *i += ggrwl * v * ex;
  *g += ggrwl * ex * (1 - del * v / vt);
}
