// Lossy transmission line: an LC line delays the step, RLC DC is the series resistance,
// RC and RLC lines settle at their DC values, RG is an attenuating two-port, and the line
// kinds that are not supported fail the set-up with their messages.

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"

namespace {

// Parameters passed as zero are never set, so the model sees them as not given rather than as
// explicit zeros; that is why r = 0 brings the missing-resistance warning and why the
// unsupported-kind cases print their messages. The length is always set, 0.2 unless given.
GENmodel* ltraModel(devkit::Circuit& c, double r, double l, double g, double cc, double len = 0.2) {
  GENmodel* m = c.model("LTRA", "lmod");
  if (r != 0) c.setModel(m, "r", r);
  if (l != 0) c.setModel(m, "l", l);
  if (g != 0) c.setModel(m, "g", g);
  if (cc != 0) c.setModel(m, "c", cc);
  c.setModel(m, "len", len);
  return m;
}

// A 1 V pulse with 0.05 ns edges and 50 ohm source resistance drives port a; the line runs from a
// to b, and LOAD goes from b to ground.
void driven(devkit::Circuit& c, GENmodel* m, double load) {
  GENinstance* v = c.add("Vsource", "v1", {"s", "0"});
  c.setVec(v, "pulse", {0, 1, 0, 0.05e-9, 0.05e-9, 1, 2});
  c.set(c.add("Resistor", "rs", {"s", "a"}), "r", 50.0);
  c.add("LTRA", "o1", {"a", "0", "b", "0"}, m);
  c.set(c.add("Resistor", "rl", {"b", "0"}), "r", load);
}

// The bool is handed to the Circuit constructor; the instantiation below runs every case of this
// suite once with false and once with true.
class Ltra : public ::testing::TestWithParam<bool> {};

TEST_P(Ltra, LcLineDelaysHalfTheStep) {
  devkit::Circuit c(GetParam());
  testing::internal::CaptureStderr();
  // L = 250 nH and C = 100 pF per unit length give Z0 = sqrt(L/C) = 50 ohm. Over length 0.2 the
  // delay is 0.2 * sqrt(2.5e-17) = 1 ns. Matched at both ends, the far end sees nothing before 1
  // ns and half the 1 V step after it.
  driven(c, ltraModel(c, 0, 250e-9, 0, 100e-12), 50.0);
  ASSERT_EQ(c.setup(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("lmod: lossy line series resistance not given, assumed zero"), std::string::npos) << err;
  double before = NAN, after = NAN;
  ASSERT_EQ(c.tran(4e-9, 0.02e-9,
                   [&](double t) {
                     // The window closes before the 1 ns delay, so the last sample taken in it
                     // must still be zero.
                     if (t > 0.3e-9 && t < 0.9e-9) before = c.v("b");
                     // This lies past the delay plus the edge; the last sample of the run is the
                     // one kept.
                     if (t > 1.5e-9) after = c.v("b");
                   }),
            0);
  EXPECT_NEAR(before, 0.0, 1e-3);
  EXPECT_NEAR(after, 0.5, 5e-3);
}

TEST_P(Ltra, RlcLineDcAndSettling) {
  devkit::Circuit c(GetParam());
  // With r = 10 per unit length over 0.2, the line has 2 ohm in series and no shunt conductance,
  // so at DC the output is 1 V * 50 / (50 + 2 + 50).
  driven(c, ltraModel(c, 10.0, 250e-9, 0, 100e-12), 50.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("b"), 0.0, 1e-9) << "pulse starts at 0";
  double last = NAN;
  ASSERT_EQ(c.tran(30e-9, 0.05e-9, [&](double) { last = c.v("b"); }), 0);
  EXPECT_NEAR(last, 50.0 / 102.0, 0.01);
}

TEST_P(Ltra, RcLineSettlesAtTheDivider) {
  devkit::Circuit c(GetParam());
  testing::internal::CaptureStderr();
  // r = 100 over length 1 gives 100 ohm in series; with the 50 ohm source and a 100 ohm load the
  // output settles at 100 / (50 + 100 + 100) = 0.4 V.
  driven(c, ltraModel(c, 100.0, 0, 0, 1e-9, 1.0), 100.0);
  ASSERT_EQ(c.setup(), 0);
  // The captured set-up messages are discarded unchecked.
  testing::internal::GetCapturedStderr();
  double last = NAN;
  ASSERT_EQ(c.tran(2e-6, 2e-9, [&](double) { last = c.v("b"); }), 0);
  EXPECT_NEAR(last, 100.0 / 250.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Ltra, ::testing::Values(false, true));

TEST(Ltra, RgLineIsAnAttenuatingTwoPort) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 1.0);
  testing::internal::CaptureStderr();
  // With r = g = 1 and length 1, both the impedance sqrt(R/G) and the propagation sqrt(RG) *
  // length equal 1, the values the cosh check below relies on.
  c.add("LTRA", "o1", {"a", "0", "b", "0"}, ltraModel(c, 1.0, 0, 1.0, 0, 1.0));
  // A 1e12 ohm load draws almost no current, so the far end behaves as open.
  c.set(c.add("Resistor", "rl", {"b", "0"}), "r", 1e12);
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(c.op(), 0);
  // Open far end of a line with Z = 1 ohm, gamma = 1: V2 = V1 / cosh(1).
  EXPECT_NEAR(c.v("b"), 1.0 / std::cosh(1.0), 1e-6);
}

// Each case gives a combination of R, L, G and C that set-up rejects; it must return 7 and print
// the case's message.
TEST(Ltra, UnsupportedKindsFailTheSetup) {
  struct Case {
    double r, l, g, c;
    const char* message;
  } cases[] = {
      {1, 1e-7, 0, 0, "lmod: RL line not supported yet"},
      {1, 1e-7, 1e-3, 1e-10, "lmod: Nonzero G (except RG) line not supported yet"},
      {0, 1e-7, 0, 0, "lmod: At least two of R,L,G,C must be specified and nonzero"},
  };
  for (const Case& k : cases) {
    devkit::Circuit c;
    c.add("LTRA", "o1", {"a", "0", "b", "0"}, ltraModel(c, k.r, k.l, k.g, k.c));
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.setup(), 7) << k.message;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.message), std::string::npos) << err;
  }
}

TEST(Ltra, ModelFlagsAreAskedBack) {
  devkit::Circuit c;
  GENmodel* m = ltraModel(c, 10.0, 250e-9, 0, 100e-12);
  c.add("LTRA", "o1", {"a", "0", "b", "0"}, m);
  ASSERT_EQ(c.setup(), 0);
  IFvalue v;
  // Parameters are queried by numeric id after set-up; each expected value equals the id asked
  // for.
  ASSERT_EQ(CKTmodAsk(c.ckt(), m, 32, &v, nullptr), 0);
  EXPECT_EQ(v.iValue, 32);
  ASSERT_EQ(CKTmodAsk(c.ckt(), m, 35, &v, nullptr), 0);
  EXPECT_EQ(v.iValue, 35) << "quadratic interpolation by default";
}

}  // namespace
