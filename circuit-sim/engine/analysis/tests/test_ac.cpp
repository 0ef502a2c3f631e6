// AC analysis: the RC low-pass against its closed form, sweep point counts, the sweep
// errors, and pause and resume.

#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"

namespace {

using harness::start;

// With R = 1000 and C = 1e-6, RC is 1e-3 s, so fc = 1/(2π·1e-3) ≈ 159.15 Hz, the corner where the
// low-pass below is 3 dB down.
constexpr double R = 1000, C = 1e-6;
const double fc = 1 / (2 * M_PI * R * C);

// Builds V1 → R1 → C1 to ground with a unit AC drive on v1, so the voltage at "out" is the
// transfer function H = 1/(1 + j·2πf·RC). Setting the sweep type's own id to 1 selects that sweep.
// Ids 4, 5 and 6 take the start frequency, the stop frequency and the point count.
JOB* lowPass(kit::Circuit& c, int type, double fstart, double fstop, int points) {
  c.vsource("v1", "in", "0", 0.0, 1.0);
  c.resistor("r1", "in", "out", R);
  c.capacitor("c1", "out", "0", C);
  JOB* j = harness::job(c, ANAL_AC, "ac1");
  EXPECT_EQ(harness::setInt(c, j, type, 1), 0);
  EXPECT_EQ(harness::setReal(c, j, 4, fstart), 0);
  EXPECT_EQ(harness::setReal(c, j, 5, fstop), 0);
  EXPECT_EQ(harness::setInt(c, j, 6, points), 0);
  return j;
}

class AcSolver : public ::testing::TestWithParam<bool> {};

// Three linear points from fc to fc + 2 give fc, fc + 1 and fc + 2. At the first point |H| = 1/√2,
// which is 20·log10 ≈ -3.0103 dB, at a phase of -45°. Every point is then checked against the
// closed form.
TEST_P(AcSolver, LowPassIsThreeDecibelsDownAtTheCorner) {
  auto& rec = start();
  // The parameter picks the solver. With true, the KLU matrix state is also checked after the run.
  kit::Circuit c(GetParam());
  lowPass(c, SWEEP_LIN, fc, fc + 2, 3);
  // Captures stdout only to keep the engine's printing out of the test log; the text is thrown
  // away.
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("ac1");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->complexData);
  EXPECT_FALSE(p->logScale);
  EXPECT_EQ(p->scale, "frequency");
  ASSERT_EQ(p->rows.size(), 3u);
  EXPECT_NEAR(p->ref[0], fc, 1e-9);
  std::complex<double> h = p->at("out", 0);
  EXPECT_NEAR(20 * std::log10(std::abs(h)), -3.0103, 1e-3);
  EXPECT_NEAR(std::arg(h) * 180 / M_PI, -45.0, 1e-6);
  for (size_t i = 0; i < 3; i++) {
    std::complex<double> expect = 1.0 / std::complex<double>(1.0, 2 * M_PI * p->ref[i] * R * C);
    EXPECT_NEAR(std::abs(p->at("out", i) - expect), 0.0, 1e-9) << "point " << i;
  }
  // Once the run ends, no analysis may be left marked active.
  EXPECT_EQ(c.ckt()->CKTactiveAnalysis, 0);
  if (GetParam()) {
    // AC switches the KLU matrix to a complex binding. Bit 0 of the flag must be cleared again so
    // that later real analyses on this circuit use the real matrix.
    EXPECT_FALSE(c.ckt()->CKTsolver->SMPkluMatrix->KLUmatrixIsComplex & 1) << "back to real binding";
  }
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, AcSolver, ::testing::Values(false, true));

// One sweep case: the number of rows the plot must have, and the frequency of the last row.
struct Sweep {
  int type;
  double start, stop;
  int points;
  size_t expected;
  double last;
};
class AcSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(AcSweep, PointCounts) {
  auto& rec = start();
  kit::Circuit c;
  const Sweep& s = GetParam();
  lowPass(c, s.type, s.start, s.stop, s.points);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("ac1");
  ASSERT_EQ(p->rows.size(), s.expected);
  EXPECT_NEAR(p->ref.back(), s.last, s.last * 1e-9 + 1e-12);
  EXPECT_EQ(p->logScale, s.type != SWEEP_LIN);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcSweep,
                         ::testing::Values(Sweep{SWEEP_DEC, 1, 1000, 10, 31, 1000},
                                           Sweep{SWEEP_DEC, 1, 5, 10, 7, std::pow(10.0, 0.6)},
                                           Sweep{SWEEP_DEC, 100, 100, 10, 1, 100},
                                           Sweep{SWEEP_OCT, 1, 8, 2, 7, 8},
                                           Sweep{SWEEP_LIN, 0, 2, 3, 3, 2},
                                           Sweep{SWEEP_LIN, 5, 9, 2, 1, 5},
                                           Sweep{SWEEP_LIN, 5, 9, 0, 1, 5}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A log sweep cannot start at 0. The setter accepts the value, so the refusal comes at run time:
// E_PARMVAL, a message on stderr, and no plot is ever opened.
TEST(Ac, OctaveFromZeroIsRefused) {
  auto& rec = start();
  kit::Circuit c;
  lowPass(c, SWEEP_OCT, 0, 100, 10);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(harness::run(c), E_PARMVAL);
  std::string errs = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_NE(errs.find("ERROR: AC startfreq <= 0"), std::string::npos);
  EXPECT_EQ(rec.find("ac1"), nullptr);
}

// The negative start is refused when it is set, and the start reads back as 1.0. Setting id 1 and
// then writing 0 to id 2 leaves id 1 still selected. The pending error text is cleared at the end
// so that later tests do not see it.
TEST(Ac, NegativeFrequenciesAreRefusedBySetter) {
  start();
  kit::Circuit c;
  JOB* j = harness::job(c, ANAL_AC, "a");
  EXPECT_EQ(harness::setReal(c, j, 4, -1), E_PARMVAL);
  EXPECT_STREQ(pendingErrorText, "Frequency of < 0 is invalid for AC start");
  IFvalue v;
  CKTaskAnalQ(c.ckt(), j, 4, &v, nullptr);
  EXPECT_EQ(v.rValue, 1.0);
  EXPECT_EQ(harness::setReal(c, j, 5, -1), E_PARMVAL);
  EXPECT_EQ(harness::setInt(c, j, 1, 1), 0);
  EXPECT_EQ(harness::setInt(c, j, 2, 0), 0) << "clearing another type leaves decade";
  CKTaskAnalQ(c.ckt(), j, 1, &v, nullptr);
  EXPECT_EQ(v.iValue, 1);
  setPendingErrorText(nullptr);
}

// After the third of 31 points the run returns E_PAUSE. Resuming with restart 0 must not solve a
// new operating point, since the iteration count is unchanged. It must still finish all 31 rows,
// and strictly rising frequencies show that no point was repeated.
TEST(Ac, PauseAfterThirdPointResumesAtTheFourth) {
  auto& rec = start();
  kit::Circuit c;
  lowPass(c, SWEEP_DEC, 1, 1000, 10);
  rec.pauseAfterPoints = 3;
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), E_PAUSE);
  int opIters = c.ckt()->CKTstat->STATnumIter;
  ASSERT_EQ(harness::run(c, 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(c.ckt()->CKTstat->STATnumIter, opIters) << "no new operating point";
  harness::Plot* p = rec.find("ac1");
  ASSERT_EQ(p->rows.size(), 31u);
  for (size_t i = 1; i < p->ref.size(); i++) ASSERT_GT(p->ref[i], p->ref[i - 1]);
}

}  // namespace
