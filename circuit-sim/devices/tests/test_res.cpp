// Resistor: divider through the Newton iteration on both solvers, resistance rules,
// temperature laws, AC resistance, ask of current and power.

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"

namespace {

// The bool is handed to the Circuit constructor; the instantiation below runs each case with false
// and with true.
class Res : public ::testing::TestWithParam<bool> {};

// The first divider puts 3k above 1k, giving 10 * 1k / 4k = 2.5 V.
TEST_P(Res, TenVoltDividerOfOneKAndThreeKGivesSevenAndAHalf) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  ASSERT_EQ(c.set(v, "dc", 10.0), 0);
  GENinstance* r1 = c.add("Resistor", "r1", {"in", "out"});
  GENinstance* r2 = c.add("Resistor", "r2", {"out", "0"});
  c.set(r1, "r", 3000.0);
  c.set(r2, "r", 1000.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("out"), 2.5, 1e-9);
  // 1k on top, 3k below gives 7.5 V.
  devkit::Circuit d(GetParam());
  v = d.add("Vsource", "v1", {"in", "0"});
  d.set(v, "dc", 10.0);
  r1 = d.add("Resistor", "r1", {"in", "out"});
  r2 = d.add("Resistor", "r2", {"out", "0"});
  d.set(r1, "r", 1000.0);
  d.set(r2, "r", 3000.0);
  ASSERT_EQ(d.setup(), 0);
  ASSERT_EQ(d.op(), 0);
  EXPECT_NEAR(d.v("out"), 7.5, 1e-9);
  // r2 carries 7.5 V / 3 kOhm = 2.5 mA and dissipates 7.5 V * 2.5 mA = 18.75 mW.
  EXPECT_NEAR(d.ask(r2, "i"), 2.5e-3, 1e-12);
  EXPECT_NEAR(d.ask(r2, "p"), 7.5 * 2.5e-3, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Res, ::testing::Values(false, true));

// Magnitudes below 1e-12 are raised to 1e-12 and keep their sign: 0 and 2e-13 become 1e-12, -1e-13
// becomes -1e-12, while -5 and 47 are stored unchanged.
TEST(ResParams, TinyValuesAreClampedNegativeKept) {
  struct Case {
    double given, stored;
  } cases[] = {{0.0, 1e-12}, {-1e-13, -1e-12}, {-5.0, -5.0}, {2e-13, 1e-12}, {47.0, 47.0}};
  for (const Case& k : cases) {
    devkit::Circuit c;
    GENinstance* r = c.add("Resistor", "r1", {"a", "0"});
    testing::internal::CaptureStderr();
    ASSERT_EQ(c.set(r, "resistance", k.given), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(c.ask(r, "r"), k.stored) << "given " << k.given;
    // The too-small message must appear for exactly those cases whose stored value differs from
    // the given one.
    EXPECT_EQ(err.find("is too small") != std::string::npos, k.given != k.stored) << err;
  }
}

TEST(ResParams, GeometryTemperatureAndAcResistance) {
  devkit::Circuit c;
  GENmodel* m = c.model("Resistor", "rmod");
  c.setModel(m, "rsh", 100.0);
  c.setModel(m, "short", 1e-6);
  c.setModel(m, "narrow", 0.5e-6);
  GENinstance* geo = c.add("Resistor", "rgeo", {"a", "0"}, m);
  // The expectation takes 2 um from the length and 1 um from the width: (22 - 2) um / (3 - 1) um =
  // 10 squares of 100 ohm, 1000 ohm.
  c.set(geo, "l", 22e-6);
  c.set(geo, "w", 3e-6);
  GENmodel* tm = c.model("Resistor", "tmod");
  c.setModel(tm, "tc1", 1e-3);
  c.setModel(tm, "tc2", 1e-5);
  GENinstance* hot = c.add("Resistor", "rhot", {"b", "0"}, tm);
  c.set(hot, "r", 1000.0);
  // 50 degrees above nominal, with tc1 = 1e-3 and tc2 = 1e-5, gives a factor of 1 + 0.05 + 0.025 =
  // 1.075, so 1075 ohm.
  c.set(hot, "dtemp", 50.0);
  GENinstance* ac = c.add("Resistor", "rac", {"c", "0"});
  c.set(ac, "r", 100.0);
  c.set(ac, "ac", 200.0);
  GENmodel* em = c.model("Resistor", "emod");
  c.setModel(em, "tce", 2.0);
  GENinstance* ex = c.add("Resistor", "rexp", {"d", "0"}, em);
  c.set(ex, "r", 10.0);
  c.set(ex, "tc1", 0.5);  // the model's exponential law wins
  // The expectation scales 10 ohm by 1.01^(2 * 10), about 1.2202, giving about 12.20 ohm.
  c.set(ex, "dtemp", 10.0);
  GENinstance* none = c.add("Resistor", "rnone", {"e", "0"});
  GENmodel* zm = c.model("Resistor", "zmod");
  c.setModel(zm, "r", 0.0);  // ignored
  testing::internal::CaptureStderr();
  // Standard output is captured as well and discarded, so set-up printing stays out of the test
  // log.
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("rnone: resistance too low or not given, set to 1 mOhm"), std::string::npos) << err;
  EXPECT_NEAR(c.ask(geo, "r"), (22e-6 - 2e-6) / (3e-6 - 1e-6) * 100.0, 1e-9);
  // Conductance after the temperature pass: the current at 1 V is 1/(R factor).
  double factor = 1 + 1e-3 * 50 + 1e-5 * 2500;
  // The current is worked out from the node voltages in CKTrhsOld, so writing 1 V at b, whose
  // other end is ground, gives i = 1 / R without a solve.
  c.ckt()->CKTrhsOld[c.node("b")] = 1.0;
  EXPECT_NEAR(c.ask(hot, "i"), 1.0 / (1000.0 * factor), 1e-12);
  c.ckt()->CKTrhsOld[c.node("d")] = 1.0;
  EXPECT_NEAR(c.ask(ex, "i"), 1.0 / (10.0 * std::pow(1.01, 20.0)), 1e-12);
  EXPECT_DOUBLE_EQ(c.ask(ac, "ac"), 200.0);
  EXPECT_DOUBLE_EQ(c.ask(none, "r"), 0.001);
  EXPECT_DOUBLE_EQ(c.ask(geo, "temp"), 27.0);
}

TEST(ResParams, AcResistanceIsUsedInTheSmallSignalSolve) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 0.0);
  c.set(v, "acmag", 1.0);
  GENinstance* r1 = c.add("Resistor", "r1", {"in", "out"});
  c.set(r1, "r", 1000.0);
  // In AC, r1 counts as 3 kOhm, so the divider gives 1 * 1k / (3k + 1k) = 0.25 instead of the 0.5
  // its DC value would give.
  c.set(r1, "ac", 3000.0);
  GENinstance* r2 = c.add("Resistor", "r2", {"out", "0"});
  c.set(r2, "r", 1000.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.ac(1e3), 0);
  EXPECT_NEAR(c.v("out"), 0.25, 1e-9);
  int err = 0;
  // The error code comes back through the third argument; the returned value is ignored.
  c.ask(r2, "i", &err);
  EXPECT_EQ(err, 111) << "current refused during AC";
}

}  // namespace
