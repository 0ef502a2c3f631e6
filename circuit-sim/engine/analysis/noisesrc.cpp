// Evaluation of one noise source for the noise analysis: the source's density carried to
// the output through the adjoint solution, and the integral of a density over one
// frequency step.

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "analysis.h"
#include "spnoise.h"

namespace {

// Constants for shot noise 2qI and thermal noise 4kTG.
constexpr double kTwoQ = 2 * CHARGE;
constexpr double kFourK = 4 * CONSTboltz;

// Floors the density at 1e-38, so a zero density gives a finite log for noise_integrate.
double logOf(double density) { return std::log(std::max(density, 1e-38)); }

// Squared gain magnitude from the node pair to the output, read from the adjoint solution in
// CKTrhs and CKTirhs.
double gainSquared(CKTcircuit* ckt, int n1, int n2) {
  double re = ckt->CKTrhs[n1] - ckt->CKTrhs[n2];
  double im = ckt->CKTirhs[n1] - ckt->CKTirhs[n2];
  return re * re + im * im;
}

// exp with a linear continuation above 700, so that steep densities never overflow.
double clippedExp(double x) {
  if (x > 700) return (x - 700 + 1) * 1.0142320547350045e304;
  return std::exp(x);
}

// Covariance mode needs both the flag bit tested here and an active context.
bool spMode(CKTcircuit* ckt) { return (ckt->CKTactiveAnalysis & 0x10) && SPnoiseActive; }

// With no ports the gain is 0; otherwise it is the magnitude of the adjoint difference.
double adjointGain(const SPnoiseContext* ctx, int n1, int n2) {
  if (ctx->ports == 0) return 0;
  return std::abs(ctx->adjoint[n1] - ctx->adjoint[n2]);
}

}  // namespace

SPnoiseContext* SPnoiseActive = nullptr;

// For each port i, w[i] is adjoint row i's difference at n1, n2 times w1, plus the n3, n4
// difference times w2 when w2 is nonzero. Then z = w / z0 + Y w, and z z^H is added into Cy, which
// only accumulates and is never cleared here.
void SPnoiseAccumulate(SPnoiseContext* ctx, int n1, int n2, std::complex<double> w1, int n3, int n4,
                       std::complex<double> w2) {
  int np = ctx->ports;
  if (np == 0) return;
  std::vector<std::complex<double>> w(np), z(np);
  for (int i = 0; i < np; i++) {
    const std::complex<double>* row = &ctx->adjoint[static_cast<size_t>(i) * ctx->size];
    w[i] = (row[n1] - row[n2]) * w1;
    if (w2 != 0.0) w[i] += (row[n3] - row[n4]) * w2;
  }
  for (int j = 0; j < np; j++) {
    z[j] = w[j] / ctx->z0[j];
    for (int k = 0; k < np; k++) z[j] += ctx->Y[j * np + k] * w[k];
  }
  for (int j = 0; j < np; j++)
    for (int k = 0; k < np; k++) ctx->Cy[j * np + k] += z[j] * std::conj(z[k]);
}

void noise_eval_source_dtemp(double* density, double* logDensity, CKTcircuit* ckt, int kind, int node1, int node2,
                             double value, double deltaTemp) {
  // In covariance mode the density is the source's own, not scaled by a gain. Its square root goes
  // to SPnoiseAccumulate, while N_GAIN returns only the adjoint magnitude.
  if (spMode(ckt)) {
    double b = 0;
    switch (kind) {
      case THERMNOISE:
        *density = kFourK * (ckt->CKTcircTemp + deltaTemp) * value;
        *logDensity = logOf(*density);
        b = std::sqrt(std::max(*density, 0.0));
        break;
      case SHOTNOISE:
        *density = kTwoQ * std::fabs(value);
        *logDensity = logOf(*density);
        b = std::sqrt(*density);
        break;
      case N_GAIN: *density = adjointGain(SPnoiseActive, node1, node2); break;
      default: break;
    }
    if (b != 0) SPnoiseAccumulate(SPnoiseActive, node1, node2, b, 0, 0, 0.0);
    return;
  }
  // Otherwise the density is scaled by |H|^2. Example: a conductance G gives 4k(T + dT)G|H|^2.
  double g2 = gainSquared(ckt, node1, node2);
  switch (kind) {
    case SHOTNOISE:
      *density = g2 * kTwoQ * std::fabs(value);
      *logDensity = logOf(*density);
      break;
    case THERMNOISE:
      *density = g2 * kFourK * (ckt->CKTcircTemp + deltaTemp) * value;
      *logDensity = logOf(*density);
      break;
    case N_GAIN: *density = g2; break;
    default: break;
  }
}

void noise_eval_source(double* density, double* logDensity, CKTcircuit* ckt, int kind, int node1, int node2,
                       double value) {
  noise_eval_source_dtemp(density, logDensity, ckt, kind, node1, node2, value, 0.0);
}

// Two correlated branches are combined as a1 H1 + a2 H2 e^(j phase), and the density is the
// constant times the squared magnitude. N_GAIN gives 0.
void noise_eval_source_corr(double* density, double* logDensity, CKTcircuit* ckt, int kind, int node1, int node2,
                            double value1, int node3, int node4, double value2, double phase) {
  if (spMode(ckt)) {
    double b = 0;
    switch (kind) {
      case THERMNOISE:
        *density = kFourK * ckt->CKTcircTemp;
        *logDensity = logOf(*density);
        b = std::sqrt(*density);
        break;
      case SHOTNOISE:
        *density = kTwoQ;
        *logDensity = std::log(kTwoQ);
        b = std::sqrt(kTwoQ);
        break;
      case N_GAIN: *density = adjointGain(SPnoiseActive, node1, node2); break;
      default: break;
    }
    if (b != 0)
      SPnoiseAccumulate(SPnoiseActive, node1, node2, std::sqrt(value1) * b, node3, node4,
                        std::sqrt(value2) * b * std::complex<double>(std::cos(phase), std::sin(phase)));
    return;
  }
  double a1 = std::sqrt(value1), a2 = std::sqrt(value2);
  double r1 = (ckt->CKTrhs[node1] - ckt->CKTrhs[node2]) * a1;
  double i1 = (ckt->CKTirhs[node1] - ckt->CKTirhs[node2]) * a1;
  double r2 = (ckt->CKTrhs[node3] - ckt->CKTrhs[node4]) * a2;
  double i2 = (ckt->CKTirhs[node3] - ckt->CKTirhs[node4]) * a2;
  double c = std::cos(phase), s = std::sin(phase);
  double gr = r1 + r2 * c - i2 * s;
  double gi = i1 + r2 * s + i2 * c;
  double mag2 = gr * gr + gi * gi;
  switch (kind) {
    case THERMNOISE:
      *density = kFourK * ckt->CKTcircTemp * mag2;
      *logDensity = logOf(*density);
      break;
    case SHOTNOISE:
      *density = kTwoQ * mag2;
      *logDensity = logOf(*density);
      break;
    case N_GAIN: *density = 0; break;
    default: break;
  }
}

// Integrates over one step assuming a power law between the two points, with exponent e =
// dln(N)/dln(f). A flat density gives N * delFreq: density 1 at 10 and 100 Hz gives 90. When e + 1
// is near 0 (1/f noise), the result is a * ln(f/flast).
double noise_integrate(double density, double logDensity, double lastLogDensity, const Ndata* data) {
  double e = (logDensity - lastLogDensity) / data->delLnFreq;
  if (std::fabs(e) < 1e-10) return density * data->delFreq;
  double a = clippedExp(logDensity - e * data->lnFreq);
  e += 1;
  if (std::fabs(e) < 1e-10) return (data->lnFreq - data->lnLastFreq) * a;
  return (clippedExp(e * data->lnFreq) - clippedExp(e * data->lnLastFreq)) / e * a;
}
