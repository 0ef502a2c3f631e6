// Switches (thresholds, hysteresis, defaults, control by a source current) and the
// junction diode (forward drop against the Shockley law, series resistance, reverse
// capacitance, breakdown, knee current, parameter rules).

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"

namespace {

constexpr double VT300 = 8.617330337217213e-05 * 300.15;

TEST(Switch, VoltageSwitchHysteresisThresholds) {
  // Control ramps 0 -> 2 V over 2 ms and back to 0 over the next 2 ms; vt 1, vh 0.5: the
  // switch closes above 1.5 V and opens below 0.5 V.
  devkit::Circuit c;
  GENinstance* vc = c.add("Vsource", "vc", {"c", "0"});
  c.setVec(vc, "pwl", {0, 0, 2e-3, 2, 4e-3, 0});
  c.set(c.add("Resistor", "rc", {"c", "0"}), "r", 1e3);
  GENinstance* vs = c.add("Vsource", "vs", {"s", "0"});
  c.set(vs, "dc", 1.0);
  c.set(c.add("Resistor", "rs", {"s", "o"}), "r", 1e3);
  GENmodel* m = c.model("Switch", "smod");
  c.setModel(m, "vt", 1.0);
  c.setModel(m, "vh", 0.5);
  c.setModel(m, "ron", 1.0);
  c.setModel(m, "roff", 1e9);
  GENinstance* sw = c.add("Switch", "s1", {"o", "0", "c", "0"}, m);
  (void)sw;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  double closeAt = -1, openAt = -1;
  bool closed = false;
  ASSERT_EQ(c.tran(4e-3, 1e-5,
                   [&](double t) {
                     bool now = c.v("o") < 0.01;
                     if (now && !closed) closeAt = t;
                     if (!now && closed) openAt = t;
                     closed = now;
                   }),
            0);
  // control = t/1ms rising, 4 - t/1ms falling
  EXPECT_NEAR(closeAt, 1.5e-3, 1.1e-5) << "closes when the control passes vt + vh";
  EXPECT_NEAR(openAt, 3.5e-3, 1.1e-5) << "opens when the control falls below vt - vh";
}

TEST(Switch, DefaultsAndCurrentControl) {
  devkit::Circuit c;
  GENinstance* vc = c.add("Vsource", "vsense", {"a", "b"});
  c.set(vc, "dc", 0.0);
  GENinstance* i = c.add("Isource", "i1", {"0", "a"});
  c.set(i, "dc", 2e-3);
  c.set(c.add("Resistor", "rb", {"b", "0"}), "r", 1.0);
  GENmodel* m = c.model("CSwitch", "wmod");
  c.setModel(m, "it", 1e-3);
  GENinstance* w = c.add("CSwitch", "w1", {"o", "0"}, m);
  c.setName(w, "control", "vsense");
  GENinstance* vo = c.add("Vsource", "vo", {"p", "0"});
  c.set(vo, "dc", 1.0);
  c.set(c.add("Resistor", "ro", {"p", "o"}), "r", 1.0);
  GENmodel* dm = c.model("Switch", "dmod");
  GENinstance* s = c.add("Switch", "s1", {"q", "0", "p", "0"}, dm);
  c.set(c.add("Resistor", "rq", {"p", "q"}), "r", 1.0);
  (void)s;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  IFvalue v;
  ASSERT_EQ(CKTmodAsk(c.ckt(), dm, 102, &v, nullptr), 0);
  EXPECT_EQ(v.rValue, 1.0) << "ron default";
  ASSERT_EQ(CKTmodAsk(c.ckt(), dm, 103, &v, nullptr), 0);
  EXPECT_EQ(v.rValue, 1e12) << "roff default is 1/gmin";
  ASSERT_EQ(c.op(), 0);
  // vsense carries 2 mA from a to b: its branch current is +2 mA, above it = 1 mA -> on.
  EXPECT_NEAR(c.v("o"), 0.5, 1e-6);
  // The default voltage switch sees 1 V > 0 -> on: q divides 1 V over two 1 ohm.
  EXPECT_NEAR(c.v("q"), 0.5, 1e-6);
  EXPECT_NEAR(c.ask(w, "i"), 0.5, 1e-6);
}

TEST(Switch, UnknownControlFailsSetup) {
  devkit::Circuit c;
  GENinstance* w = c.add("CSwitch", "w1", {"o", "0"});
  c.setName(w, "control", "nosuch");
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.setup(), 7);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("w1: unknown controlling source nosuch"), std::string::npos);
}

class Diode : public ::testing::TestWithParam<bool> {};

TEST_P(Diode, ForwardDropAtOneMilliampFollowsShockley) {
  devkit::Circuit c(GetParam());
  GENinstance* i = c.add("Isource", "i1", {"0", "a"});
  c.set(i, "dc", 1e-3);
  GENmodel* m = c.model("Diode", "dmod");
  c.setModel(m, "is", 1e-14);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  // 1 mA = Is (exp(v/vt) - 1) + gmin v.
  double expect = VT300 * std::log(1e-3 / 1e-14 + 1);
  EXPECT_NEAR(c.v("a"), expect, 1e-5);
  EXPECT_NEAR(c.v("a"), 0.655118, 2e-6);
  // The stored current is that of the last load, within the Newton tolerance.
  EXPECT_NEAR(c.ask(d, "id"), 1e-3, 1e-3 * 1e-3);
  EXPECT_NEAR(c.ask(d, "gd"), 1e-3 / VT300, 1e-3 / VT300 * 1e-3);
}

TEST_P(Diode, SeriesResistanceAddsItsDrop) {
  devkit::Circuit c(GetParam());
  GENinstance* i = c.add("Isource", "i1", {"0", "a"});
  c.set(i, "dc", 1e-3);
  GENmodel* m = c.model("Diode", "dmod");
  c.setModel(m, "rs", 100.0);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("a"), 0.655118 + 0.1, 1e-5);
  EXPECT_NEAR(c.ask(d, "vd"), 0.655118, 2e-6);
  EXPECT_NEAR(c.ask(d, "p"), 0.655118e-3 + 1e-4, 1e-8);
}

TEST_P(Diode, ReverseJunctionCapacitance) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", -3.0);
  c.set(v, "acmag", 1.0);
  GENmodel* m = c.model("Diode", "dmod");
  c.setModel(m, "cjo", 1e-12);
  c.setModel(m, "vj", 1.0);
  c.setModel(m, "m", 0.5);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.ac(1e6), 0);
  // Cj(-3 V) = 1p / sqrt(1 + 3) = 0.5 pF, seen in the AC branch current.
  EXPECT_NEAR(c.ask(d, "cd"), 0.5e-12, 1e-18);
  double w = 2 * M_PI * 1e6;
  EXPECT_NEAR(-c.ckt()->CKTirhsOld[CKTfindBranch(c.ckt(), c.uid("v1"))], w * 0.5e-12, w * 0.5e-12 * 1e-6);
}

TEST_P(Diode, BreakdownHoldsTheReverseVoltageNearBv) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", -20.0);
  c.set(c.add("Resistor", "r1", {"in", "a"}), "r", 1000.0);
  GENmodel* m = c.model("Diode", "zmod");
  c.setModel(m, "bv", 10.0);
  c.setModel(m, "ibv", 1e-3);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  // About 10 mA flow; the knee sits a few thermal voltages beyond bv at ten times ibv.
  double va = c.v("a");
  EXPECT_LT(va, -10.0);
  EXPECT_GT(va, -10.2);
  // The last load lags the final solution by up to the node tolerance (10 mV at 10 V)
  // times the steep breakdown conductance.
  EXPECT_NEAR(c.ask(d, "id"), (-20.0 - va) / 1000.0, 5e-4);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Diode, ::testing::Values(false, true));

TEST(DiodeParams, ModelAsksAndKneeSwitchOff) {
  devkit::Circuit c;
  GENmodel* m = c.model("Diode", "dmod");
  c.setModel(m, "tnom", 27.0);
  c.setModel(m, "xom", 100.0);
  c.setModel(m, "ikf", 0.0);
  c.ckt()->CKTlogArgMin = 1e-28;
  c.add("Diode", "d1", {"a", "0"}, m);
  testing::internal::CaptureStderr();
  ASSERT_EQ(c.setup(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Warning: dmod: IKF too small - model effect disabled!\n"), std::string::npos) << err;
  IFvalue v;
  ASSERT_EQ(CKTmodAsk(c.ckt(), m, 117, &v, nullptr), 0);
  EXPECT_NEAR(v.rValue, 27.0, 1e-12);
  ASSERT_EQ(CKTmodAsk(c.ckt(), m, 162, &v, nullptr), 0);
  EXPECT_NEAR(v.rValue, 1e-8, 1e-20);
  EXPECT_EQ(CKTmodAsk(c.ckt(), m, 115, &v, nullptr), 7) << "the model flag is not askable";
}

TEST(DiodeParams, KneeCurrentHalvesTheSlopeAboveIkf) {
  // Far above ikf the current grows as the square root of the ideal current: a decade of
  // current takes two decades of exp(v/vt), i.e. 2 vt ln 10 per decade.
  auto drop = [](double amps) {
    devkit::Circuit c;
    GENinstance* i = c.add("Isource", "i1", {"0", "a"});
    c.set(i, "dc", amps);
    GENmodel* m = c.model("Diode", "dmod");
    c.setModel(m, "ikf", 1e-6);
    c.add("Diode", "d1", {"a", "0"}, m);
    EXPECT_EQ(c.setup(), 0);
    EXPECT_EQ(c.op(), 0);
    return c.v("a");
  };
  EXPECT_NEAR(drop(1e-2) - drop(1e-3), 2 * VT300 * std::log(10.0), 2e-3);
}

}  // namespace

namespace {

TEST(DiodeListing, AreaAndSensitivityNumber) {
  devkit::Circuit c;
  c.set(c.add("Vsource", "v1", {"a", "0"}), "dc", 0.5);
  GENinstance* d1 = c.add("Diode", "d1", {"a", "0"});
  c.set(d1, "area", 2.0);
  c.add("Diode", "d2", {"a", "0"});
  ASSERT_EQ(c.setup(), 0);
  testing::internal::CaptureStdout();
  DEVices[c.kindOf("Diode")]->DEVsenPrint(c.ckt()->CKTmodelHeads[c.kindOf("Diode")], c.ckt());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("DIOS-----------------\nModel name:", 0), 0u) << out;
  EXPECT_NE(out.find("    Instance name:d1\n      Positive, negative nodes: a, 0\n      Area: 2 (specified)\n"
                     "    DIOsenParmNo:0\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    Instance name:d2\n      Positive, negative nodes: a, 0\n      Area: 1 (default)\n"),
            std::string::npos)
      << out;
}

}  // namespace
