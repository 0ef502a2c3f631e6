// Distortion analysis: sweep points and plots, the source excitation, and the refused runs.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "harness.h"

namespace {

using harness::start;

// Magnitude and phase in degrees of one source's distortion input.
struct Input {
  double mag, phase;
};
// Inputs keyed by instance: one table for the f1 excitation and one for f2.
std::map<GENinstance*, Input> f1Inputs, f2Inputs;

// Installed as the source input hook. It selects the f1 table when which is 1 and the f2 table
// otherwise, and it returns false for any instance that has no entry there.
bool testInputs(CKTcircuit*, GENinstance* inst, int which, double* mag, double* phase) {
  auto& table = which == 1 ? f1Inputs : f2Inputs;
  auto it = table.find(inst);
  if (it == table.end()) return false;
  *mag = it->second.mag;
  *phase = it->second.phase;
  return true;
}

// Each test starts with empty tables and the hook installed. TearDown removes the hook so that it
// does not outlive the tables' contents in other tests.
class Disto : public ::testing::Test {
 protected:
  void SetUp() override {
    f1Inputs.clear();
    f2Inputs.clear();
    DISTOsourceInput = testInputs;
  }
  void TearDown() override { DISTOsourceInput = nullptr; }
};

// Writes the start (id 4) only when a > 0, so the zero-start cases never reach the setter and are
// refused at run time instead. Ids 5 and 6 take the stop and the point count.
JOB* distoJob(kit::Circuit& c, int type, double a, double b, int points) {
  JOB* j = harness::job(c, ANAL_DISTO, "disto1");
  EXPECT_EQ(harness::setInt(c, j, type, 1), 0);
  if (a > 0) {
    EXPECT_EQ(harness::setReal(c, j, 4, a), 0);
  }
  EXPECT_EQ(harness::setReal(c, j, 5, b), 0);
  EXPECT_EQ(harness::setInt(c, j, 6, points), 0);
  return j;
}

// A 1 kΩ/1 kΩ divider has no nonlinear element, so every harmonic response it produces is zero.
GENinstance* linearCircuit(kit::Circuit& c) {
  GENinstance* v1 = c.vsource("v1", "in", "0", 1.0, 1.0);
  c.resistor("r1", "in", "out", 1000);
  c.resistor("r2", "out", "0", 1000);
  return v1;
}

// One point per decade over 1e3..1e4 gives 2 frequencies. Every value in both harmonic plots must
// be exactly zero.
TEST_F(Disto, HarmonicPlotsOfALinearCircuitAreZero) {
  auto& rec = start();
  kit::Circuit c;
  GENinstance* v1 = linearCircuit(c);
  f1Inputs[v1] = {1.0, 0.0};
  distoJob(c, SWEEP_DEC, 1e3, 1e4, 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  testing::internal::GetCapturedStdout();
  harness::Plot* h2 = rec.find("DISTORTION - 2nd harmonic");
  harness::Plot* h3 = rec.find("DISTORTION - 3rd harmonic");
  ASSERT_NE(h2, nullptr);
  ASSERT_NE(h3, nullptr);
  EXPECT_TRUE(h2->logScale);
  ASSERT_EQ(h2->rows.size(), 2u);
  ASSERT_EQ(h3->rows.size(), 2u);
  EXPECT_NEAR(h2->ref[0], 1e3, 1e-9);
  EXPECT_NEAR(h2->ref[1], 1e4, 1e-6);
  for (auto* p : {h2, h3})
    for (auto& row : p->rows)
      for (auto& v : row) EXPECT_EQ(std::abs(v), 0.0);
}

// A linear sweep with 1 point over 1e3..2e3 must give 3 frequencies: 1e3, 1.5e3 and 2e3.
TEST_F(Disto, LinearSweepWithOnePointHasThreePoints) {
  auto& rec = start();
  kit::Circuit c;
  linearCircuit(c);
  distoJob(c, SWEEP_LIN, 1e3, 2e3, 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  harness::Plot* h2 = rec.find("DISTORTION - 2nd harmonic");
  ASSERT_EQ(h2->ref.size(), 3u);
  EXPECT_NEAR(h2->ref[1], 1.5e3, 1e-9);
  EXPECT_NEAR(h2->ref[2], 2e3, 1e-9);
}

// The job is set active by hand so that the right-hand side can be evaluated without a run.
// Magnitude 1 at 90° puts 0.5·cos 90° = 0 in the real branch row and 0.5·sin 90° = 0.5 in the
// imaginary one. An unknown mode (99) is refused.
TEST_F(Disto, VoltageSourceExcitationAtItsBranch) {
  start();
  kit::Circuit c;
  GENinstance* v1 = linearCircuit(c);
  f1Inputs[v1] = {1.0, 90.0};
  JOB* j = distoJob(c, SWEEP_DEC, 1e3, 1e4, 1);
  ASSERT_EQ(c.setup(), 0);
  c.ckt()->CKTactiveJob = j;
  ASSERT_EQ(CKTdistoEval(c.ckt(), D_RHSF1), 0);
  int br = c.branch(v1);
  EXPECT_NEAR(c.ckt()->CKTrhs[br], 0.0, 1e-15);
  EXPECT_NEAR(c.ckt()->CKTirhs[br], 0.5, 1e-15);
  EXPECT_EQ(CKTdistoEval(c.ckt(), 99), E_BADPARM);
}

TEST_F(Disto, IntermodulationNeedsAnF2Source) {
  auto& rec = start();
  kit::Circuit c;
  GENinstance* v1 = linearCircuit(c);
  f1Inputs[v1] = {1.0, 0.0};
  JOB* j = distoJob(c, SWEEP_DEC, 1e3, 1e4, 1);
  // Setting id 7 turns on the intermodulation products, which need a source with an f2 input.
  ASSERT_EQ(harness::setReal(c, j, 7, 0.9), 0);
  testing::internal::CaptureStdout();
  // With only an f1 input the run fails with E_NOF2SRC. Adding an f2 entry to the same source and
  // clearing the record then lets the rerun make all three IM plots with 2 points each.
  EXPECT_EQ(harness::run(c), E_NOF2SRC);
  EXPECT_STREQ(pendingErrorText, "No source with f2 distortion input");
  f2Inputs[v1] = {1.0, 0.0};
  rec.clear();
  EXPECT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(rec.find("DISTORTION - IM: f1+f2"), nullptr);
  EXPECT_NE(rec.find("DISTORTION - IM: f1-f2"), nullptr);
  ASSERT_NE(rec.find("DISTORTION - IM: 2f1-f2"), nullptr);
  EXPECT_EQ(rec.find("DISTORTION - IM: 2f1-f2")->rows.size(), 2u);
  setPendingErrorText(nullptr);
}

// A sweep that must be refused: its type, start frequency and point count.
struct Bad {
  int type;
  double start;
  int points;
};
class DistoRefused : public Disto, public ::testing::WithParamInterface<Bad> {};

// Each case is refused with E_PARMVAL before any plot is opened.
TEST_P(DistoRefused, ZeroPointsOrZeroStartIsAnError) {
  auto& rec = start();
  kit::Circuit c;
  linearCircuit(c);
  distoJob(c, GetParam().type, GetParam().start, 1e4, GetParam().points);
  testing::internal::CaptureStdout();
  EXPECT_EQ(harness::run(c), E_PARMVAL);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(rec.plots.empty());
  setPendingErrorText(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, DistoRefused,
                         ::testing::Values(Bad{SWEEP_DEC, 1e3, 0}, Bad{SWEEP_LIN, 1e3, 0}, Bad{SWEEP_DEC, 0, 5},
                                           Bad{SWEEP_OCT, 0, 5}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Zero is refused by the setter with its own message, and the start reads back as 1.0.
TEST_F(Disto, SetterRefusesNonPositiveFrequencies) {
  start();
  kit::Circuit c;
  JOB* j = harness::job(c, ANAL_DISTO, "d");
  EXPECT_EQ(harness::setReal(c, j, 4, 0), E_PARMVAL);
  EXPECT_STREQ(pendingErrorText, "Frequency of 0 is invalid");
  IFvalue v;
  ASSERT_EQ(CKTaskAnalQ(c.ckt(), j, 4, &v, nullptr), 0);
  EXPECT_EQ(v.rValue, 1.0);
  setPendingErrorText(nullptr);
}

}  // namespace
