// Sensitivity analysis: a divider at DC against its derivatives, an RC low-pass over
// frequency, and the name patterns.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "harness.h"
#include "wordlist.h"

namespace {

using harness::start;

// Builds a 10 V source feeding 1 kΩ over 3 kΩ, so out sits at 7.5 V. It adds a sensitivity job
// with out as the output node.
JOB* divider(kit::Circuit& c) {
  c.vsource("v1", "in", "0", 10.0);
  c.resistor("r1", "in", "out", 1000);
  c.resistor("r2", "out", "0", 3000);
  JOB* j = harness::job(c, ANAL_SENS, "sens1");
  EXPECT_EQ(harness::setNode(c, j, 2, "out"), 0);
  return j;
}

class Sens : public ::testing::Test {
 protected:
  // Clearing the name patterns after each test keeps a filter from one test from hiding parameters
  // in the next.
  void TearDown() override { SENSnamePatterns(nullptr); }
};

TEST_F(Sens, DividerOutputAgainstEveryParameter) {
  auto& rec = start();
  kit::Circuit c;
  divider(c);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  harness::Plot* p = rec.find("sens1");
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->complexData);
  ASSERT_EQ(p->rows.size(), 1u);
  // A forward difference of relative size 1e-6: agreement to about that relative error.
  EXPECT_NEAR(p->at("r1", 0).real(), -10.0 * 3000 / 16e6, 1e-5 * 1.875e-3);
  // dVout/dR2 = V·R1/(R1 + R2)² = 10·1000/16e6 = 6.25e-4 V/Ω.
  EXPECT_NEAR(p->at("r2", 0).real(), 10.0 * 1000 / 16e6, 1e-5 * 6.25e-4);
  // The output scales linearly with the source, so dVout/dV1 is the divider ratio 0.75.
  EXPECT_NEAR(p->at("v1", 0).real(), 0.75, 1e-6);
  EXPECT_NEAR(p->at("r1_ac", 0).real(), 0.0, 1e-12) << "the AC value does not move the DC output";
  // The circuit keeps its nominal values and solution.
  EXPECT_NEAR(c.v("out"), 7.5, 1e-9);
  double r1 = 0;
  // Reads r1's value back from the device itself. It must be exactly 1000 again after being
  // perturbed.
  ANALgetValue(c.ckt(), CKTfndDev(c.ckt(), harness::name("r1")), &r1);
  EXPECT_EQ(r1, 1000.0);
}

TEST_F(Sens, KluGivesTheSameDividerSensitivities) {
  auto& rec = start();
  kit::Circuit c(true);
  divider(c);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  harness::Plot* p = rec.find("sens1");
  EXPECT_NEAR(p->at("r1", 0).real(), -10.0 * 3000 / 16e6, 1e-5 * 1.875e-3);
  EXPECT_NEAR(p->at("r2", 0).real(), 10.0 * 1000 / 16e6, 1e-5 * 6.25e-4);
}

TEST_F(Sens, SourceCurrentOutput) {
  auto& rec = start();
  kit::Circuit c;
  GENinstance* v1 = c.vsource("v1", "in", "0", 10.0);
  c.resistor("r1", "in", "0", 1000);
  JOB* j = harness::job(c, ANAL_SENS, "sens1");
  ASSERT_EQ(harness::setUid(c, j, 4, v1->GENname), 0);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  // Branch current -V/R: d/dR = V/R^2.
  EXPECT_NEAR(rec.find("sens1")->at("r1", 0).real(), 10.0 / 1e6, 1e-5 * 1e-5);
}

TEST_F(Sens, NamePatternsSelectParameters) {
  auto& rec = start();
  kit::Circuit c;
  divider(c);
  std::string w = "r?";
  // This is a one-word list. It points into w, which lives until the end of the test and so
  // outlives the run.
  wordlist word{w.data(), nullptr, nullptr};
  SENSnamePatterns(&word);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("sens1");
  // Only r1 and r2 match "r?", so the source and the longer names drop out, leaving exactly two
  // columns.
  ASSERT_EQ(p->names.size(), 2u);
  EXPECT_NE(p->column("r1"), -1);
  EXPECT_NE(p->column("r2"), -1);
}

TEST_F(Sens, LowPassOverFrequency) {
  for (bool klu : {false, true}) {
    // start is called on every pass, so each solver's run is looked up in a fresh recorder.
    auto& rec = start();
    kit::Circuit c(klu);
    c.vsource("v1", "in", "0", 0.0, 1.0);
    c.resistor("r1", "in", "out", 1000);
    c.capacitor("c1", "out", "0", 1e-6);
    JOB* j = harness::job(c, ANAL_SENS, "sens1");
    ASSERT_EQ(harness::setNode(c, j, 2, "out"), 0);
    ASSERT_EQ(harness::setInt(c, j, 14, 1), 0);
    ASSERT_EQ(harness::setReal(c, j, 10, 1e3), 0);
    ASSERT_EQ(harness::setReal(c, j, 11, 8e3), 0);
    ASSERT_EQ(harness::setInt(c, j, 12, 2), 0);
    testing::internal::CaptureStdout();
    int err = harness::run(c);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(err, 0) << rec.reports;
    harness::Plot* p = rec.find("sens1");
    EXPECT_TRUE(p->complexData);
    EXPECT_TRUE(p->logScale);
    ASSERT_EQ(p->rows.size(), 7u) << "two points per octave over three octaves";
    for (size_t i = 0; i < p->rows.size(); i++) {
      // For H = 1/(1 + jωRC), dH/dC = −jωR/(1 + jωRC)², with RC = 1e-3 s and R = 1000.
      double w = 2 * M_PI * p->ref[i];
      std::complex<double> d = 1.0 + std::complex<double>(0, w * 1e-3);
      std::complex<double> dC = std::complex<double>(0, -w * 1000) / (d * d);
      EXPECT_LT(std::abs(p->at("c1", i) - dC), 1e-5 * std::abs(dC)) << "at " << p->ref[i] << (klu ? " (KLU)" : "");
    }
  }
}

}  // namespace
