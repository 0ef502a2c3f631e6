// Level 1 through the engine's own set-up, temperature, Newton, small-signal and transient
// operations: the square-law currents, body effect, the mirrored p-channel device, the
// common-source gain and a ring oscillator.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "moskit.h"

namespace {

// Shared model of vto 1 V and kp 2e-5; every other parameter keeps its default.
const std::map<std::string, double> kBase = {{"vto", 1.0}, {"kp", 2e-5}};

struct DcCase {
  const char* what;
  std::map<std::string, double> model;
  double vgs, vds, vbs, id;
};

// The parameter is the klu flag given to the circuit, so each test runs on both solvers.
class Level1Dc : public ::testing::TestWithParam<bool> {};

TEST_P(Level1Dc, SquareLawCurrentsMatchHandValues) {
  // Beta = kp W / L = 2e-4 A/V^2.
  const double vbi = 1.0 - 0.5 * std::sqrt(0.6);
  const double vonBody = vbi + 0.5 * std::sqrt(0.6 + 1.0);
  // Saturation: Beta/2*(vgs - vto)^2 = 1e-4. Linear: Beta*(1 - 0.25)*0.5 = 7.5e-5. Lambda scales
  // the current by 1 + 0.02*5 = 1.1. At vds = vgs - vto = 1, both forms give 1e-4.
  const DcCase cases[] = {
      {"saturation", kBase, 2, 5, 0, 1.000e-4},
      {"linear", kBase, 2, 0.5, 0, 7.5e-5},
      {"channel-length modulation", {{"vto", 1.0}, {"kp", 2e-5}, {"lambda", 0.02}}, 2, 5, 0, 1.1e-4},
      {"body effect", {{"vto", 1.0}, {"kp", 2e-5}, {"gamma", 0.5}}, 2, 5, -1, 1e-4 * (2 - vonBody) * (2 - vonBody)},
      {"cut off", kBase, 0.5, 5, 0, 0.0},
      {"edge of saturation", kBase, 2, 1, 0, 1e-4},
  };
  for (const DcCase& k : cases) {
    moskit::Op op = moskit::fixedBias(1, k.model, 10e-6, 1e-6, k.vgs, k.vds, k.vbs, false, GetParam());
    ASSERT_EQ(op.err, 0) << k.what;
    // The drain current also carries the gmin leakage of the reverse-biased drain junction.
    EXPECT_NEAR(op.id, k.id, 1e-11 + 1e-9 * k.id) << k.what;
  }
}

TEST_P(Level1Dc, PmosMirrorsNmos) {
  moskit::Op n = moskit::fixedBias(1, kBase, 10e-6, 1e-6, 2, 5, 0, false, GetParam());
  // Negates vto and every terminal voltage, keeping the same kp and geometry.
  moskit::Op p = moskit::fixedBias(1, {{"vto", -1.0}, {"kp", 2e-5}}, 10e-6, 1e-6, -2, -5, 0, true, GetParam());
  ASSERT_EQ(n.err, 0);
  ASSERT_EQ(p.err, 0);
  EXPECT_NEAR(n.id, 1e-4, 1e-11);
  // The stored values are in channel polarity; the terminal voltages mirror.
  EXPECT_NEAR(p.id, n.id, 1e-13);
  EXPECT_NEAR(p.gm, n.gm, 1e-12);
  EXPECT_NEAR(p.von, -n.von, 1e-12);
  EXPECT_NEAR(p.vdsat, -n.vdsat, 1e-12);
}

// gm = Beta*(vgs - vto) = 2e-4 S with a 10 kΩ load gives |gain| 2. Id = 1e-4 drops 1 V across the
// load, so the drain sits at 4 V, above vgs - vto = 1, and the device stays saturated.
TEST_P(Level1Dc, GainOfCommonSourceStageIsTwo) {
  moskit::install();
  devkit::Circuit c(GetParam());
  GENmodel* m = c.model("Mos1", "n");
  c.setModel(m, "vto", 1.0);
  c.setModel(m, "kp", 2e-5);
  GENinstance* vdd = c.add("Vsource", "vdd", {"vdd", "0"});
  c.set(vdd, "dc", 5.0);
  GENinstance* vin = c.add("Vsource", "vin", {"in", "0"});
  c.set(vin, "dc", 2.0);
  // AC magnitude 1 on vin, so v(out) + j*vi(out) is the gain itself.
  ASSERT_EQ(c.setVec(vin, "ac", {1.0}), 0);
  GENinstance* rd = c.add("Resistor", "rd", {"vdd", "out"});
  c.set(rd, "r", 10e3);
  GENinstance* m1 = c.add("Mos1", "m1", {"out", "in", "0", "0"}, m);
  c.set(m1, "w", 10e-6);
  c.set(m1, "l", 1e-6);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.ac(1e3), 0);
  std::complex<double> gain(c.v("out"), c.vi("out"));
  EXPECT_NEAR(std::abs(gain), 2.00, 1e-6) << "operating point V(out) should be 4 V";
  // The negative real part shows the stage inverts; no capacitances are set.
  EXPECT_NEAR(gain.real(), -2.00, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Level1Dc, ::testing::Values(false, true));

// Model rd and rs put 100 Ω on each side; the source one reduces the gate drive.
TEST(Level1Dc, DrainResistorOperatingPoint) {
  moskit::install();
  devkit::Circuit c;
  GENmodel* m = c.model("Mos1", "n");
  c.setModel(m, "vto", 1.0);
  c.setModel(m, "kp", 2e-5);
  c.setModel(m, "rd", 100.0);
  c.setModel(m, "rs", 100.0);
  GENinstance* vdd = c.add("Vsource", "vdd", {"vdd", "0"});
  c.set(vdd, "dc", 5.0);
  GENinstance* vin = c.add("Vsource", "vin", {"in", "0"});
  c.set(vin, "dc", 2.0);
  GENinstance* rd = c.add("Resistor", "rd", {"vdd", "out"});
  c.set(rd, "r", 10e3);
  GENinstance* m1 = c.add("Mos1", "m1", {"out", "in", "0", "0"}, m);
  c.set(m1, "w", 10e-6);
  c.set(m1, "l", 1e-6);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  double id = c.ask(m1, "id");
  // Source degeneration: Id = Beta/2 (Vgs - Id Rs - Vt)^2 with Beta = 2e-4.
  double x = 1 - id * 100;
  EXPECT_NEAR(id, 1e-4 * x * x, 1e-11);  // plus the gmin leakage of the drain junction
  // The fixed point of Id = 1e-4*x^2 is ≈ 9.805e-5 A, so V(out) ≈ 5 - 0.98 = 4.02 V.
  EXPECT_NEAR(c.v("out"), 5 - id * 10e3, 1e-9);
  // Asked values come back as resistances of 100 Ω, though the instance stores conductances.
  EXPECT_NEAR(c.ask(m1, "rd"), 100.0, 1e-9);
  EXPECT_NEAR(c.ask(m1, "rs"), 100.0, 1e-9);
}

// A five-stage CMOS ring oscillator of every level must oscillate: the output crosses mid-supply in
// both directions several times within 50 ns.
TEST(Level1Tran, RingOscillatorOscillates) {
  for (int level : {1, 2, 3, 6, 9}) {
    moskit::install();
    devkit::Circuit c;
    GENmodel* n = c.model(moskit::kindOf(level), "n");
    GENmodel* p = c.model(moskit::kindOf(level), "p");
    IFvalue flag;
    flag.iValue = 1;
    CKTsetModelParmByKeyword("pmos", &flag, c.ckt(), p->GENmodType, p);
    c.setModel(n, "vto", 0.7);
    c.setModel(n, "kp", 1e-4);
    c.setModel(n, "cgso", 1e-10);
    c.setModel(n, "cgdo", 1e-10);
    c.setModel(n, "cj", 1e-4);
    c.setModel(p, "vto", -0.7);
    c.setModel(p, "kp", 5e-5);
    c.setModel(p, "cgso", 1e-10);
    c.setModel(p, "cgdo", 1e-10);
    c.setModel(p, "cj", 1e-4);
    GENinstance* vdd = c.add("Vsource", "vdd", {"vdd", "0"});
    c.set(vdd, "dc", 3.3);
    const int stages = 5;
    // Stage s drives node (s+1) mod 5 from node s, closing the ring at n0; five inversions leave
    // no stable logic state.
    for (int s = 0; s < stages; s++) {
      std::string in = "n" + std::to_string(s), out = "n" + std::to_string((s + 1) % stages);
      GENinstance* mn = c.add(moskit::kindOf(level), "mn" + std::to_string(s), {out, in, "0", "0"}, n);
      GENinstance* mp = c.add(moskit::kindOf(level), "mp" + std::to_string(s), {out, in, "vdd", "vdd"}, p);
      c.set(mn, "w", s == 0 ? 6e-6 : 2e-6);  // one stronger stage breaks the symmetry
      c.set(mn, "l", 1e-6);
      c.set(mn, "ad", 4e-12);
      c.set(mp, "w", 4e-6);
      c.set(mp, "l", 1e-6);
      c.set(mp, "ad", 8e-12);
    }
    ASSERT_EQ(c.setup(), 0);
    std::vector<double> v;
    // Runs 50 ns at a 0.02 ns step and samples n0 at each callback.
    int err = c.tran(50e-9, 0.02e-9, [&](double) { v.push_back(c.v("n0")); }, true);
    ASSERT_EQ(err, 0) << "level " << level;
    int crossings = 0;
    // A sign change of v - 1.65, half the 3.3 V supply, between neighbouring samples counts as one
    // crossing; four crossings make two full periods.
    for (size_t i = 1; i < v.size(); i++)
      if ((v[i - 1] - 1.65) * (v[i] - 1.65) < 0) crossings++;
    EXPECT_GE(crossings, 4) << "level " << level << ": the ring did not oscillate";
  }
}

}  // namespace

namespace {

// Operating points of CMOS inverters and of a ring (whose only equilibrium is the
// metastable mid-point) converge through the Newton iteration on every level.
TEST(Level1Op, CmosInvertersAndRingConverge) {
  // Runs a single inverter driven at 1 V and a three-stage ring whose only solution is the
  // mid-point. Level 6 gets kc where the others get kp, since modelTemperature derives kc, not kp,
  // for level 6.
  for (int level : {1, 2, 3, 6, 9}) {
    for (int stages : {1, 3}) {
      moskit::install();
      devkit::Circuit c;
      GENmodel* n = c.model(moskit::kindOf(level), "n");
      GENmodel* p = c.model(moskit::kindOf(level), "p");
      IFvalue flag;
      flag.iValue = 1;
      CKTsetModelParmByKeyword("pmos", &flag, c.ckt(), p->GENmodType, p);
      c.setModel(n, "vto", 0.7);
      c.setModel(p, "vto", -0.7);
      if (level == 6) {
        c.setModel(n, "kc", 5e-5);
        c.setModel(p, "kc", 2.5e-5);
      } else {
        c.setModel(n, "kp", 1e-4);
        c.setModel(p, "kp", 5e-5);
      }
      c.setModel(n, "gamma", 0.4);
      c.setModel(p, "gamma", 0.4);
      GENinstance* vdd = c.add("Vsource", "vdd", {"vdd", "0"});
      c.set(vdd, "dc", 3.3);
      if (stages == 1) {
        GENinstance* vin = c.add("Vsource", "vin", {"n0", "0"});
        c.set(vin, "dc", 1.0);
      }
      for (int s = 0; s < stages; s++) {
        // With one stage the output is its own node; otherwise stage s feeds stage (s+1) mod
        // stages.
        std::string in = "n" + std::to_string(s), out = stages == 1 ? "out" : "n" + std::to_string((s + 1) % stages);
        GENinstance* mn = c.add(moskit::kindOf(level), "mn" + std::to_string(s), {out, in, "0", "0"}, n);
        GENinstance* mp = c.add(moskit::kindOf(level), "mp" + std::to_string(s), {out, in, "vdd", "vdd"}, p);
        c.set(mn, "w", 2e-6);
        c.set(mn, "l", 2e-6);
        c.set(mp, "w", 4e-6);
        c.set(mp, "l", 2e-6);
      }
      ASSERT_EQ(c.setup(), 0);
      EXPECT_EQ(c.op(), 0) << "level " << level << ", " << stages << " stage(s)";
      if (stages == 1) {
        // 1 V is only 0.3 V above the n-channel threshold, while the p-channel device sees -2.3 V.
        EXPECT_GT(c.v("out"), 2.5) << "level " << level << ": an input of 1 V leaves the output high";
      }
    }
  }
}

}  // namespace

namespace {

// Bypass reuses the stored operating point of an unchanged instance: the solution is the
// same with and without it.
TEST(Level1Op, BypassKeepsTheOperatingPoint) {
  // Solves each level twice, with bypass off and then on. The flag is set after setup and before
  // the operating point, and the two outputs must agree to 10 µV.
  for (int level : {1, 2, 3, 9}) {
    double out[2];
    for (int bypass : {0, 1}) {
      moskit::install();
      devkit::Circuit c;
      GENmodel* m = c.model(moskit::kindOf(level), "n");
      c.setModel(m, "vto", 1.0);
      c.setModel(m, "kp", 2e-5);
      c.setModel(m, "rd", 50.0);
      GENinstance* vdd = c.add("Vsource", "vdd", {"vdd", "0"});
      c.set(vdd, "dc", 5.0);
      GENinstance* vin = c.add("Vsource", "vin", {"in", "0"});
      c.set(vin, "dc", 2.0);
      GENinstance* rd = c.add("Resistor", "rd", {"vdd", "out"});
      c.set(rd, "r", 10e3);
      GENinstance* m1 = c.add(moskit::kindOf(level), "m1", {"out", "in", "0", "0"}, m);
      c.set(m1, "w", 10e-6);
      c.set(m1, "l", 2e-6);
      ASSERT_EQ(c.setup(), 0);
      c.ckt()->CKTbypassOn = bypass;
      ASSERT_EQ(c.op(), 0) << "level " << level << " bypass " << bypass;
      out[bypass] = c.v("out");
    }
    EXPECT_NEAR(out[0], out[1], 1e-5) << "level " << level;
  }
}

// Initial conditions: unset terminal voltages come from the node values at the external
// terminals, without the polarity sign; given ones stay.
TEST(Level1Op, InitialConditionsFromNodeValues) {
  // Uses a p-channel model with rs 10. Node values are written into rhs directly, and DEVsetic
  // fills the unset icvds and icvbs from them.
  moskit::install();
  devkit::Circuit c;
  GENmodel* p = c.model("Mos1", "p");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword("pmos", &flag, c.ckt(), p->GENmodType, p);
  c.setModel(p, "rs", 10.0);
  GENinstance* i = c.add("Mos1", "m1", {"d", "g", "s", "b"}, p);
  c.set(i, "icvgs", -1.5);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  ckt->CKTrhs[c.node("d")] = -2.0;
  ckt->CKTrhs[c.node("g")] = -3.0;
  ckt->CKTrhs[c.node("s")] = 0.5;
  ckt->CKTrhs[c.node("b")] = 1.0;
  SPICEdev* dev = DEVices[p->GENmodType];
  ASSERT_EQ(dev->DEVsetic(p, ckt), 0);
  // Drain minus source is -2 - 0.5 = -2.5; icvbs below is 1 - 0.5 = 0.5.
  EXPECT_DOUBLE_EQ(c.ask(i, "icvds"), -2.5);
  EXPECT_DOUBLE_EQ(c.ask(i, "icvgs"), -1.5) << "a given value stays";
  EXPECT_DOUBLE_EQ(c.ask(i, "icvbs"), 0.5);
}

// After a transient step the gate charges give a finite truncation-error step.
TEST(Level1Tran, TruncationLowersTheProposedStep) {
  moskit::install();
  devkit::Circuit c;
  GENmodel* m = c.model("Mos1", "n");
  c.setModel(m, "vto", 1.0);
  c.setModel(m, "cgso", 1e-9);
  c.setModel(m, "cgdo", 1e-9);
  GENinstance* vin = c.add("Vsource", "vin", {"in", "0"});
  c.set(vin, "dc", 2.0);
  GENinstance* rg = c.add("Resistor", "rg", {"in", "g"});
  c.set(rg, "r", 1e3);
  GENinstance* vdd = c.add("Vsource", "vdd", {"d", "0"});
  c.set(vdd, "dc", 3.0);
  GENinstance* m1 = c.add("Mos1", "m1", {"d", "g", "0", "0"}, m);
  c.set(m1, "w", 10e-6);
  c.set(m1, "l", 1e-6);
  ASSERT_EQ(c.setup(), 0);
  int steps = 0;
  // 1e30 is the starting bound. DEVtrunc on the third accepted step must lower it to a positive
  // value.
  double proposal = 1e30;
  ASSERT_EQ(c.tran(5e-9, 1e-9, [&](double) {
    if (++steps == 3) {
      SPICEdev* dev = DEVices[m->GENmodType];
      EXPECT_EQ(dev->DEVtrunc(m, c.ckt(), &proposal), 0);
    }
  }, true), 0);
  EXPECT_LT(proposal, 1e30);
  EXPECT_GT(proposal, 0.0);
}

}  // namespace
