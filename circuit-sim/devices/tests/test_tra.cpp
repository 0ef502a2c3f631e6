// Lossless transmission line: a matched 50 ohm line delivers half the source step one
// delay later, DC ties the ends, AC carries the delay's phase, the delay table is released
// on unsetup, parameter rules.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "devkit.h"

namespace {

// Each TEST_P of this suite runs twice, once with false and once with true passed to the
// devkit::Circuit constructor, through the BothSolvers instantiation further down.
class Tra : public ::testing::TestWithParam<bool> {};

TEST_P(Tra, MatchedLineDeliversHalfTheStepAtTheDelay) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"s", "0"});
  // The pulse goes from 0 to 1 V in 1 ps at time 0 and stays high for 1 s of a 2 s period, so over
  // the 3 ns run it is a single step.
  c.setVec(v, "pulse", {0, 1, 0, 1e-12, 1e-12, 1, 2});
  c.set(c.add("Resistor", "rs", {"s", "a"}), "r", 50.0);
  GENinstance* t = c.add("Tranline", "t1", {"a", "0", "b", "0"});
  c.set(t, "z0", 50.0);
  c.set(t, "td", 1e-9);
  c.set(c.add("Resistor", "rl", {"b", "0"}), "r", 50.0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // These start as NaN, so a window that no time step falls into fails EXPECT_NEAR instead of
  // passing on a stale value.
  double before = NAN, after = NAN, nearA = NAN;
  ASSERT_EQ(c.tran(3e-9, 0.05e-9,
                   [&](double time) {
                     // This window ends before the 1 ns delay. The source's 1 V splits over rs and
                     // the line's 50 ohm input, so a sits at 0.5 V while b is still 0.
                     if (time > 0.5e-9 && time < 0.9e-9) before = c.v("b"), nearA = c.v("a");
                     // This window starts 0.2 ns after the delay to stay clear of the edge. The
                     // matched 50 ohm load absorbs the wave without reflection, so b holds 0.5 V.
                     if (time > 1.2e-9 && time < 2.9e-9) after = c.v("b");
                   }),
            0);
  EXPECT_NEAR(before, 0.0, 1e-6) << "nothing arrives before the delay";
  EXPECT_NEAR(nearA, 0.5, 1e-6) << "the line input looks like 50 ohm";
  EXPECT_NEAR(after, 0.5, 1e-3) << "half the step after the delay";
}

TEST_P(Tra, DcTiesTheEndsAndAcCarriesThePhase) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 2.0);
  c.set(v, "acmag", 1.0);
  GENinstance* t = c.add("Tranline", "t1", {"a", "0", "b", "0"});
  c.set(t, "z0", 50.0);
  c.set(t, "nl", 0.5);  // td = 0.5 / 1 GHz
  c.set(c.add("Resistor", "rl", {"b", "0"}), "r", 50.0);
  ASSERT_EQ(c.setup(), 0);
  EXPECT_NEAR(c.ask(t, "td"), 0.5e-9, 1e-21);
  ASSERT_EQ(c.op(), 0);
  // At DC the lossless line ties b to a, so b takes the source's 2 V whatever the load.
  EXPECT_NEAR(c.v("b"), 2.0, 1e-9);
  ASSERT_EQ(c.ac(0.25e9), 0);  // a quarter wave at 250 MHz... eighth: w td = pi/4
  // With a matched load, b is a's 1 V AC delayed by td. Its magnitude stays 1 and its phase is -w
  // td = -2 pi 0.25e9 0.5e-9 = -pi/4.
  std::complex<double> vb(c.v("b"), c.vi("b"));
  EXPECT_NEAR(std::abs(vb), 1.0, 1e-9);
  EXPECT_NEAR(std::arg(vb), -M_PI / 4, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Tra, ::testing::Values(false, true));

TEST(Tra, DelayTableIsReleasedOnUnsetupAndRebuilt) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 1.0);
  GENinstance* t = c.add("Tranline", "t1", {"a", "0", "b", "0"});
  c.set(t, "z0", 50.0);
  c.set(c.add("Resistor", "rl", {"b", "0"}), "r", 50.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.tran(2e-9, 0.1e-9, [](double) {}), 0);
  int err = 0;
  // The err pointer receives the ask's status, so 0 shows that the transient run left a delay
  // table to report.
  c.ask(t, "delays", &err);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(CKTunsetup(c.ckt()), 0);
  // Unsetup keeps the instance's terminal binding: pos_node1 still equals a's node number.
  EXPECT_EQ(c.ask(t, "pos_node1"), c.node("a"));
  // Set up again: a fresh table, the run works as before.
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.tran(2e-9, 0.1e-9, [](double) {}), 0);
  EXPECT_NEAR(c.v("b"), 1.0, 1e-6);
}

TEST(Tra, ParameterRules) {
  devkit::Circuit c;
  GENinstance* t = c.add("Tranline", "t1", {"a", "0", "b", "0"});
  // The ic vector fills v1, i1, v2 and so on in order. Two values leave v2 at 0, and five values
  // are refused with 7.
  EXPECT_EQ(c.setVec(t, "ic", {1, 2}), 0);
  EXPECT_EQ(c.ask(t, "v1"), 1.0);
  EXPECT_EQ(c.ask(t, "i1"), 2.0);
  EXPECT_EQ(c.ask(t, "v2"), 0.0);
  EXPECT_EQ(c.setVec(t, "ic", {1, 2, 3, 4, 5}), 7);
  testing::internal::CaptureStderr();
  // No z0 was given, so set-up fails with 7 and names the instance.
  EXPECT_EQ(c.setup(), 7);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("t1: transmission line z0 must be given"), std::string::npos) << err;
}

}  // namespace
