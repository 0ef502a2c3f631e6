// The JFET: closed-form drain currents through corvane and through the engine, polarity,
// the depletion-coefficient warning, the repaired corner cases (tail factor, zero
// saturation current, level-3 channel noise in cut-off), and the device-model verifier over
// its model cards in every region and both polarities.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "jfetdefs.h"
#include "testkit.h"
#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;
const std::string kData = std::string(TEST_DATA_DIR) + "/data/";

// Every number printed as "@j1[id] = <value>", in order.
std::vector<double> printed(const std::string& out, const std::string& name) {
  std::vector<double> v;
  const std::regex re(std::regex_replace(name, std::regex(R"([\[\]@()])"), R"(\$&)") + R"(\s*=\s*([-+0-9.eE]+))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[1]));
  return v;
}

struct Bench {
  devkit::Circuit c;
  GENmodel* model = nullptr;
  GENinstance* j = nullptr;
  GENinstance* vg = nullptr;
  GENinstance* vd = nullptr;
};

int build(Bench& b, double vgs, double vds, const Params& model, const Params& inst = {}, bool pjf = false) {
  b.model = b.c.model("JFET", "jm");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pjf ? "pjf" : "njf", &flag, b.c.ckt(), b.model->GENmodType, b.model);
  for (const auto& [k, v] : model) {
    IFvalue value;
    if (k == "nlev")
      value.iValue = static_cast<int>(v);
    else
      value.rValue = v;
    if (int err = CKTsetModelParmByKeyword(k.c_str(), &value, b.c.ckt(), b.model->GENmodType, b.model)) return err;
  }
  b.vg = b.c.add("Vsource", "vg", {"g", "0"});
  b.c.set(b.vg, "dc", vgs);
  b.vd = b.c.add("Vsource", "vd", {"d", "0"});
  b.c.set(b.vd, "dc", vds);
  b.j = b.c.add("JFET", "j1", {"d", "g", "0"}, b.model);
  for (const auto& [k, v] : inst)
    if (int err = b.c.set(b.j, k, v)) return err;
  int err = b.c.setup();
  return err ? err : b.c.op();
}

JFETinstance* instanceOf(Bench& b) { return reinterpret_cast<JFETinstance*>(b.j); }

TEST(Jfet, DefaultCardThroughCorvane) {
  plat_run_result r = testkit::run("corvane", {"-b", kData + "default_card.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto id = printed(r.out, "@j1[id]");
  ASSERT_EQ(id.size(), 2u) << r.out;
  // beta (vgs - vto)^2 in saturation, beta vds (2 (vgs - vto) - vds) in the linear region.
  EXPECT_NEAR(id[0], 4.0e-4, 1e-9);
  EXPECT_NEAR(id[1], 3.0e-4, 1e-9);
}

TEST(Jfet, DepletionCoefficientWarningPrintsOnce) {
  plat_run_result r = testkit::run("corvane", {"-b", kData + "fc_warning.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string all = r.out + r.err;
  const std::string text = "jm: Depletion cap. coefficient too large, limited to .95";
  size_t first = all.find(text);
  ASSERT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find(text, first + 1), std::string::npos) << all;
  EXPECT_EQ(printed(r.out, "@j1[id]").size(), 1u) << r.out;
}

// Second harmonic of a common-source stage (vgst 1 V, 1 kohm load, 0.1 V input): the square
// law's x^2 term and the x*y term of channel-length modulation, through the load in
// parallel with the output conductance.
TEST(Jfet, SecondHarmonicOfACommonSourceStage) {
  plat_run_result r = testkit::run("corvane", {"-b", kData + "distortion.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The deck prints the third harmonic, then the second.
  const auto vo = printed(r.out, "v(o)");
  ASSERT_EQ(vo.size(), 2u) << r.out;
  const double beta = 1e-4, lambda = 0.01, rl = 1000, a = 0.1;
  const double vds = (10 - rl * beta) / (1 + rl * beta * lambda);
  const double gm = 2 * beta * (1 + lambda * vds), gds = lambda * beta, rout = 1 / (1 / rl + gds);
  const double vo1 = -gm * rout * a;
  const double i2 = (beta * (1 + lambda * vds) * a * a + 2 * lambda * beta * a * vo1) / 2;
  EXPECT_NEAR(vo[1], -i2 * rout, 1e-4 * i2 * rout);
  EXPECT_LT(std::fabs(vo[0]), 1e-3 * i2 * rout);  // the square law has no cubic term
}

TEST(Jfet, SquareLawWithTailAndChannelModulation) {
  struct Case {
    const char* label;
    double vgs, vds;
    Params model;
    double id;
  };
  // vto -2, beta 1e-4; b = 0.5 gives the tail factor Bf = 0.5 / 3.
  const double bf = 0.5 / 3.0;
  const Case cases[] = {
      {"saturation", 0, 5, {}, 4.0e-4},
      {"linear", 0, 1, {}, 3.0e-4},
      {"lambda", -1, 4, {{"lambda", 0.05}}, 1e-4 * 1.2 * 1.0},
      {"tail saturation", 0, 5, {{"b", 0.5}}, 1e-4 * 4 * (0.5 + bf * 2)},
      {"tail linear", 0, 1, {{"b", 0.5}}, 1e-4 * 1 * (1 * (bf * 1 - 0.5) + 2 * (1.0 + 3 * bf * 1))},
      {"cut-off", -2.5, 5, {}, 0.0},
  };
  for (const Case& k : cases) {
    Bench b;
    ASSERT_EQ(build(b, k.vgs, k.vds, k.model), OK) << k.label;
    // The gate junctions add their gmin and saturation currents (below 1e-11 A here).
    EXPECT_NEAR(b.c.ask(b.j, "id"), k.id, 1e-10) << k.label;
  }
}

// The terminal currents of a p-channel device at negated voltages are the negated currents
// of the n-channel device (the sources' branch currents); its own operating-point values
// are kept in the n-channel orientation.
TEST(Jfet, PChannelMirrorNegatesCurrents) {
  const Params card = {{"lambda", 0.02}, {"rd", 10}, {"rs", 5}, {"b", 0.8}, {"cgs", 1e-12}};
  for (double vds : {5.0, 0.7, -0.6}) {
    Bench n, p;
    ASSERT_EQ(build(n, -0.4, vds, card), OK);
    ASSERT_EQ(build(p, 0.4, -vds, card, {}, true), OK);
    const double idn = n.c.ask(n.vd, "i"), igate = n.c.ask(n.vg, "i");
    EXPECT_GT(std::fabs(idn), 1e-5);
    EXPECT_NEAR(p.c.ask(p.vd, "i"), -idn, 1e-6 * std::fabs(idn)) << "drain at vds " << vds;
    EXPECT_NEAR(p.c.ask(p.vg, "i"), -igate, 1e-6 * std::fabs(igate) + 1e-18) << "gate at vds " << vds;
    EXPECT_NEAR(p.c.ask(p.j, "id"), n.c.ask(n.j, "id"), 1e-6 * std::fabs(idn));
    EXPECT_NEAR(p.c.ask(p.j, "gm"), n.c.ask(n.j, "gm"), 1e-6 * std::fabs(n.c.ask(n.j, "gm")) + 1e-15);
  }
}

TEST(Jfet, AreaAndMultiplierScaleAndAskBack) {
  Bench one, scaled;
  ASSERT_EQ(build(one, -0.5, 3, {}), OK);
  ASSERT_EQ(build(scaled, -0.5, 3, {}, {{"area", 2}, {"m", 3}, {"temp", 50}}), OK);
  // The temperature changes nothing at the default card but the junction currents.
  EXPECT_NEAR(scaled.c.ask(scaled.j, "id"), 6 * one.c.ask(one.j, "id"), 1e-9);
  EXPECT_NEAR(scaled.c.ask(scaled.j, "area"), 6, 1e-12);
  EXPECT_NEAR(scaled.c.ask(scaled.j, "temp"), 50, 1e-9);
}

// A doping tail of b = 1 with pb equal to vto is the plain square law, not 0/0.
TEST(Jfet, UnitTailWithPotentialAtThresholdIsSquareLaw) {
  Bench b;
  ASSERT_EQ(build(b, 0, 5, {{"b", 1}, {"pb", -2}, {"vto", -2}}), OK);
  EXPECT_EQ(reinterpret_cast<JFETmodel*>(b.model)->tailFactor, 0.0);
  EXPECT_NEAR(b.c.ask(b.j, "id"), 4.0e-4, 1e-10);
}

// Without saturation current the junction's limiting voltage stays finite.
TEST(Jfet, ZeroSaturationCurrentKeepsAFiniteCriticalVoltage) {
  Bench b;
  ASSERT_EQ(build(b, 0, 5, {{"is", 0}}), OK);
  EXPECT_TRUE(std::isfinite(instanceOf(b)->tCriticalVoltage));
  EXPECT_NEAR(b.c.ask(b.j, "id"), 4.0e-4, 1e-10);
}

// Level-3 channel noise in cut-off is zero, never a negative density.
TEST(Jfet, LevelThreeChannelNoiseIsZeroInCutOff) {
  Bench b;
  ASSERT_EQ(build(b, -3, 5, {{"nlev", 3}}), OK);
  JFETinstance* h = instanceOf(b);
  const double* s0 = b.c.ckt()->CKTstates[0] + h->gen.GENstate;
  EXPECT_EQ(JFETchannelNoise(reinterpret_cast<JFETmodel*>(b.model), h, s0), 0.0);
  Bench on;
  ASSERT_EQ(build(on, 0, 5, {{"nlev", 3}}), OK);
  JFETinstance* k = instanceOf(on);
  // Saturation: F = 1, so (2/3) beta vgst.
  EXPECT_NEAR(JFETchannelNoise(reinterpret_cast<JFETmodel*>(on.model), k, on.c.ckt()->CKTstates[0] + k->gen.GENstate),
              2.0 / 3.0 * 1e-4 * 2, 1e-12);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

std::vector<std::string> verify(const std::map<std::string, double>& bias, bool pjf, const Params& model) {
  devkit::Circuit c;
  GENmodel* m = c.model("JFET", "mod");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pjf ? "pjf" : "njf", &flag, c.ckt(), m->GENmodType, m);
  for (const auto& [k, v] : model)
    if (c.setModel(m, k, v)) return {"model parameter " + k + " refused"};
  for (const auto& [node, volts] : bias) c.set(c.add("Vsource", "v" + node, {node, "0"}), "dc", volts);
  c.add("JFET", "x1", {"d", "g", "s"}, m);
  if (int err = c.setup()) return {"set-up failed with code " + std::to_string(err)};
  if (int err = c.op()) return {"operating point failed with code " + std::to_string(err)};
  return verifier::check(c, "JFET", {});
}

TEST(Jfet, PassesTheVerifierInEveryRegionAndPolarity) {
  const Params cards[] = {
      {},
      {{"lambda", 0.04}, {"rd", 20}, {"rs", 10}, {"cgs", 2e-12}, {"cgd", 1e-12}, {"pb", 0.8}},
      {{"b", 0.6}, {"lambda", 0.02}, {"cgs", 1e-12}, {"cgd", 1e-12}, {"is", 1e-12}, {"n", 1.4}},
  };
  struct Bias {
    const char* region;
    double vg, vd;  // source at 0
  };
  const Bias biases[] = {{"cut-off", -3, 2},       {"saturation", -0.7, 4}, {"linear", -0.3, 0.5},
                         {"inverse", -0.5, -0.8},   {"inverse saturation", -4, -3}, {"gate forward", 0.55, 1.0}};
  int idx = 0;
  for (const Params& card : cards) {
    for (int type : {1, -1})
      for (const Bias& bi : biases) {
        auto bad = verify({{"d", type * bi.vd}, {"g", type * bi.vg}, {"s", 0.0}}, type < 0, card);
        EXPECT_TRUE(bad.empty()) << "card " << idx << (type > 0 ? " n" : " p") << "-channel, " << bi.region << ":\n"
                                 << joined(bad);
      }
    idx++;
  }
}

}  // namespace
