// End to end with the real device models: the analyses on circuits of real resistors,
// capacitors and sources, built through the engine's operations with parameters by keyword.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "analysis.h"
#include "devkit.h"
#include "jobrun.h"

namespace {

using devkit::JobRun;
using devkit::Plot;
using devkit::plots;

// With acSource true, v1 also gets a unit AC magnitude for the AC and pole-zero runs. The
// transient run uses only the 1 V DC step. RC is 1000·1e-6 = 1e-3 s.
void rcLowPass(devkit::Circuit& c, bool acSource) {
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 1.0);
  if (acSource) c.set(v, "acmag", 1.0);
  c.set(c.add("Resistor", "r1", {"in", "out"}), "resistance", 1000);
  c.set(c.add("Capacitor", "c1", {"out", "0"}), "capacitance", 1e-6);
}

// 9 V across 2 kΩ over 1 kΩ gives out = 9·1000/3000 = 3 V.
TEST(RealDevices, OperatingPointOfADivider) {
  devkit::Circuit c;
  c.set(c.add("Vsource", "v1", {"in", "0"}), "dc", 9.0);
  c.set(c.add("Resistor", "r1", {"in", "out"}), "resistance", 2000);
  c.set(c.add("Resistor", "r2", {"out", "0"}), "resistance", 1000);
  JobRun run(c, ANAL_OP);
  ASSERT_EQ(run.go(), 0);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_NEAR(plots[0].at("out", 0).real(), 3.0, 1e-9);
}

// Runs two cases. Sweeping v1 over 0..1 in steps of 0.25 gives 5 rows with out = v/2. Sweeping r2
// over 1000..3000 in steps of 1000 gives 3 rows with out = 2·r2/(1000 + r2), for example 1.2 at
// 1.5 kΩ.
TEST(RealDevices, DcSweepsOfASourceAndAResistor) {
  for (const char* swept : {"v1", "r2"}) {
    devkit::Circuit c;
    c.set(c.add("Vsource", "v1", {"in", "0"}), "dc", 2.0);
    c.set(c.add("Resistor", "r1", {"in", "out"}), "resistance", 1000);
    GENinstance* r2 = c.add("Resistor", "r2", {"out", "0"});
    c.set(r2, "resistance", 1000);
    JobRun run(c, ANAL_DC);
    bool source = std::string(swept) == "v1";
    run.real(1, source ? 0.0 : 1000.0);
    run.real(2, source ? 1.0 : 3000.0);
    run.real(3, source ? 0.25 : 1000.0);
    run.uid(4, swept);
    ASSERT_EQ(run.go(), 0) << swept;
    const Plot& p = plots.back();
    ASSERT_EQ(p.rows.size(), source ? 5u : 3u) << swept;
    for (size_t i = 0; i < p.rows.size(); i++) {
      double expect = source ? p.ref[i] / 2 : 2.0 * p.ref[i] / (1000 + p.ref[i]);
      EXPECT_NEAR(p.at("out", i).real(), expect, 1e-9) << swept << " at " << p.ref[i];
    }
    // The tolerance is 0: after either sweep, r2 must read exactly its set value.
    EXPECT_NEAR(c.ask(r2, "resistance"), 1000.0, 0) << "the swept element gets its value back";
  }
}

// With start and stop both at fc, the single point is exactly at the corner, so the gain is
// -3.0103 dB and the phase -45°.
TEST(RealDevices, RcLowPassCorner) {
  devkit::Circuit c;
  rcLowPass(c, true);
  JobRun run(c, ANAL_AC);
  double fc = 1 / (2 * M_PI * 1e-3);
  run.integer(SWEEP_LIN, 1);
  run.real(4, fc);
  run.real(5, fc);
  run.integer(6, 1);
  ASSERT_EQ(run.go(), 0);
  ASSERT_EQ(plots.size(), 1u);
  std::complex<double> h = plots[0].at("out", 0);
  EXPECT_NEAR(20 * std::log10(std::abs(h)), -3.0103, 1e-3);
  EXPECT_NEAR(std::arg(h) * 180 / M_PI, -45.0, 1e-6);
}

// Ids 2 and 3 take 3 ms and 2e-5, and id 5 set to 1 starts from the initial conditions. The output
// must then follow 1 - e^(-t/RC), with RC = 1 ms, to within 2 mV at every time point.
TEST(RealDevices, RcChargingWithUic) {
  devkit::Circuit c;
  rcLowPass(c, false);
  JobRun run(c, ANAL_TRAN);
  run.real(2, 3e-3);
  run.real(3, 2e-5);
  run.integer(5, 1);
  ASSERT_EQ(run.go(), 0);
  const Plot& p = plots.back();
  ASSERT_GT(p.rows.size(), 10u);
  for (size_t i = 0; i < p.rows.size(); i++)
    EXPECT_NEAR(p.at("out", i).real(), 1 - std::exp(-p.ref[i] / 1e-3), 2e-3) << "t = " << p.ref[i];
}

// The output is "out" against ground and the input is v1. The gain is 3000/4000 = 0.75, the input
// resistance is 1000 + 3000 = 4000, and the output resistance is 1000‖3000 = 750.
TEST(RealDevices, TransferFunctionOfADivider) {
  devkit::Circuit c;
  c.set(c.add("Vsource", "v1", {"in", "0"}), "dc", 1.0);
  c.set(c.add("Resistor", "r1", {"in", "out"}), "resistance", 1000);
  c.set(c.add("Resistor", "r2", {"out", "0"}), "resistance", 3000);
  JobRun run(c, ANAL_TF);
  run.node(1, "out");
  run.node(2, "0");
  run.uid(4, "v1");
  ASSERT_EQ(run.go(), 0);
  ASSERT_EQ(plots.back().rows.size(), 1u);
  const auto& row = plots.back().rows[0];
  EXPECT_NEAR(row[0].real(), 0.75, 1e-9);
  EXPECT_NEAR(row[1].real(), 4000, 1e-6);
  EXPECT_NEAR(row[2].real(), 750, 1e-6);
}

// The input is in/0 and the output is out/0. The RC network has one pole at -1/RC = -1000 rad/s,
// so exactly one vector is expected.
TEST(RealDevices, RcPole) {
  devkit::Circuit c;
  rcLowPass(c, true);
  JobRun run(c, ANAL_PZ);
  run.node(1, "in");
  run.node(2, "0");
  run.node(3, "out");
  run.node(4, "0");
  run.integer(5, 1);
  run.integer(7, 1);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  ASSERT_EQ(plots.back().rows.size(), 1u);
  ASSERT_EQ(plots.back().names.size(), 1u);
  EXPECT_NEAR(plots.back().rows[0][0].real(), -1000.0, 1e-3);
}

// The poles of a series RLC are -R/2L ± j·√(1/LC - (R/2L)²). That is -5000 ± j·√(1e9 - 2.5e7) ≈
// -5000 ± j31225. The second root must be the exact conjugate of the first.
TEST(RealDevices, SeriesRlcHasAComplexPolePair) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 0.0);
  c.set(v, "acmag", 1.0);
  c.set(c.add("Resistor", "r1", {"in", "a"}), "resistance", 10);
  c.set(c.add("Inductor", "l1", {"a", "out"}), "inductance", 1e-3);
  c.set(c.add("Capacitor", "c1", {"out", "0"}), "capacitance", 1e-6);
  JobRun run(c, ANAL_PZ);
  run.node(1, "in");
  run.node(2, "0");
  run.node(3, "out");
  run.node(4, "0");
  run.integer(5, 1);
  run.integer(7, 1);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  const Plot& p = plots.back();
  ASSERT_EQ(p.names.size(), 2u);
  EXPECT_EQ(p.names[1], "pole(2)");
  double re = -10 / 2e-3, im = std::sqrt(1 / (1e-3 * 1e-6) - re * re);
  std::complex<double> a = p.rows[0][0], b = p.rows[0][1];
  EXPECT_NEAR(a.real(), re, 1e-3 * std::fabs(re));
  EXPECT_NEAR(std::fabs(a.imag()), im, 1e-3 * im);
  EXPECT_EQ(b, std::conj(a)) << "the conjugate follows the root";
}

// A 50 Ω series resistor between two 50 Ω ports gives S11 = R/(R + 2·Z0) = 50/150 = 1/3 and S21 =
// 2·Z0/(R + 2·Z0) = 100/150 = 2/3.
TEST(RealDevices, SParametersOfASeriesResistor) {
  devkit::Circuit c;
  GENinstance* p1 = c.add("Vsource", "p1", {"a", "0"});
  c.setInt(p1, "portnum", 1);
  c.set(p1, "z0", 50);
  GENinstance* p2 = c.add("Vsource", "p2", {"b", "0"});
  c.setInt(p2, "portnum", 2);
  c.set(p2, "z0", 50);
  c.set(c.add("Resistor", "r1", {"a", "b"}), "resistance", 50);
  JobRun run(c, ANAL_SP);
  run.integer(SWEEP_LIN, 1);
  run.real(4, 1e6);
  run.real(5, 1e6);
  run.integer(6, 1);
  ASSERT_EQ(run.go(), 0);
  const Plot& p = plots.back();
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_NEAR(std::abs(p.at("S_1_1", 0) - 1.0 / 3), 0, 1e-9);
  EXPECT_NEAR(std::abs(p.at("S_2_1", 0) - 2.0 / 3), 0, 1e-9);
}

// out = 10·r2/(r1 + r2), so ∂out/∂r1 = -10·r2/(r1 + r2)² = -10·3000/4000² = -1.875e-3. The check
// is held to a relative 1e-5.
TEST(RealDevices, SensitivityOfADividerToItsResistors) {
  devkit::Circuit c;
  c.set(c.add("Vsource", "v1", {"in", "0"}), "dc", 10.0);
  c.set(c.add("Resistor", "r1", {"in", "out"}), "resistance", 1000);
  c.set(c.add("Resistor", "r2", {"out", "0"}), "resistance", 3000);
  JobRun run(c, ANAL_SENS);
  run.node(2, "out");
  ASSERT_EQ(run.go(), 0);
  const Plot& p = plots.back();
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_NEAR(p.at("r1", 0).real(), -10.0 * 3000 / 16e6, 1e-5 * 1.875e-3);
  EXPECT_FALSE(std::isnan(p.at("r2", 0).real()));
}

}  // namespace

namespace {

// The mutual inductor's "k" is asked as the mutual inductance but set as the coupling
// factor; sensitivity leaves it out rather than writing one back as the other.
TEST(RealDevices, SensitivityLeavesTheCouplingFactorAlone) {
  // The coupling k = 0.5 between two 10 mH inductors reads back as k·√(L1·L2) = 0.5·1e-2 = 5e-3.
  // That product is what must be unchanged after the analysis.
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 10.0);
  c.set(v, "acmag", 1.0);
  c.set(c.add("Inductor", "l1", {"in", "mid"}), "inductance", 1e-2);
  c.set(c.add("Resistor", "r1", {"mid", "out"}), "resistance", 1000);
  c.set(c.add("Resistor", "r2", {"out", "x"}), "resistance", 3000);
  c.set(c.add("Inductor", "l2", {"x", "0"}), "inductance", 1e-2);
  GENinstance* k = c.add("mutual", "k1", {});
  ASSERT_EQ(c.set(k, "k", 0.5), 0);
  ASSERT_EQ(c.setName(k, "inductor1", "l1"), 0);
  ASSERT_EQ(c.setName(k, "inductor2", "l2"), 0);
  JobRun run(c, ANAL_SENS);
  // An AC sensitivity at 1 kHz: the coupling is an AC-only parameter.
  run.node(2, "out");
  // Selects a linear AC sweep. Ids 10, 11 and 12 take the start, the stop and one point, all at 1
  // kHz.
  run.integer(SENS_LIN, 1);
  run.real(10, 1e3);
  run.real(11, 1e3);
  run.integer(12, 1);
  ASSERT_EQ(run.go(), 0);
  double mutualAfter = c.ask(k, "k");
  EXPECT_NEAR(mutualAfter, 0.5 * 1e-2, 1e-12) << "the coupling must be as it was before the analysis";
  const Plot& p = plots.back();
  EXPECT_EQ(std::count(p.names.begin(), p.names.end(), "k1"), 0) << "the coupling factor has no sensitivity entry";
  EXPECT_FALSE(std::isnan(p.at("r2", 0).real()));
}

}  // namespace

namespace {

// An odd ring of 101 level-1 CMOS inverters has one operating point: every node at the
// inverters' switching voltage, where both transistors saturate and carry the same current.
// Its Newton iterations pass through states where a kept pivot order overflows; the stepping
// must reject those solutions and still reach the point.
TEST(RealDevices, OperatingPointOfA101StageRingOscillator) {
  // Each stage uses W/L = 2 for the NMOS and 4 for the PMOS, so kn and kp are the process gain
  // times W/L. At the operating point each inverter's input equals its output, so Vgs = Vds for
  // both devices. The sources sit on their bulks, so gamma has no effect.
  const int stages = 101;
  const double vdd = 3.3, kn = 110e-6 * 2, kp = 50e-6 * 4, vtn = 0.7, vtp = 0.7, ln = 0.04, lp = 0.05;
  auto idn = [&](double v) { return 0.5 * kn * (v - vtn) * (v - vtn) * (1 + ln * v); };
  auto idp = [&](double v) { return 0.5 * kp * (vdd - v - vtp) * (vdd - v - vtp) * (1 + lp * (vdd - v)); };
  double lo = vtn, hi = vdd - vtp;
  // Bisection on [vtn, vdd - vtp]: 200 halvings shrink the interval far below double precision, so
  // vm is the voltage where the two saturation currents match.
  for (int i = 0; i < 200; i++) {
    double mid = 0.5 * (lo + hi);
    (idn(mid) > idp(mid) ? hi : lo) = mid;
  }
  const double vm = 0.5 * (lo + hi);

  devkit::Circuit c;
  GENmodel* nm = c.model("Mos1", "nm");
  GENmodel* pm = c.model("Mos1", "pm");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword("nmos", &flag, c.ckt(), nm->GENmodType, nm);
  CKTsetModelParmByKeyword("pmos", &flag, c.ckt(), pm->GENmodType, pm);
  // Both models get the same five parameters. The PMOS threshold is entered as negative.
  for (auto [m, vto, k, lambda, gamma, phi] : {std::tuple{nm, vtn, 110e-6, ln, 0.4, 0.7}, {pm, -vtp, 50e-6, lp, 0.57, 0.8}}) {
    c.setModel(m, "vto", vto);
    c.setModel(m, "kp", k);
    c.setModel(m, "lambda", lambda);
    c.setModel(m, "gamma", gamma);
    c.setModel(m, "phi", phi);
  }
  GENinstance* supply = c.add("Vsource", "vdd", {"vdd", "0"});
  c.set(supply, "dc", vdd);
  for (int i = 0; i < stages; i++) {
    // The wrap (i + 1) % stages feeds the last output back to s0, closing the odd ring.
    std::string in = "s" + std::to_string(i), out = "s" + std::to_string((i + 1) % stages), k = std::to_string(i);
    GENinstance* mn = c.add("Mos1", "mn" + k, {out, in, "0", "0"}, nm);
    c.set(mn, "w", 2e-6);
    c.set(mn, "l", 1e-6);
    GENinstance* mp = c.add("Mos1", "mp" + k, {out, in, "vdd", "vdd"}, pm);
    c.set(mp, "w", 4e-6);
    c.set(mp, "l", 1e-6);
    // The capacitors carry no current at DC and so do not move the operating point.
    c.set(c.add("Capacitor", "c" + k, {out, "0"}), "capacitance", 10e-15);
  }
  JobRun run(c, ANAL_OP);
  ASSERT_EQ(run.go(), 0);
  ASSERT_EQ(plots.size(), 1u);
  for (int i = 0; i < stages; i++) {
    double v = plots[0].at("s" + std::to_string(i), 0).real();
    // Every one of the 101 nodes must sit at vm to within 1 µV.
    ASSERT_NEAR(v, vm, 1e-6) << "node s" << i;
  }
  // Each stage's PMOS draws idn(vm) from the supply, so the supply carries stages·idn(vm). Its
  // branch current reads negative, hence the sign flip, and the tolerance is a relative 1e-6.
  EXPECT_NEAR(-plots[0].at("vdd#branch", 0).real(), stages * idn(vm), 1e-6 * stages * idn(vm));
}

}  // namespace
