// Pole-zero analysis: the RC poles against -1/RC, and the refused ports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "harness.h"

namespace {

using harness::start;

// Creates the "pz1" job, sets the four nodes in the order i, g, j, k, and sets the two integer
// parameters the caller names to 1. The checks use EXPECT rather than ASSERT, because gtest's
// ASSERT macros only compile in functions that return void.
JOB* pzJob(kit::Circuit& c, const char* i, const char* g, const char* j, const char* k, int input, int which) {
  JOB* job = harness::job(c, ANAL_PZ, "pz1");
  EXPECT_EQ(harness::setNode(c, job, 1, i), 0);
  EXPECT_EQ(harness::setNode(c, job, 2, g), 0);
  EXPECT_EQ(harness::setNode(c, job, 3, j), 0);
  EXPECT_EQ(harness::setNode(c, job, 4, k), 0);
  EXPECT_EQ(harness::setInt(c, job, input, 1), 0);
  EXPECT_EQ(harness::setInt(c, job, which, 1), 0);
  return job;
}

// With R = 1 kΩ and C = 1 µF, RC = 1 ms, so the single pole is at −1/RC = −1000 rad/s and is
// purely real.
TEST(PoleZero, RcLowPassHasOnePoleAtMinusOneOverRC) {
  auto& rec = start();
  harness::enablePoleZero();
  kit::Circuit c;
  // The source has 0 V DC and an AC value of 1, so the operating point is all zeros.
  c.vsource("v1", "in", "0", 0.0, 1.0);
  c.resistor("r1", "in", "out", 1000);
  c.capacitor("c1", "out", "0", 1e-6);
  pzJob(c, "in", "0", "out", "0", 5, 7);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports << out << (pendingErrorText ? pendingErrorText : "");
  harness::Plot* p = rec.find("pz1");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->names.size(), 1u) << rec.reports;
  EXPECT_EQ(p->names[0], "pole(1)");
  ASSERT_EQ(p->rows.size(), 1u);
  EXPECT_NEAR(p->rows[0][0].real(), -1000.0, 1e-3);
  EXPECT_EQ(p->rows[0][0].imag(), 0.0);
}

TEST(PoleZero, TwoSectionLadderPolesAndZeros) {
  auto& rec = start();
  harness::enablePoleZero();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 0.0, 1.0);
  c.resistor("r1", "in", "a", 1000);
  c.capacitor("c1", "a", "0", 1e-6);
  c.resistor("r2", "a", "out", 1000);
  c.capacitor("c2", "out", "0", 1e-6);
  pzJob(c, "in", "0", "out", "0", 5, 9);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports << out;
  harness::Plot* p = rec.find("pz1");
  ASSERT_NE(p, nullptr);
  // Denominator s^2 R^2C^2 + 3 sRC + 1: poles at (-3 +- sqrt 5) / (2RC).
  ASSERT_EQ(p->column("pole(2)"), 1) << rec.reports;
  // These work out to about −2618 and −382 rad/s.
  double expect[2] = {(-3 - std::sqrt(5.0)) / 2e-3, (-3 + std::sqrt(5.0)) / 2e-3};
  double got[2] = {p->rows[0][0].real(), p->rows[0][1].real()};
  // The poles are sorted so the comparison does not depend on the order the analysis lists them
  // in.
  std::sort(got, got + 2);
  EXPECT_NEAR(got[0], expect[0], 1e-3 * std::fabs(expect[0]));
  EXPECT_NEAR(got[1], expect[1], 1e-3 * std::fabs(expect[1]));
  EXPECT_EQ(p->column("zero(1)"), -1) << "an RC ladder has no finite zeros";
}

// Each case holds the four port nodes, the error code the run must return and the exact pending
// error text.
struct Refused {
  const char *i, *g, *j, *k;
  int code;
  const char* text;
};
class PoleZeroRefused : public ::testing::TestWithParam<Refused> {};

// Each refused port setup must fail with its code and text before any plot is opened.
TEST_P(PoleZeroRefused, BeforeTheOperatingPoint) {
  auto& rec = start();
  harness::enablePoleZero();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 0.0, 1.0);
  c.resistor("r1", "in", "out", 1000);
  c.capacitor("c1", "out", "0", 1e-6);
  const Refused& r = GetParam();
  pzJob(c, r.i, r.g, r.j, r.k, 5, 7);
  testing::internal::CaptureStdout();
  EXPECT_EQ(harness::run(c), r.code);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(pendingErrorText, r.text);
  EXPECT_TRUE(rec.plots.empty());
  // The pending text is reset so the next case starts clean.
  setPendingErrorText(nullptr);
}

// Input nodes equal means a shorted input, and output nodes equal means a shorted output. An
// output equal to the input is refused as unity gain, and the same nodes in swapped order as −1.
INSTANTIATE_TEST_SUITE_P(Cases, PoleZeroRefused,
                         ::testing::Values(Refused{"in", "in", "out", "0", E_SHORT, "Input is shorted"},
                                           Refused{"in", "0", "out", "out", E_SHORT, "Output is shorted"},
                                           Refused{"in", "0", "in", "0", E_INISOUT, "Transfer function is unity"},
                                           Refused{"in", "0", "0", "in", E_INISOUT, "Transfer function is -1"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The true argument is the KLU case, and pole-zero analysis is refused there with E_UNSUPP.
TEST(PoleZero, RefusedWithKlu) {
  start();
  harness::enablePoleZero();
  kit::Circuit c(true);
  c.vsource("v1", "in", "0", 0.0, 1.0);
  c.resistor("r1", "in", "out", 1000);
  c.capacitor("c1", "out", "0", 1e-6);
  pzJob(c, "in", "0", "out", "0", 5, 7);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(harness::run(c), E_UNSUPP);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Pole/zero analysis is not (yet) supported"), std::string::npos);
}

}  // namespace

namespace {

// A transfer-function job runs after the pole-zero job on the same circuit and must still give the
// divider gain 3000 / 4000 = 0.75.
TEST(PoleZero, LaterJobsOfTheSameRunStillWork) {
  auto& rec = harness::start();
  harness::enablePoleZero();
  kit::Circuit c;
  GENinstance* v1 = c.vsource("v1", "in", "0", 1.0, 1.0);
  c.resistor("r1", "in", "out", 1000);
  c.resistor("r2", "out", "0", 3000);
  c.capacitor("c1", "out", "0", 1e-6);
  pzJob(c, "in", "0", "out", "0", 5, 7);
  JOB* tf = harness::job(c, ANAL_TF, "tf1");
  harness::setNode(c, tf, 1, "out");
  harness::setUid(c, tf, 4, v1->GENname);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  ASSERT_NE(rec.find("pz1"), nullptr);
  // Pole of the RC with the divider: -1/((r1 || r2) C).
  EXPECT_NEAR(rec.find("pz1")->rows[0][0].real(), -1.0 / (750 * 1e-6), 1e-2);
  harness::Plot* p = rec.find("tf1");
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->rows[0][0].real(), 0.75, 1e-9);
}

}  // namespace
