// Transfer function of a divider, noise of a lone resistor, and the noise source helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "frontend_services.h"
#include "enghooks.h"
#include "harness.h"

namespace {

using harness::start;

// currentInput drives the divider from a 1 mA current source instead of a 1 V source. sourceOutput
// takes the output as the current of a 0 V source placed on out.
struct TfCase {
  bool currentInput;
  bool sourceOutput;
};
class Tf : public ::testing::TestWithParam<TfCase> {};

TEST_P(Tf, DividerGainAndResistances) {
  auto& rec = start();
  kit::Circuit c;
  // The current source runs from ground into in, so its current flows through the divider.
  GENinstance* in = GetParam().currentInput ? c.isource("i1", "0", "in", 1e-3) : c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "out", 1000);
  c.resistor("r2", "out", "0", 3000);
  GENinstance* vout = nullptr;
  if (GetParam().sourceOutput) vout = c.vsource("vout", "out", "0", 0.0);
  JOB* j = harness::job(c, ANAL_TF, "tf1");
  if (GetParam().sourceOutput) {
    ASSERT_EQ(harness::setUid(c, j, 3, vout->GENname), 0);
  } else {
    ASSERT_EQ(harness::setNode(c, j, 1, "out"), 0);
    ASSERT_EQ(harness::setNode(c, j, 2, "0"), 0);
    IFvalue v;
    v.sValue = harness::name("v(out)");
    // The name given here becomes part of the output impedance column's title,
    // "output_impedance_at_v(out)".
    ASSERT_EQ(CKTsetAnalPm(c.ckt(), j, 5, &v, nullptr), 0);
  }
  ASSERT_EQ(harness::setUid(c, j, 4, in->GENname), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("tf1");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->names.size(), 3u);
  EXPECT_EQ(p->names[0], "Transfer_function");
  EXPECT_EQ(p->names[1], std::string(in->GENname) + "#Input_impedance");
  ASSERT_EQ(p->rows.size(), 1u);
  double tf = p->rows[0][0].real(), rin = p->rows[0][1].real(), rout = p->rows[0][2].real();
  if (!GetParam().sourceOutput) {
    EXPECT_EQ(p->names[2], "output_impedance_at_v(out)");
    // With a current input the result is a transresistance. All the current flows through r1 into
    // r2, so out = I·3000 Ω, and the ratio is 3000. With a voltage input the gain is 3000/4000 =
    // 0.75.
    EXPECT_NEAR(tf, GetParam().currentInput ? 3000.0 : 0.75, 1e-9);
    // The input sees r1 + r2 = 4000 Ω in both cases.
    EXPECT_NEAR(rin, 4000.0, 1e-6);
    // An ideal current input is open: the output sees r2 alone; a voltage input shorts r1's end.
    EXPECT_NEAR(rout, GetParam().currentInput ? 3000.0 : 750.0, 1e-6);
  } else {
    EXPECT_EQ(p->names[2], "vout#Output_impedance");
    // The output source shorts r2: the gain is the short-circuit current.
    EXPECT_NEAR(std::fabs(tf), GetParam().currentInput ? 1.0 : 1e-3, 1e-9);
    // The short on out leaves only r1 in front of the input.
    EXPECT_NEAR(rin, 1000.0, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Tf,
                         ::testing::Values(TfCase{false, false}, TfCase{true, false}, TfCase{false, true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Two jobs run one after the other on the same circuit. The first names a resistor as its input,
// which is the wrong kind. The second names a source that does not exist. Both return E_NOTFOUND,
// each with its own report.
TEST(TfErrors, InputMustBeAnIndependentSource) {
  auto& rec = start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  GENinstance* r1 = c.resistor("r1", "in", "0", 1000);
  JOB* j = harness::job(c, ANAL_TF, "tf1");
  harness::setNode(c, j, 1, "in");
  harness::setUid(c, j, 4, r1->GENname);
  testing::internal::CaptureStdout();
  EXPECT_EQ(harness::run(c), E_NOTFOUND);
  JOB* j2 = harness::job(c, ANAL_TF, "tf2");
  harness::setNode(c, j2, 1, "in");
  harness::setUid(c, j2, 4, harness::name("vmissing"));
  EXPECT_EQ(harness::run(c), E_NOTFOUND);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(rec.reports.find("Transfer function source r1 not of proper type"), std::string::npos) << rec.reports;
  EXPECT_NE(rec.reports.find("Transfer function source vmissing not in circuit"), std::string::npos);
}

constexpr double kR = 10e3;

// Creates the "noise1" job with out as the output, the named input source, and a sweep kind. The
// kind is passed as parameter 8 for decade, 9 for octave and 10 for anything else.
JOB* noiseJob(kit::Circuit& c, int type, double a, double b, int points, const char* input = "i1") {
  JOB* j = harness::job(c, ANAL_NOISE, "noise1");
  EXPECT_EQ(harness::setNode(c, j, 1, "out"), 0);
  EXPECT_EQ(harness::setUid(c, j, 3, harness::name(input)), 0);
  EXPECT_EQ(harness::setInt(c, j, type == SWEEP_DEC ? 8 : type == SWEEP_OCT ? 9 : 10, 1), 0);
  EXPECT_EQ(harness::setReal(c, j, 4, a), 0);
  EXPECT_EQ(harness::setReal(c, j, 5, b), 0);
  EXPECT_EQ(harness::setInt(c, j, 6, points), 0);
  return j;
}

// A 10 kΩ resistor alone gives a flat output density of √(4kTR) ≈ 1.29e-8 V/√Hz at 300.15 K. The
// input-referred density divides by the 10 kΩ transimpedance, giving √(4kT/R). From 1 Hz to 1 kHz
// at ten points per decade the sweep has 31 points.
TEST(Noise, LoneResistorGivesFourKTR) {
  auto& rec = start();
  harness::enableResistorNoise();
  kit::Circuit c;
  c.isource("i1", "0", "out", 0.0, 1.0);
  c.resistor("r1", "out", "0", kR);
  noiseJob(c, SWEEP_DEC, 1, 1000, 10);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("Noise Spectral Density Curves");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->logScale);
  ASSERT_EQ(p->rows.size(), 31u);
  double fourKT = 4 * CONSTboltz * 300.15;
  for (size_t i = 0; i < p->rows.size(); i++) {
    EXPECT_NEAR(p->at("onoise_spectrum", i).real(), std::sqrt(fourKT * kR), 1e-15) << i;
    EXPECT_NEAR(p->at("inoise_spectrum", i).real(), std::sqrt(fourKT / kR), 1e-18) << i;
  }
  EXPECT_EQ(NOISEinputVectorType, 4) << "current input, integrated plot last";
  EXPECT_EQ(NOISEoutputVectorType, 3);
  harness::Plot* total = rec.find("Integrated Noise");
  ASSERT_NE(total, nullptr);
  ASSERT_EQ(total->rows.size(), 1u);
  // The flat density integrates over 1000 − 1 = 999 Hz, and the root of that total is the expected
  // value.
  EXPECT_NEAR(total->at("onoise_total", 0).real(), std::sqrt(fourKT * kR * 999), 1e-12);
}

TEST(Noise, OnlyTheInputSourceDrivesTheGain) {
  auto& rec = start();
  harness::enableResistorNoise();
  kit::Circuit c;
  c.vsource("vin", "in", "0", 0.0, 1.0);
  c.resistor("r1", "in", "out", kR);
  c.resistor("r2", "out", "0", kR);
  // iquiet has an AC value of 5. If it counted as an input, it would change the gain and so the
  // input-referred noise.
  c.isource("iquiet", "0", "out", 0.0, 5.0);  // an AC value of its own, not the input
  noiseJob(c, SWEEP_LIN, 1000, 1000, 1, "vin");
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("Noise Spectral Density Curves");
  ASSERT_EQ(p->rows.size(), 1u);
  double fourKT = 4 * CONSTboltz * 300.15;
  // Output: the two resistors in parallel; input-referred through the gain of 1/2.
  EXPECT_NEAR(p->at("onoise_spectrum", 0).real(), std::sqrt(fourKT * kR / 2), 1e-15);
  EXPECT_NEAR(p->at("inoise_spectrum", 0).real(), std::sqrt(fourKT * kR * 2), 1e-15);
  EXPECT_EQ(NOISEinputVectorType, 5) << "voltage input density";
  EXPECT_EQ(NOISEoutputVectorType, 5);
}

TEST(Noise, SingleFrequencyHasNoIntegratedPlot) {
  auto& rec = start();
  harness::enableResistorNoise();
  kit::Circuit c;
  c.isource("i1", "0", "out", 0.0, 1.0);
  c.resistor("r1", "out", "0", kR);
  // The sweep is linear with one point, so it holds only its start frequency of 1000 Hz. No
  // integrated-noise plot is made.
  noiseJob(c, SWEEP_LIN, 1000, 2000, 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(rec.reports.find("Noise measurement at a single frequency 1000 only!"), std::string::npos);
  ASSERT_EQ(rec.find("Noise Spectral Density Curves")->rows.size(), 1u);
  EXPECT_EQ(rec.find("Integrated Noise"), nullptr);
}

TEST(Noise, SquaredOutputAndSummaryPoints) {
  auto& rec = start();
  harness::enableResistorNoise();
  // The option is removed again before the first ASSERT, so a failure cannot leave squared output
  // switched on.
  fe_set_bool("sqrnoise", true);
  kit::Circuit c;
  c.isource("i1", "0", "out", 0.0, 1.0);
  c.resistor("r1", "out", "0", kR);
  JOB* j = noiseJob(c, SWEEP_LIN, 100, 1000, 10);
  // A value of 3 keeps every third point. Of the ten points 100, 200, … 1000 Hz, the plot gets
  // 100, 400, 700 and 1000.
  ASSERT_EQ(harness::setInt(c, j, 7, 3), 0);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  fe_remove("sqrnoise");
  ASSERT_EQ(err, 0) << rec.reports;
  harness::Plot* p = rec.find("Noise Spectral Density Curves - (V^2 or A^2)/Hz");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->rows.size(), 4u) << "points 0, 3, 6 and 9 of ten";
  EXPECT_NEAR(p->ref[1], 400.0, 1e-9);
  // Squared output reports the density itself, 4kTR ≈ 1.66e-16 V²/Hz, with no square root taken.
  EXPECT_NEAR(p->at("onoise_spectrum", 0).real(), 4 * CONSTboltz * 300.15 * kR, 1e-25) << "squared, no root";
  ASSERT_NE(rec.find("Integrated Noise - V^2 or A^2"), nullptr);
  EXPECT_EQ(NOISEinputVectorType, 10);
  EXPECT_EQ(NOISEoutputVectorType, 9);
}

// The fields are the input source name, the point count, the solver choice, and the expected error
// code and text.
struct NoiseError {
  const char* input;
  int points;
  bool klu;
  int code;
  const char* text;
};
class NoiseErrors : public ::testing::TestWithParam<NoiseError> {};

TEST_P(NoiseErrors, Refused) {
  auto& rec = start();
  kit::Circuit c(GetParam().klu);
  c.isource("i1", "0", "out", 0.0, 1.0);
  c.vsource("v0", "x", "0", 1.0);
  c.resistor("r1", "out", "0", kR);
  c.resistor("r2", "x", "0", kR);
  noiseJob(c, SWEEP_DEC, 1, 1000, GetParam().points, GetParam().input);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(harness::run(c), GetParam().code);
  testing::internal::GetCapturedStdout();
  std::string errs = testing::internal::GetCapturedStderr();
  // The text may go to either the reports or stderr, so the two are searched together.
  EXPECT_NE((rec.reports + errs).find(GetParam().text), std::string::npos) << rec.reports << errs;
}

// The cases are: KLU unsupported, zero points, a resistor as the input, a missing source, and v0,
// which has only a DC value.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoiseErrors,
    ::testing::Values(NoiseError{"i1", 10, true, E_UNSUPP, "Noise simulation is not (yet) supported with 'option KLU'"},
                      NoiseError{"i1", 0, false, E_PARMVAL, "has to be larger than 0"},
                      NoiseError{"r1", 10, false, E_NOTFOUND, "Noise input source r1 is not of proper type"},
                      NoiseError{"vx", 10, false, E_NOTFOUND, "Noise input source vx not in circuit"},
                      NoiseError{"v0", 10, false, E_NOACINPUT, "Noise input source v0 has no AC value"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Noise, DecadeSweepWithoutAStartIsRefused) {
  auto& rec = start();
  kit::Circuit c;
  c.isource("i1", "0", "out", 0.0, 1.0);
  c.resistor("r1", "out", "0", kR);
  JOB* j = harness::job(c, ANAL_NOISE, "noise1");
  harness::setNode(c, j, 1, "out");
  harness::setUid(c, j, 3, harness::name("i1"));
  // The decade sweep gets a stop frequency and a point count but its start frequency is never set,
  // and it is refused before any plot opens.
  harness::setInt(c, j, 8, 1);
  harness::setReal(c, j, 5, 1000);
  harness::setInt(c, j, 6, 10);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(harness::run(c), E_PARMVAL);
  std::string errs = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_NE(errs.find("ERROR: AC startfreq <= 0"), std::string::npos);
  EXPECT_TRUE(rec.plots.empty());
}

TEST(NoiseSource, IntegrationOfFlatAndOneOverFDensities) {
  Ndata d{};
  d.freq = 100;
  d.lstFreq = 10;
  d.delFreq = 90;
  d.lnFreq = std::log(100.0);
  d.lnLastFreq = std::log(10.0);
  d.delLnFreq = d.lnFreq - d.lnLastFreq;
  // The args are the density at the upper frequency, its log, and the log of the lower-frequency
  // density. A flat density of 2 over 10 to 100 Hz integrates to 2·90 = 180.
  EXPECT_NEAR(noise_integrate(2.0, std::log(2.0), std::log(2.0), &d), 180.0, 1e-9);
  // N(f) = 1000/f: from 100 at 10 Hz to 10 at 100 Hz; the integral is 1000 ln 10.
  EXPECT_NEAR(noise_integrate(10.0, std::log(10.0), std::log(100.0), &d), 1000 * std::log(10.0), 1e-9);
  // N(f) = f: integral (100^2 - 10^2)/2.
  EXPECT_NEAR(noise_integrate(100.0, std::log(100.0), std::log(10.0), &d), 4950.0, 1e-9);
}

TEST(NoiseSource, KindsAndLogarithms) {
  start();
  kit::Circuit c;
  c.vsource("v1", "a", "0", 1.0);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  int a = c.node("a");
  ckt->CKTrhs[a] = 3;
  // The real part 3 and imaginary part 4 at node a give a gain of |3 + 4j|² = 25 for every kind
  // below.
  ckt->CKTirhs[a] = 4;  // |gain|^2 = 25
  double dens = -1, ln = 42;
  // Shot noise is 2qI, and the expected value uses the magnitude of the −2 mA current, scaled by
  // the gain of 25.
  noise_eval_source(&dens, &ln, ckt, SHOTNOISE, a, 0, -2e-3);
  EXPECT_NEAR(dens, 25 * 2 * CHARGE * 2e-3, 1e-30);
  EXPECT_NEAR(ln, std::log(dens), 1e-12);
  noise_eval_source(&dens, &ln, ckt, THERMNOISE, a, 0, -1e-3);
  // A negative conductance gives a negative thermal density, and the logarithm is then taken at
  // the floor of 1e-38.
  EXPECT_NEAR(ln, std::log(1e-38), 1e-9) << "a negative density clips the logarithm";
  ln = 42;
  noise_eval_source(&dens, &ln, ckt, N_GAIN, a, 0, 1.0);
  EXPECT_EQ(dens, 25.0);
  EXPECT_EQ(ln, 42.0) << "the gain kind leaves the logarithm alone";
  noise_eval_source_dtemp(&dens, &ln, ckt, THERMNOISE, a, 0, 1e-3, 10.0);
  // The thermal density uses the circuit temperature plus the 10 K offset, times the 1 mS
  // conductance and the gain.
  EXPECT_NEAR(dens, 25 * 4 * CONSTboltz * (ckt->CKTcircTemp + 10) * 1e-3, 1e-30);
  noise_eval_source_corr(&dens, &ln, ckt, THERMNOISE, a, 0, 1.0, a, 0, 1.0, M_PI);
  // Two equal sources at the same node with a phase difference of π cancel exactly.
  EXPECT_NEAR(dens, 0.0, 1e-30) << "fully anti-correlated sources cancel";
}

}  // namespace
