// Capacitor, inductor and mutual inductor through the engine: RC charging against the
// exponential, RL current rise, RC low-pass corner in AC, LC resonance, coupled inductors,
// geometry rules and the inductive-system report.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "devkit.h"

namespace {

// The bool is handed to the Circuit constructor; the instantiation below runs each case with false
// and with true.
class Reactive : public ::testing::TestWithParam<bool> {};

TEST_P(Reactive, RcStepChargesAlongTheExponential) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  // The piecewise-linear source is 0 V at time 0, reaches 1 V at 1 ns and holds 1 V until 1 s, so
  // the expected curve below is shifted by the 1 ns ramp.
  c.setVec(v, "pwl", {0, 0, 1e-9, 1, 1, 1});
  GENinstance* r = c.add("Resistor", "r1", {"in", "out"});
  c.set(r, "r", 1000.0);
  GENinstance* cap = c.add("Capacitor", "c1", {"out", "0"});
  c.set(cap, "c", 1e-6);
  ASSERT_EQ(c.setup(), 0);
  double worst = 0;
  int points = 0;
  // 5 ms is five time constants of RC = 1 ms. At a 10 us step that is about 500 points, and more
  // than 400 must have been compared.
  ASSERT_EQ(c.tran(5e-3, 1e-5,
                   [&](double t) {
                     // Points before 0.1 ms are left out of the comparison.
                     if (t < 1e-4) return;
                     double expect = 1.0 - std::exp(-(t - 1e-9) / 1e-3);
                     worst = std::max(worst, std::fabs(c.v("out") - expect));
                     points++;
                   }),
            0);
  EXPECT_GT(points, 400);
  EXPECT_LT(worst, 2e-4) << "largest deviation from 1 - exp(-t/RC)";
  // The capacitor current equals the resistor current at the end.
  double ir = c.ask(r, "i");
  EXPECT_NEAR(c.ask(cap, "i"), ir, 1e-6);
}

TEST_P(Reactive, RcLowPassIsThreeDecibelsDownAtTheCorner) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "acmag", 1.0);
  GENinstance* r = c.add("Resistor", "r1", {"in", "out"});
  c.set(r, "r", 1000.0);
  GENinstance* cap = c.add("Capacitor", "c1", {"out", "0"});
  c.set(cap, "c", 1e-6);
  ASSERT_EQ(c.setup(), 0);
  // fc = 1 / (2 pi RC) with RC = 1 ms, about 159.15 Hz. There |H| = 1/sqrt(2), which is -3.0103
  // dB, at a phase of -45 degrees.
  double fc = 1.0 / (2 * M_PI * 1e-3);
  ASSERT_EQ(c.ac(fc), 0);
  std::complex<double> h(c.v("out"), c.vi("out"));
  EXPECT_NEAR(20 * std::log10(std::abs(h)), -3.0103, 1e-3);
  EXPECT_NEAR(std::arg(h) * 180 / M_PI, -45.0, 1e-6);
  ASSERT_EQ(c.ac(10 * fc), 0);
  h = {c.v("out"), c.vi("out")};
  // At 10 fc, |H| = 1 / sqrt(1 + 10^2) = 1 / sqrt(101).
  EXPECT_NEAR(std::abs(h), 1 / std::sqrt(101.0), 1e-9);
}

// tau = L/R = 10 mH / 100 ohm = 0.1 ms, and the final current is 1 V / 100 ohm = 10 mA. With ic =
// 0 and the initial-condition flag on tran, the current starts at zero.
TEST_P(Reactive, RlCurrentRisesWithTimeConstantLOverR) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 1.0);
  GENinstance* r = c.add("Resistor", "r1", {"in", "mid"});
  c.set(r, "r", 100.0);
  GENinstance* l = c.add("Inductor", "l1", {"mid", "0"});
  c.set(l, "inductance", 10e-3);
  c.set(l, "ic", 0.0);
  ASSERT_EQ(c.setup(), 0);
  double worst = 0;
  ASSERT_EQ(c.tran(5e-4, 1e-6,
                   [&](double t) {
                     if (t <= 0) return;
                     double expect = 0.01 * (1 - std::exp(-t / 1e-4));
                     worst = std::max(worst, std::fabs(c.ask(l, "i") - expect));
                   },
                   true),
            0);
  EXPECT_LT(worst, 2e-6) << "largest current deviation";
  // The flux is the inductance times the current, 10 mH * i.
  EXPECT_NEAR(c.ask(l, "flux"), 10e-3 * c.ask(l, "i"), 1e-12);
}

TEST_P(Reactive, LcTankResonatesAtOneOverTwoPiRootLc) {
  // A current drive into L || C || R: the voltage peaks at f0 = 5.033 MHz with value I*R.
  devkit::Circuit c(GetParam());
  GENinstance* i = c.add("Isource", "i1", {"0", "t"});
  c.set(i, "acmag", 1e-3);
  GENinstance* l = c.add("Inductor", "l1", {"t", "0"});
  c.set(l, "inductance", 1e-6);
  GENinstance* cap = c.add("Capacitor", "c1", {"t", "0"});
  c.set(cap, "c", 1e-9);
  GENinstance* r = c.add("Resistor", "r1", {"t", "0"});
  c.set(r, "r", 1000.0);
  ASSERT_EQ(c.setup(), 0);
  // sqrt(1e-6 * 1e-9) is about 3.162e-8 s, giving f0 of about 5.033 MHz. There the susceptances of
  // L and C cancel, and the 1 mA drive meets only the 1 kOhm resistor.
  double f0 = 1 / (2 * M_PI * std::sqrt(1e-6 * 1e-9));
  EXPECT_NEAR(f0, 5.033e6, 1e3);
  ASSERT_EQ(c.ac(f0), 0);
  std::complex<double> h(c.v("t"), c.vi("t"));
  EXPECT_NEAR(std::abs(h), 1.0, 1e-6);
  EXPECT_NEAR(std::arg(h), 0.0, 1e-6);
  ASSERT_EQ(c.ac(f0 * 1.01), 0);
  // Q = R * sqrt(C/L) is about 31.6. At 1.01 f0 the admittance grows to about |1 + j * 31.6 *
  // (1.01 - 1/1.01)| = |1 + 0.63j|, about 1.18 times 1/R, so |V| falls to about 0.85 V.
  EXPECT_LT(std::abs(std::complex<double>(c.v("t"), c.vi("t"))), 0.9);
}

TEST_P(Reactive, CoupledInductorsWithKHalfGiveHalfTheVoltage) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "acmag", 1.0);
  GENinstance* rs = c.add("Resistor", "rs", {"in", "p"});
  c.set(rs, "r", 10.0);
  GENinstance* l1 = c.add("Inductor", "l1", {"p", "0"});
  c.set(l1, "inductance", 1e-3);
  GENinstance* l2 = c.add("Inductor", "l2", {"s", "0"});
  c.set(l2, "inductance", 1e-3);
  GENinstance* load = c.add("Resistor", "rl", {"s", "0"});
  // A 1e9 ohm load leaves the secondary almost unloaded, which the M/L1 ratio checked below
  // assumes.
  c.set(load, "r", 1e9);
  // The mutual instance has no nodes; it names the two coupled inductors instead.
  GENinstance* k = c.add("mutual", "k1", {});
  c.set(k, "k", 0.5);
  c.setName(k, "inductor1", "l1");
  c.setName(k, "inductor2", "l2");
  ASSERT_EQ(c.setup(), 0);
  EXPECT_NEAR(c.ask(k, "k"), 0.5e-3, 1e-15) << "mutual inductance M = k sqrt(L1 L2)";
  ASSERT_EQ(c.ac(1e3), 0);
  // An open secondary follows the primary voltage times M/L1 = k.
  std::complex<double> vp(c.v("p"), c.vi("p")), vs(c.v("s"), c.vi("s"));
  EXPECT_NEAR(std::abs(vs / vp), 0.5, 1e-6);
  EXPECT_NEAR(std::arg(vs / vp), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Reactive, ::testing::Values(false, true));

// With thick = 1e-8 and a 10 um by 20 um plate (area 200e-12 m2), the expected capacitance is
// eps_r * eps0 * area / thick. Without di, eps_r is 3.9, about 0.69 pF; with di = 11.7 it is about
// 2.07 pF.
TEST(Capacitor, GeometryAndMultiplier) {
  devkit::Circuit c;
  GENmodel* m = c.model("Capacitor", "cmod");
  c.setModel(m, "thick", 1e-8);
  GENinstance* geo = c.add("Capacitor", "cgeo", {"a", "0"}, m);
  c.set(geo, "w", 10e-6);
  c.set(geo, "l", 20e-6);
  GENmodel* dm = c.model("Capacitor", "dmod");
  c.setModel(dm, "thick", 1e-8);
  c.setModel(dm, "di", 11.7);
  GENinstance* geo2 = c.add("Capacitor", "cgeo2", {"a", "0"}, dm);
  c.set(geo2, "w", 10e-6);
  c.set(geo2, "l", 20e-6);
  GENinstance* mult = c.add("Capacitor", "cm", {"a", "0"});
  c.set(mult, "c", 1e-12);
  // m multiplies the 1 pF into the 3 pF that is read back.
  c.set(mult, "m", 3.0);
  ASSERT_EQ(c.setup(), 0);
  EXPECT_NEAR(c.ask(geo, "c"), 3.9 * 8.854187817620389e-12 * 200e-12 / 1e-8, 1e-25);
  EXPECT_NEAR(c.ask(geo2, "c"), 11.7 * 8.854187817620389e-12 * 200e-12 / 1e-8, 1e-25);
  EXPECT_NEAR(c.ask(mult, "c"), 3e-12, 1e-24);
  // Current at a DC operating point is 0.
  c.op();
  EXPECT_EQ(c.ask(mult, "i"), 0.0);
}

// Ten turns on a coil 1 cm in diameter and 2 cm long: the cross section is pi * 1e-4 / 4, about
// 7.85e-5 m2, and mu0 * N^2 * A / length is about 4.93e-7 H before the Lundin factor.
TEST(Inductor, CoilGeometryWithLundinCorrection) {
  devkit::Circuit c;
  GENmodel* m = c.model("Inductor", "lmod");
  c.setModel(m, "nt", 10);
  c.setModel(m, "dia", 1e-2);
  c.setModel(m, "length", 2e-2);
  GENinstance* l = c.add("Inductor", "l1", {"a", "0"}, m);
  GENmodel* z = c.model("Inductor", "zmod");
  c.setModel(z, "csect", 1e-6);
  // Length 0 in the second model gives inductance 0 and the warning that the correction is not
  // computed.
  c.setModel(z, "length", 0.0);
  c.setModel(z, "nt", 5);
  GENinstance* l0 = c.add("Inductor", "l0", {"b", "0"}, z);
  testing::internal::CaptureStderr();
  ASSERT_EQ(c.setup(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  double csect = 3.141592654 * 1e-4 / 4;
  double x = 2 * std::sqrt(csect / 3.141592654) / 2e-2;  // 0.5
  // At x = 0.5 the factor is 1.0970 / 1.0647 - 0.2122, about 0.818, so the expected inductance is
  // about 4.04e-7 H.
  double lundin = (1 + 0.383901 * x * x + 0.017108 * std::pow(x, 4)) / (1 + 0.258952 * x * x) - 4 * x / 9.424777962;
  EXPECT_NEAR(c.ask(l, "inductance"), 100 * 1.2566370614359173e-6 * csect / 2e-2 * lundin, 1e-15);
  EXPECT_EQ(c.ask(l0, "inductance"), 0.0);
  EXPECT_NE(err.find("Warning: coil geometries too small (< 1um length dimensions),\n"
                     "    Lundin's correction factor will not be calculated\n"),
            std::string::npos)
      << err;
}

// Each coupling is a tuple of first inductor index, second inductor index and k, where the indices
// point into l0, l1 and so on; verbosity is written to CKTcouplingCheckLevel.
struct SystemCase {
  const char* name;
  int inductors;
  std::vector<std::tuple<int, int, double>> couplings;
  int verbosity;
  std::vector<std::string> expectLines;  // empty: no report
};

// k = 1 exactly passes silently, while 1.01 is reported as not positive definite. Three inductors
// coupled 0-1 and 1-2 lack 0-2, which is reported at level 2 but not at level 1. The same pair
// given twice is reported as a duplicate.
TEST(Mutual, InductiveSystemReports) {
  const SystemCase cases[] = {
      {"exact unity coupling", 2, {{0, 1, 1.0}}, 2, {}},
      {"over unity", 2, {{0, 1, 1.01}}, 2, {"is not positive definite\n", " |k0| > 1\n"}},
      {"incomplete", 3, {{0, 1, 0.5}, {1, 2, 0.5}}, 2,
       {"has an incomplete set of K couplings, (missing ones are implicitly 0)\n"}},
      {"incomplete quiet", 3, {{0, 1, 0.5}, {1, 2, 0.5}}, 1, {}},
      {"duplicate", 2, {{0, 1, 0.3}, {0, 1, 0.3}}, 2, {"has duplicate K instances\n"}},
  };
  for (const SystemCase& k : cases) {
    SCOPED_TRACE(k.name);
    devkit::Circuit c;
    for (int i = 0; i < k.inductors; i++) {
      GENinstance* l = c.add("Inductor", "l" + std::to_string(i), {"n" + std::to_string(i), "0"});
      c.set(l, "inductance", 1e-6);
    }
    int n = 0;
    for (auto& [a, b, kv] : k.couplings) {
      GENinstance* m = c.add("mutual", "k" + std::to_string(n++), {});
      c.set(m, "k", kv);
      c.setName(m, "inductor1", "l" + std::to_string(a));
      c.setName(m, "inductor2", "l" + std::to_string(b));
    }
    // This is set before set-up, because the report is printed during set-up.
    c.ckt()->CKTcouplingCheckLevel = k.verbosity;
    testing::internal::CaptureStderr();
    ASSERT_EQ(c.setup(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    if (k.expectLines.empty()) {
      EXPECT_EQ(err, "");
    } else {
      // rfind from position 0 checks that the output starts with this header.
      EXPECT_EQ(err.rfind("The Inductive System consisting of\n", 0), 0u) << err;
      for (auto& line : k.expectLines) EXPECT_NE(err.find(line), std::string::npos) << line << " in " << err;
    }
  }
}

// The coupling names lx, which is a resistor; set-up must return 14 and name the missing inductor.
TEST(Mutual, MissingInductorFailsSetup) {
  devkit::Circuit c;
  GENinstance* l = c.add("Inductor", "l1", {"a", "0"});
  c.set(l, "inductance", 1e-6);
  GENinstance* r = c.add("Resistor", "lx", {"a", "0"});
  c.set(r, "r", 1.0);
  GENinstance* k = c.add("mutual", "k1", {});
  c.set(k, "k", 0.5);
  c.setName(k, "inductor1", "l1");
  c.setName(k, "inductor2", "lx");  // a resistor is no inductor
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.setup(), 14);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("k1: coupling to non-existent inductor lx."), std::string::npos) << err;
}

}  // namespace
